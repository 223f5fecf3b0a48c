/*
 * Checks that a machine reset leaves port 3D4h in the BIOS data area.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

TEST(Machine, BiosDataAreaHoldsCrtBase) {
    pc::reset_machine();
    EXPECT_EQ(pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_CRT_BASE), 0x3D4);
}

}  // namespace
