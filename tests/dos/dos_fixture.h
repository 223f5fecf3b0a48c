// A temporary host folder as drive C, and a fresh machine around it for the DOS tests.
#pragma once
#include <gtest/gtest.h>

#include "pc/dos_host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/temp_drive.h"

using test_support::TempDrive;

class DosDrive : public ::testing::Test, public TempDrive {
protected:
    void SetUp() override {
        pc::reset_machine();
        map();
    }
    void TearDown() override { remove(); }
};
