// The text screen with its message box (see tests/runtime/screen_machine.h) and
// drive C on a temporary folder, for the code that reports file trouble in boxes.
#pragma once
#include <vector>

#include "tests/dos/dos_fixture.h"
#include "tests/runtime/screen_machine.h"

class ScreenDrive : public ScreenMachine, public TempDrive {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        map();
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
    // The codes of the boxes seen so far (-1 for none of the file messages).
    std::vector<int16_t> shown() {
        std::vector<int16_t> codes;
        for (size_t i = 0; i < seen.size(); ++i) {
            int16_t code = -1;
            for (int16_t c : {ERR_SYSTEM, ERR_DISK_FULL, ERR_BAD_SECTOR, ERR_NOT_FOUND, ERR_NO_MEMORY,
                              ERR_BAD_DATA_FILE, ERR_DRIVE, ERR_WRITE_PROTECT, ERR_NOT_READY, ERR_BAD_DIRECTORY, ERR_TOO_MANY})
                if (seen_rect(i, message_band()) == message_of(c)) code = c;
            codes.push_back(code);
        }
        return codes;
    }
};
