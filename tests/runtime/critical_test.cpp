#include <map>
#include <set>

#include "runtime/critical.h"
#include "runtime/files.h"
#include "tests/dos/screen_drive_fixture.h"

namespace {

// One answer of the user while a box waits: a key (with Shift for capitals) and
// whether the trouble is mended before the key is pressed.
struct Press {
    pc::Key key;
    bool shift = false;
    bool mend = false;
};

class CriticalErrors : public ScreenDrive {
protected:
    void SetUp() override {
        ScreenDrive::SetUp();
        put("CARD.DEF", "old");
        fill_screen_with_noise();
        before = grab(whole_screen());
        feeder.check = [this](size_t n) {
            seen.push_back({grab(whole_screen())});
            if (n < presses.size() && presses[n].mend) pc::dos_clear_faults();
        };
    }
    // The answers to the next boxes, in place of those not taken yet (Esc after them).
    void press(std::vector<Press> ps) {
        presses = std::move(ps);
        std::vector<test_support::Step> steps;
        for (const Press& p : presses)
            steps.push_back(test_support::key(p.key, p.shift ? std::vector{pc::Key::LeftShift} : std::vector<pc::Key>{}));
        feeder.restart(std::move(steps));
    }
    // Leftmost and rightmost prompt columns in colour 4 of the n-th screen seen.
    std::pair<int, int> prompt_span(size_t n) {
        PixelRect r = prompt_band();
        auto px = seen_rect(n, r);
        int lo = 1 << 30, hi = -1;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                if (px[size_t(y * r.w + x)] == MSGBOX_TEXT_COLOUR) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
    // "R:再试" alone, at x + 144, 48 pixels wide.
    void expect_retry_prompt(size_t n) {
        auto [lo, hi] = prompt_span(n);
        EXPECT_GE(lo, 144);
        EXPECT_LT(lo, 152);
        EXPECT_LT(hi, 144 + 48);
    }
    // "F:失败   R:再试" at x + 112, 120 pixels wide.
    void expect_fail_retry_prompt(size_t n) {
        auto [lo, hi] = prompt_span(n);
        EXPECT_GE(lo, 112);
        EXPECT_LT(lo, 120);
        EXPECT_GT(hi, 112 + 96);
        EXPECT_LT(hi, 112 + 120);
    }

    std::vector<Press> presses;
    std::vector<uint8_t> before;
};

TEST_F(CriticalErrors, WriteProtectedOffersRetryOnlyAndRetrySucceedsOnceMended) {
    install_critical_error_handler();
    int16_t h = open_file_checked("C:\\CARD.DEF", FILE_OPEN_FLAGS);
    ASSERT_GE(h, 0);
    pc::dos_inject_fault({'C', pc::DosFaultKind::WriteProtected});
    // F is no answer here; Esc neither.
    press({{pc::Key::F, true}, {pc::Key::Esc}, {pc::Key::R, true, true}});
    EXPECT_EQ(write_file_checked(h, "new", 3), 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen_rect(0, message_band()), message_of(ERR_WRITE_PROTECT));
    expect_retry_prompt(0);
    EXPECT_EQ(close_file_checked(h), 0);
    EXPECT_EQ(get("CARD.DEF"), "new");
    EXPECT_EQ(grab(whole_screen()), before);
    EXPECT_EQ(g_popup_shift, 0);
}

TEST_F(CriticalErrors, NotReadyFailThenTheOperationReportsItsOwnMessage) {
    install_critical_error_handler();
    pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady});
    press({{pc::Key::F}, {pc::Key::Enter}});  // lower-case f fails
    EXPECT_EQ(open_file_checked("C:\\CARD.DEF", FILE_OPEN_FLAGS), -2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen_rect(0, message_band()), message_of(ERR_NOT_READY));
    expect_fail_retry_prompt(0);
    EXPECT_EQ(seen_rect(1, message_band()), message_of(ERR_DRIVE));
    EXPECT_EQ(grab(whole_screen()), before);
}

TEST_F(CriticalErrors, NotReadyRetryAfterTheDoorIsClosedOpens) {
    install_critical_error_handler();
    pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady});
    press({{pc::Key::A}, {pc::Key::R, false, true}});
    int16_t h = open_file_checked("C:\\CARD.DEF", FILE_OPEN_FLAGS);
    EXPECT_GE(h, 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(grab(whole_screen()), before);
}

TEST_F(CriticalErrors, MessageAndPromptFollowTheDosErrorCode) {
    struct Case {
        pc::DosFaultKind kind;
        int16_t message;
        bool may_fail;
    } cases[] = {
        {pc::DosFaultKind::SectorNotFound, ERR_BAD_SECTOR, false},  // code 8
        {pc::DosFaultKind::GeneralFailure, ERR_DRIVE, false},       // code 12
    };
    install_critical_error_handler();
    for (const Case& c : cases) {
        seen.clear();
        pc::dos_inject_fault({'C', c.kind});
        press({{pc::Key::R, false, true}});
        int16_t h = open_file_checked("C:\\CARD.DEF", FILE_OPEN_FLAGS);
        EXPECT_GE(h, 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen_rect(0, message_band()), message_of(c.message));
        expect_retry_prompt(0);
        close_file_checked(h);
    }
    // Host failures arrive the same way: a drive folder that went away is not ready.
    std::filesystem::create_directories(root / "floppy");
    ASSERT_TRUE(pc::dos_map_drive('A', (root / "floppy").string()));
    std::filesystem::remove(root / "floppy");
    seen.clear();
    press({{pc::Key::F}, {pc::Key::Esc}});
    EXPECT_EQ(open_file_checked("A:\\X", FILE_OPEN_FLAGS), -2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen_rect(0, message_band()), message_of(ERR_NOT_READY));
}

