// A machine with the text screen (for the message box), drive C on a temporary
// folder, a fixed date, and a user who answers every box with Esc.
#pragma once
#include <algorithm>
#include <cstring>

#include "runtime/critical.h"
#include "settings/settings.h"
#include "tests/dos/screen_drive_fixture.h"
#include "tests/support/globals.h"

class SettingsFiles : public ScreenDrive {
protected:
    void SetUp() override {
        ScreenDrive::SetUp();
        pc::dos_set_fixed_date(2026, 3, 7);
        test_support::reset_settings_globals();
    }

    // Runs call with the drive not ready at its operation `at` (counted from
    // here, once), answered F, and the box after that with Esc. When the fault
    // struck, the drive's box and that of the operation that failed are the
    // only ones; otherwise there is none.
    template <typename Call>
    auto with_not_ready_at(uint32_t at, Call call) {
        install_critical_error_handler();
        seen.clear();
        answer({pc::Key::F, pc::Key::Esc});
        uint32_t ops = pc::dos_operation_count('C');
        pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady, at, 1});
        auto result = call();
        bool struck = pc::dos_operation_count('C') - ops > at;
        pc::dos_clear_faults();
        if (struck) {
            std::vector<int16_t> boxes = shown();
            EXPECT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes.at(0), ERR_NOT_READY);
        } else {
            EXPECT_TRUE(seen.empty());
        }
        return result;
    }
};

inline std::string bytes_of(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// A record as a file holds it.
inline std::string record_bytes(uint8_t lib, uint8_t work, const char* dir, uint16_t count) {
    EnvRecord r{};
    r.library_drive = lib;
    r.work_drive = work;
    std::memcpy(r.directory, dir, std::min(std::strlen(dir) + 1, sizeof r.directory));
    r.table_count = count;
    for (int i = 0; i < 34; ++i) r.reserved[i] = uint8_t(0xA0 + i);
    return bytes_of(&r, sizeof r);
}
