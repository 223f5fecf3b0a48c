// A machine with the text screen (for the message box), drive C on a temporary
// folder, a fixed date, and a user who answers every box with Esc.
#pragma once
#include <algorithm>
#include <cstring>

#include "settings/settings.h"
#include "tests/dos/dos_fixture.h"
#include "tests/runtime/screen_machine.h"

class SettingsFiles : public ScreenMachine, public TempDrive {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        map();
        pc::dos_set_fixed_date(2026, 3, 7);
        g_env_handle = -1;
        g_env_table = nullptr;
        g_master_entries = nullptr;
    }
    void TearDown() override {
        remove();
        ScreenMachine::TearDown();
    }
    // The message band of the box for `code`, as the box draws it.
    std::vector<uint8_t> message_of(int16_t code) {
        open_message_area();
        show_message_box(code);
        auto v = grab(message_band());
        close_message_area();
        return v;
    }
    // Codes of the boxes shown so far, found among the candidates.
    std::vector<int16_t> shown() {
        std::vector<int16_t> codes;
        for (size_t i = 0; i < seen.size(); ++i) {
            int16_t code = -1;
            for (int16_t c : {ERR_SYSTEM, ERR_DISK_FULL, ERR_NOT_FOUND, ERR_NO_MEMORY, ERR_DRIVE, ERR_BAD_DIRECTORY})
                if (seen_rect(i, message_band()) == message_of(c)) code = c;
            codes.push_back(code);
        }
        return codes;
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
