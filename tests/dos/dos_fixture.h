// A temporary host folder as drive C, and a fresh machine around it for the DOS tests.
#pragma once
#include <gtest/gtest.h>

#include <deque>

#include "pc/dos_host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/temp_drive.h"

using test_support::TempDrive;

// A recording INT 24h handler's answer: the next one queued, else 3 (fail).
inline void resume_with_next(std::deque<int16_t>& answers) {
    int16_t a = answers.empty() ? 3 : answers.front();
    if (!answers.empty()) answers.pop_front();
    pc::dos_hardresume(a);
}

class DosDrive : public ::testing::Test, public TempDrive {
protected:
    void SetUp() override {
        pc::reset_machine();
        map();
    }
    void TearDown() override { remove(); }
};
