// Port numbers of the devices, and the register indexes and commands written
// through them: the devices in pc/ answer on these ports and the system's code
// programs them, so both read the one list here (it comes with pc/ports.h, the
// seam's port header).
#pragma once
#include <cstdint>

namespace pc {

// The 8042 keyboard controller and the system control port beside it, whose
// bit 7 pulsed high tells the controller the byte was taken.
constexpr uint16_t KBD_DATA = 0x60;
constexpr uint16_t KBD_CONTROL = 0x61;
constexpr uint16_t KBD_STATUS = 0x64;
constexpr uint8_t KBD_ACKNOWLEDGE = 0x80;

// The 8259 interrupt controller (the master; this machine has no other).
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint16_t PIC_MASK = 0x21;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;  // non-specific: the highest level in service

// EGA/VGA.
constexpr uint16_t ATTR_PORT = 0x3C0;  // attribute controller: index and data by turns
constexpr uint16_t ATTR_DATA_READ = 0x3C1;
constexpr uint16_t MISC_WRITE = 0x3C2;
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t MISC_READ = 0x3CC;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;

// Graphics controller and sequencer register indexes.
constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_COLOUR_COMPARE = 0x02;
constexpr uint8_t GC_ROTATE = 0x03;  // data rotate and logical function
constexpr uint8_t GC_READ_MAP = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_COLOUR_DONT_CARE = 0x07;
constexpr uint8_t GC_BIT_MASK = 0x08;
constexpr uint8_t SEQ_MAP_MASK = 0x02;

// The 长城286 CEGA card's mode register; its glyph calls are answered only
// while it holds CEGA_GLYPH_MODE.
constexpr uint16_t CEGA_PORT = 0x2DD;
constexpr uint8_t CEGA_GLYPH_MODE = 0x07;
constexpr uint8_t CEGA_TEXT_MODE = 0x03;

// CRT controller index port, colour or monochrome: the BIOS keeps the one in use
// at 0040:0063. Input status register 1, whose read puts the attribute
// flip-flop back to index, is 6 above it.
constexpr uint16_t CRT_COLOUR = 0x3D4;
constexpr uint16_t CRT_MONO = 0x3B4;
constexpr uint16_t STATUS_FROM_CRT = 6;
constexpr uint16_t STATUS_COLOUR = CRT_COLOUR + STATUS_FROM_CRT;
constexpr uint16_t STATUS_MONO = CRT_MONO + STATUS_FROM_CRT;

}  // namespace pc
