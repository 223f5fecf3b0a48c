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

namespace test_support {

constexpr uint8_t EGA_MODE = 0x10;
constexpr uint8_t VGA_MODE = 0x12;

inline void boot_test_screen(uint8_t mode = VGA_MODE, char system = '6', uint32_t heap = 256 * 1024) {
    pc::MachineConfig cfg;
    cfg.far_heap_bytes = heap;
    cfg.video_mode = mode;
    pc::reset_machine(cfg);
    pc::load_ascii_font();
    pc::load_chinese_system(system);
    reset_font_source();
    select_font_source(system);
    fetch_font_vector();
    set_screen_rows(mode == EGA_MODE ? 17 : 22);
    g_screen_cols = 78;
    g_popup_shift = 0;
    g_cell_map = CellMap{};
    g_cursor_col = g_cursor_row = 0;
    g_cursor_shown = 0;
    g_lead_pending = 0;
    g_pending_lead_byte = 0;
    // The reset emptied the far heap: no block of an earlier run survives.
    for (auto& s : g_save_slots) s = nullptr;
    g_cached_buffers = nullptr;
    set_release_handler(nullptr);
}

}  // namespace test_support