// A fault without Fail in its box that is still there after R (a read-only or
// damaged drive): from its second box on, the box offers F as well, which fails
// the operation; the operation then reports its own message.
TEST_F(CriticalErrors, FaultThatStaysAfterARetryOffersFail) {
    // Codes 0, 8 and 12, each met by a write.
    const std::pair<pc::DosFaultKind, int16_t> faults[] = {{pc::DosFaultKind::WriteProtected, ERR_WRITE_PROTECT},
                                                           {pc::DosFaultKind::SectorNotFound, ERR_BAD_SECTOR},
                                                           {pc::DosFaultKind::GeneralFailure, ERR_DRIVE}};
    install_critical_error_handler();
    for (const auto& [kind, message] : faults) {
        SCOPED_TRACE(message);
        seen.clear();
        int16_t h = open_file_checked("C:\\CARD.DEF", FILE_OPEN_FLAGS);
        ASSERT_GE(h, 0);
        pc::dos_inject_fault({'C', kind});
        // F is no answer in the first box; R retries into the fault; then f fails.
        // (Where F were still refused, the last R mends and ends the case.)
        press({{pc::Key::F, true}, {pc::Key::R}, {pc::Key::F}, {pc::Key::Enter}, {pc::Key::R, false, true}});
        EXPECT_EQ(write_file_checked(h, "new", 3), -2);
        ASSERT_EQ(seen.size(), 4u);
        for (size_t n : {0u, 1u, 2u}) EXPECT_EQ(seen_rect(n, message_band()), message_of(message)) << n;
        expect_retry_prompt(0);
        expect_retry_prompt(1);
        expect_fail_retry_prompt(2);
        EXPECT_EQ(seen_rect(3, message_band()), message_of(ERR_DRIVE));
        EXPECT_EQ(grab(whole_screen()), before);
        EXPECT_EQ(g_popup_shift, 0);
        pc::dos_clear_faults();
        close_file_checked(h);
        EXPECT_EQ(get("CARD.DEF"), "old");
    }
}

TEST_F(CriticalErrors, RetryOnlyHandlerNeverFails) {
    install_retry_only_handler();
    pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady});
    press({{pc::Key::F}, {pc::Key::R, false, false}, {pc::Key::R, false, true}});
    int16_t h = open_file_checked("C:\\CARD.DEF", FILE_OPEN_FLAGS);
    EXPECT_GE(h, 0);
    ASSERT_EQ(seen.size(), 3u);  // F dropped; the first R retried into the fault again
    expect_retry_prompt(0);
    EXPECT_EQ(seen_rect(0, message_band()), message_of(ERR_NOT_READY));
    EXPECT_EQ(grab(whole_screen()), before);
}

// Every DOS error code, with and without high bits in the error word (only the low
// four count), under both handlers and every answer key, entered through INT 24h
// as DOS enters it. Each run first gets a key that is no answer, then the key of
// the case, then R: the box must ignore the first, take the second if it is an
// answer here, and otherwise take the R.
TEST_F(CriticalErrors, EveryErrorCodeUnderBothHandlersAndEveryAnswerKey) {
    // By DOS error code: the message, and whether Fail is offered (bit 1).
    const int16_t message[16] = {15, 14, 18, 14, 14, 14, 14, 6, 6, 19, 6, 6, 14, 14, 14, 14};
    const bool may_fail[16] = {false, false, true, true, false, false, true, true,
                               false, false, true, true, false, false, true, true};
    // The title and message bands each message shows in the box.
    std::map<int16_t, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> box;
    for (int16_t m : {6, 14, 15, 18, 19}) {
        open_message_area();
        show_message_box(m);
        box[m] = {grab(title_band()), grab(message_band())};
        close_message_area();
    }
    struct Answer {
        Press key;
        bool fail;  // F or f
    } keys[] = {{{pc::Key::F, true}, true}, {{pc::Key::F}, true}, {{pc::Key::R, true}, false}, {{pc::Key::R}, false}};
    for (bool retry_only : {false, true}) {
        if (retry_only)
            install_retry_only_handler();
        else
            install_critical_error_handler();
        for (uint16_t code = 0; code < 16; ++code)
            for (uint16_t high : {0x0000, 0x00F0, 0xFFF0})
                for (const Answer& a : keys) {
                    SCOPED_TRACE(std::string(retry_only ? "retry only" : "fail or retry") + ", error word " +
                                 std::to_string(high | code) + ", " + (a.fail ? "F" : "R") +
                                 (a.key.shift ? " with Shift" : ""));
                    seen.clear();
                    press({{pc::Key::X}, a.key, {pc::Key::R}});
                    pc::Regs r;
                    r.ax = uint16_t(high << 4 | 0x1A02);  // the device word is never looked at
                    r.di = uint16_t(high | code);
                    pc::int86(0x24, r);
                    const bool offered = !retry_only && may_fail[code];
                    const bool taken = !a.fail || offered;
                    EXPECT_EQ(r.al(), a.fail && taken ? CRITICAL_FAIL : CRITICAL_RETRY);
                    ASSERT_EQ(seen.size(), taken ? 2u : 3u);
                    EXPECT_EQ(feeder.left(), taken ? 1u : 0u);
                    for (size_t n = 0; n < seen.size(); ++n) {
                        EXPECT_EQ(seen_rect(n, title_band()), box[message[code]].first) << n;
                        EXPECT_EQ(seen_rect(n, message_band()), box[message[code]].second) << n;
                    }
                    if (offered)
                        expect_fail_retry_prompt(0);
                    else
                        expect_retry_prompt(0);
                    ASSERT_EQ(grab(whole_screen()), before);
                    ASSERT_EQ(g_popup_shift, 0);
                }
    }
}

}  // namespace
