// A freshly powered-on machine for tests and benchmarks: the ASCII font program and
// one Chinese system resident, a 16-colour mode, and the screen's globals as the
// start of a program leaves them.
#pragma once
#include <cstdint>

#include "fonts/fonts.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "tests/support/globals.h"

namespace test_support {

constexpr uint8_t EGA_MODE = 0x10;
constexpr uint8_t VGA_MODE = 0x12;

inline void boot_test_screen(uint8_t mode = VGA_MODE, char system = '6', uint32_t heap = 256 * 1024) {
    pc::MachineConfig cfg;
    cfg.far_heap_bytes = heap;
    cfg.video_mode = mode;
    pc::reset_machine(cfg);
    reset_screen_globals();
    reset_fonts_globals();
    reset_runtime_globals();
    pc::load_ascii_font();
    pc::load_chinese_system(system);
    select_font_source(system);
    fetch_font_vector();
    set_screen_rows(mode == EGA_MODE ? 17 : 22);
}

}  // namespace test_support
