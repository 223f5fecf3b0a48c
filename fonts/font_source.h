// Font sources: adapters that fetch a 16 x 16 GB2312 glyph from the resident
// Chinese character system, and the start-up calls some of those systems need.
#pragma once
#include <cstdint>

#include "pc/memory.h"

// Fetches the glyph of code (lead byte high, trail byte low) into g_font_source.
using FetchGlyph = void (*)(uint16_t code);

struct FontSource {
    pc::FarAddr glyph_buffer;  // 32 bytes of the program, handed to the resident system
    uint16_t row_step;         // 1 or 2: bytes from one glyph row to the next
    uint16_t half_offset;      // 16 or 1: from a row's left byte to its right byte
    pc::FarAddr glyph;         // the glyph left by the last fetch
    FetchGlyph fetch;          // the selected adapter
    pc::FarAddr far_entry;     // glyph routine of 王码DOS 6.0
};

extern FontSource g_font_source;

// The adapters, one per calling convention.
void fetch_glyph_int10h16_halves(uint16_t code);   // '1' 长城386 CVGA
void fetch_glyph_int66(uint16_t code);             // '2' 联想 ASIC
void fetch_glyph_int10h80_halves(uint16_t code);   // '3' 王码DOS 5.0
void fetch_glyph_int10h12(uint16_t code);          // '4' 晓军2.13H, '5' CCDOS
void fetch_glyph_int6a(uint16_t code);             // '6' UCDOS 2.01
void fetch_glyph_int16h80(uint16_t code);          // '7' 北大方正 Super PUC
void fetch_glyph_int10h80_rows(uint16_t code);     // '8' 王码480
void fetch_glyph_int10h16_port2dd(uint16_t code);  // '9' 长城286 CEGA
void fetch_glyph_int10h16_rows(uint16_t code);     // '0' 长城智能ABC
void fetch_glyph_int60_entry(uint16_t code);       // 'A', 'a' 王码DOS 6.0
void fetch_glyph_int7a(uint16_t code);             // INT 7Ah twin of INT 6Ah

// Chooses the adapter for font character code of ZEB.ENV; any other code keeps
// the adapter in force. Each selection gives the glyph buffer a fresh place in
// the machine's memory, so select once after the machine is set up.
void select_font_source(int16_t code);
// The state before any selection: the INT 6Ah adapter, no glyph buffer.
void reset_font_source();

// Start-up calls.
void cvga_start_call();
void cega_clear_screen();
void chinese_system_start_calls(int16_t code);
