// The editor under arbitrary key sequences, typed bytes and window sizes. At
// every moment it waits for a key, the window, the cursor and the line records
// must say what a from-scratch layout of the text says (the oracle of the editor
// tests), and the text, the cursor, the changed flag, the insert mode, the
// clipboard and the status boxes what the key model says; the run must end where
// the model ends it, on its ending keys; what it hands back is the text it showed
// last, never longer than the limit; no key is left for the caller; and no
// far-heap block outlives it.
#include <gtest/gtest-spi.h>

#include "fuzz/fuzz_support.h"
#include "tests/editor/key_model.h"

using edtest::Key;
using edtest::Step;

namespace {

// Steps a script takes at most. A step is up to 30 keys or 12 typed bytes, so 24
// of them still fill the longest text and scroll the tallest window; every step
// costs its oracle check and its keys at every execution, and in four-minute
// runs from the seeds scripts of 24 steps reached the same edges as scripts of
// 120 (783) at twice the executions a second, and nearly the same features
// (4,596 and 4,647).
constexpr size_t MAX_STEPS = 24;

// Keys a user presses in the editor, with and without modifiers.
const Key KEYS[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Home, Key::End, Key::PageUp, Key::PageDown,
                    Key::Backspace, Key::Delete, Key::Insert, Key::Enter, Key::Tab, Key::Esc, Key::F1, Key::F2,
                    Key::F10, Key::A, Key::F, Key::L, Key::J, Key::Y, Key::T, Key::Space};
const std::vector<Key> MODS[] = {{}, {}, {}, {Key::LeftShift}, {Key::LeftCtrl}, {Key::LeftAlt}};

Step next_step(FuzzedDataProvider& in) {
    uint8_t what = in.ConsumeIntegral<uint8_t>();
    if (what < 96) {
        // Typed bytes, as an input method stores them: any byte, a pair cut in half too,
        // but for the ending keys, which come as key steps (the text typed with one in
        // the same burst would never be seen at a wait).
        std::string t = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 12));
        // E0h is the cursor block's mark to the key reader whenever a shift flag is
        // set, a key of no character; whether it pairs depends on the flags.
        for (char& c : t) {
            if (c == '\t' || c == '\r' || c == '\x1B') c = char(c | 0x40);
            if (c == '\xE0') c = '\xE1';
        }
        // The key reader pairs a byte of A0h or above with the next key whatever it
        // is; a burst ending in one would take the next step's key (Tab too) as its
        // trail, and its text would go in with no wait: give it a trail of its own.
        size_t i = 0;
        while (i < t.size()) i += uint8_t(t[i]) >= 0xA0 ? 2 : 1;
        if (i > t.size()) t += '\xA1';
        return edtest::typed(t);
    }
    Key k = KEYS[in.ConsumeIntegralInRange<size_t>(0, std::size(KEYS) - 1)];
    const std::vector<Key>& held = MODS[in.ConsumeIntegralInRange<size_t>(0, std::size(MODS) - 1)];
    // The ending keys are rarer, so that runs get somewhere before they end, and
    // never repeated in a burst: a lead byte typed before takes the first as its
    // trail, and the text it makes would go in with no wait before the second.
    bool ending = k == Key::Tab || k == Key::Esc || k == Key::Enter;
    if (ending && in.ConsumeIntegral<uint8_t>() >= 32) k = Key::Right;
    const bool many = what >= 240 && !ending;
    const int times = many ? in.ConsumeIntegralInRange<int>(2, 30) : 1;
    // Some runs of one key are the key held down: its repeats come one at a time.
    if (many && what >= 248) return edtest::held_down(k, times, held);
    return edtest::keys(k, times, held);
}

std::string hex(const std::string& s) {
    std::string h;
    for (char c : s) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", uint8_t(c));
        h += b;
    }
    return h;
}

