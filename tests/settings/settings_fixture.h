// A machine with the text screen (for the message box), drive C on a temporary
// folder, a fixed date, and a user who answers every box with Esc.
#pragma once
#include <algorithm>
#include <cstring>

#include "settings/settings.h"
#include "tests/dos/screen_drive_fixture.h"

class SettingsFiles : public ScreenDrive {
protected:
    void SetUp() override {
        ScreenDrive::SetUp();
        pc::dos_set_fixed_date(2026, 3, 7);
        g_env_handle = -1;
        g_env_table = nullptr;
        g_master_entries = nullptr;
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