// Runs assertions of the editor tests; the first failure stops the fuzzer with the input.
template <class Checks>
void check(Checks&& checks) {
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        checks();
    }
    if (failures.size() > 0) fuzz::fail("%s", failures.GetTestPartResult(0).message());
}

// A pause the stand-in misses is a busy wait at every Delete and Backspace, far
// longer than the key: one Backspace must take exactly one pause of the stand-in.
void check_pauses_are_skipped() {
    fuzz::boot_text_screen();
    edtest::reset_editor_state();
    edtest::setup_editor(edtest::ModelSetup{0, 1, 20, 3, 100});
    unsigned before = 0;
    check([&] {
        edtest::run_editor("ab", {edtest::key(Key::Backspace), edtest::key(Key::Tab)}, [&](size_t step) {
            if (step == 0) before = fuzz::g_pauses_skipped;
            if (step == 1)
                FUZZ_CHECK(fuzz::g_pauses_skipped == before + 1,
                           "a Backspace took %u pauses of the stand-in, not one: the others were waited out",
                           fuzz::g_pauses_skipped - before);
        });
    });
    if (g_edit_clip) pc::farfree(g_edit_clip);
    g_edit_clip = nullptr;
}

// Steps checked against the oracle and the key model, in every execution: an
// execution is a whole editing session of up to MAX_STEPS of them, so the steps
// a second say how fast the checking goes where the executions cannot.
unsigned long long s_checked_steps = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check_pauses_are_skipped();
    // libFuzzer ends a run with exit(); ./zeb.sh fuzz reads the line.
    std::atexit([] { std::fprintf(stderr, "checked_steps: %llu\n", s_checked_steps); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool ega = in.ConsumeBool();
    fuzz::boot_text_screen(ega ? test_support::EGA_MODE : test_support::VGA_MODE);
    edtest::reset_editor_state();
    g_edit_clip = nullptr;
    const uint32_t heap_free = pc::farcoreleft();

    // Any window on the screen: one cell up to the whole of it (row 0 is the status).
    int16_t left = in.ConsumeIntegralInRange<int16_t>(0, g_screen_cols);
    int16_t right = in.ConsumeIntegralInRange<int16_t>(left, g_screen_cols);
    int16_t top = in.ConsumeIntegralInRange<int16_t>(1, g_screen_rows);
    int16_t bottom = in.ConsumeIntegralInRange<int16_t>(top, g_screen_rows);
    int16_t max_len = in.ConsumeIntegralInRange<int16_t>(0, 600);
    edtest::ModelSetup setup{left, top, right, bottom, max_len};
    setup.enter_mode = in.ConsumeIntegralInRange<uint8_t>(0, 2);
    setup.insert = in.ConsumeBool();
    // F1 supplies text; the Shift+arrows move instead of ending the run. A hook hands
    // over whole characters (a lead byte last is the caller's damage, tried through
    // the initial text).
    std::string hook_text = in.ConsumeRandomLengthString(40);
    hook_text = hook_text.substr(0, hook_text.find('\0'));  // both are C strings
    for (size_t i = 0; i < hook_text.size(); i += is_gb_byte(uint8_t(hook_text[i])) ? 2 : 1)
        if (i + 1 == hook_text.size() && is_gb_byte(uint8_t(hook_text[i]))) hook_text.pop_back();
    setup.hooks[0] = hook_text;
    setup.hooks[HOOK_SHIFT_LEFT] = setup.hooks[HOOK_SHIFT_RIGHT] = std::string();
    edtest::setup_editor(setup);
    std::string initial = in.ConsumeRandomLengthString(300);
    initial = initial.substr(0, std::min<size_t>(initial.find('\0'), size_t(max_len)));

    edtest::KeyFeeder feeder;
    feeder.script.reserve(MAX_STEPS + 1);
    while (feeder.script.size() < MAX_STEPS && in.remaining_bytes() > 0) feeder.script.push_back(next_step(in));
    // Then Tab, which ends every run.
    feeder.script.push_back(edtest::key(Key::Tab));
    if (std::getenv("ZEB_FUZZ_TRACE")) {  // to read a failing input
        std::fprintf(stderr, "window %d,%d-%d,%d max %d enter mode %d insert %d, text %s, F1 gives %s\n", left,
                     top, right, bottom, max_len, g_edit_enter_mode, g_edit_insert, hex(initial).c_str(),
                     hex(hook_text).c_str());
        for (const Step& st : feeder.script) {
            std::string mods;
            for (Key m : st.held) mods += std::string(pc::key_name(m)) + "+";
            if (st.key != Key::Count)
                std::fprintf(stderr, "  %s%s x%d%s\n", mods.c_str(), std::string(pc::key_name(st.key)).c_str(),
                             st.times, st.repeating ? " held" : "");
            else
                for (char c : st.text) std::fprintf(stderr, "  byte %02X\n", uint8_t(c));
        }
    }
    std::vector<std::vector<KeyCode>> codes;
    codes.reserve(feeder.script.size());
    for (const Step& st : feeder.script) codes.push_back(edtest::codes_of(st));
    edtest::g_compare_status_boxes = false;  // blind planes: no pixels to compare
    edtest::KeyModel model(setup, initial, std::nullopt);
    std::string shown;
    feeder.check = [&](size_t step) {
        ++s_checked_steps;
        const std::string where = "before step " + std::to_string(step);
        check([&] {
            edtest::expect_display_matches_text(where);
            edtest::expect_editor_matches(model, where);
        });
        edtest::list_text(g_edit_chunks, shown);
        FUZZ_CHECK(shown.size() <= size_t(max_len), "the text grew to %zu bytes, past %d", shown.size(), max_len);
        if (step < feeder.script.size()) check([&] { model.step(feeder.script[step], codes[step]); });
    };
    feeder.install();

    std::vector<char> buf(initial.begin(), initial.end());
    buf.push_back('\0');
    char* text = buf.data();
    int16_t len = int16_t(initial.size()), result = -5;
    uint8_t changed = 0;
    int16_t r = 0;
    try {
        r = editor_run(&text, &len, &changed, &result);
    } catch (edtest::NoMoreKeys&) {
        fuzz::fail("the editor does not end on Tab");
    }
    for (Key k : feeder.down) pc::key_event(k, false);
    pc::set_idle_hook(nullptr);

    if (r == 1) {
        FUZZ_CHECK(result >= 0 && result <= EDIT_END_ENTER, "the run ended with result %d", result);
        FUZZ_CHECK(result == model.result, "the run ended with %d where the model ends it with %d", result,
                   model.result);
        FUZZ_CHECK(changed == (model.changed ? 1 : 0), "the changed flag %d is not the model's", changed);
        FUZZ_CHECK(pc::bios_buffer_empty(), "keys are left in the buffer after the run");
        std::string got(text, size_t(len < 0 ? 0 : len));
        if (changed) {
            FUZZ_CHECK(text != buf.data() && text[len] == '\0', "a changed text is not a new string");
            FUZZ_CHECK(got == shown, "the text handed back (%s) is not the text the window showed last (%s)",
                       hex(got).c_str(), hex(shown).c_str());
        } else {
            FUZZ_CHECK(text == buf.data() && got == initial, "an unchanged run changed the caller's text");
        }
    } else {
        FUZZ_CHECK(r == -1 && text == buf.data() && len == int16_t(initial.size()),
                   "a failed run (%d) did not leave the caller's text as it was", r);
    }
    if (text != buf.data()) pc::farfree(text);
    // The cut text is kept for the next run, by design.
    if (g_edit_clip) pc::farfree(g_edit_clip);
    g_edit_clip = nullptr;
    FUZZ_CHECK(pc::farcoreleft() == heap_free, "%u far-heap bytes outlive the editing run",
               heap_free - pc::farcoreleft());
    return 0;
}
