// Display set-up from ZEB.ENV: where the file is found, what its two codes choose,
// and the BIOS calls and port writes each Chinese system gets at start.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app_machine.h"
#include "pc/pc.h"
#include "screen/screen.h"

namespace {

// One INT 10h / INT 16h call or one write to the CEGA card's port.
struct Event {
    bool port = false;
    uint8_t n = 0;
    pc::Regs r;
    uint8_t value = 0;
};

std::string hex(unsigned v, int digits) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%0*x", digits, v);
    return buf;
}

// The event written with the registers `pattern` names, so that "10 ah=01 cx=0000"
// compares only AH and CX of an INT 10h call.
std::string render(const Event& e, const std::string& pattern) {
    std::istringstream in(pattern);
    std::string head, key;
    in >> head;
    if (e.port) return "port 2dd=" + hex(e.value, 2);
    std::string out = hex(e.n, 2);
    pc::Regs r = e.r;
    while (in >> key) {
        key = key.substr(0, key.find('='));
        out += " " + key + "=";
        if (key == "ax") out += hex(r.ax, 4);
        else if (key == "ah") out += hex(r.ah(), 2);
        else if (key == "al") out += hex(r.al(), 2);
        else if (key == "bx") out += hex(r.bx, 4);
        else if (key == "bh") out += hex(r.bh(), 2);
        else if (key == "bl") out += hex(r.bl(), 2);
        else if (key == "cx") out += hex(r.cx, 4);
        else if (key == "dx") out += hex(r.dx, 4);
        else out += "?";
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // under the drive, with contents
    bool with_mode;
    char system;  // resident system of the machine
    int16_t rows;
    FetchGlyph adapter;
    std::vector<const char*> events;
    int16_t result;  // of init_display_with_mode
};

const Case CASES[] = {
    {"cvga", {{"WORK/ZEB.ENV", "11"}}, false, '1', 22, fetch_glyph_int10h16_halves, {"10 ax=1805"}, 0},
    {"cvga_with_mode", {{"WORK/ZEB.ENV", "11"}}, true, '1', 22, fetch_glyph_int10h16_halves,
     {"10 ax=0012", "10 ax=1805"}, 1},
    {"single_A_counts_as_vga", {{"WORK/ZEB.ENV", "A"}}, false, 'A', 22, fetch_glyph_int60_entry, {}, 0},
    {"cega_with_mode", {{"WORK/ZEB.ENV", "90"}}, true, '9', 17, fetch_glyph_int10h16_port2dd,
     {"10 ax=0600 bh=00 cx=0000 dx=184f", "port 2dd=03", "10 ax=1700"}, 0},
    {"cega", {{"WORK/ZEB.ENV", "91"}}, false, '9', 22, fetch_glyph_int10h16_port2dd, {}, 0},
    {"wangma60_with_mode", {{"WORK/ZEB.ENV", "a01"}}, true, 'a', 17, fetch_glyph_int60_entry, {"10 ax=0010"}, 0},
    {"super_puc_with_mode", {{"WORK/ZEB.ENV", "71"}}, true, '7', 22, fetch_glyph_int16h80,
     {"10 ax=0012", "10 ah=01 cx=0000", "16 ax=2901"}, 1},
    {"super_puc", {{"WORK/ZEB.ENV", "71"}}, false, '7', 22, fetch_glyph_int16h80, {}, 0},
    {"wangma480_with_mode", {{"WORK/ZEB.ENV", "80"}}, true, '8', 17, fetch_glyph_int10h80_rows,
     {"10 ax=0010", "10 ax=f001 bh=19 bl=1a dx=fac4"}, 0},
    {"wangma480", {{"WORK/ZEB.ENV", "80"}}, false, '8', 17, fetch_glyph_int10h80_rows, {}, 0},
    {"missing_file", {}, false, '0', 17, fetch_glyph_int10h16_rows, {}, 0},
    {"missing_file_with_mode", {}, true, '0', 17, fetch_glyph_int10h16_rows, {"10 ax=0010"}, 0},
    {"unknown_system_code", {{"WORK/ZEB.ENV", "b1"}}, false, 0, 22, fetch_glyph_int6a, {}, 0},
    {"unknown_system_code_with_mode", {{"WORK/ZEB.ENV", "b"}}, true, 0, 22, fetch_glyph_int6a, {"10 ax=0012"}, int16_t(-1 - '0')},
    {"found_along_path", {{"ZEB/ZEB.ENV", "30"}}, false, '3', 17, fetch_glyph_int10h80_halves, {}, 0},
    {"current_directory_wins", {{"ZEB/ZEB.ENV", "30"}, {"WORK/ZEB.ENV", "11"}}, false, '1', 22,
     fetch_glyph_int10h16_halves, {"10 ax=1805"}, 0},
    {"empty_file", {{"WORK/ZEB.ENV", ""}}, true, 0, 22, fetch_glyph_int6a, {"10 ax=0012"}, int16_t(-1 - '0')},
};

// The four words of a cell without the unused top bits of the last one.
uint64_t fields(const ScreenCell& cell) {
    uint64_t v;
    std::memcpy(&v, &cell, sizeof v);
    return v & (~uint64_t(0) >> 9);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Startup : public app_test::AppMachine, public ::testing::WithParamInterface<Case> {};

TEST_P(Startup, CodesChooseRowsFontSourceAndStartCalls) {
    const Case& c = GetParam();
    boot(0x12, c.system);
    for (auto [rel, bytes] : c.files) put(rel, bytes);
    put("OTHER/README", "x");
    put("WORK/README", "x");
    ASSERT_TRUE(pc::dos_set_current_dir("C:\\WORK"));
    pc::dos_set_environment("PATH", "C:\\OTHER;C:\\ZEB");

    // Garbage everywhere, so that what the set-up clears and sets shows.
    std::memset(&g_cell_map, 0xFF, sizeof g_cell_map);
    g_screen_cols = 40;
    g_popup_shift = 3;
    g_ascii_font = {};

    std::vector<Event> events;
    pc::set_int_watch([&](uint8_t n, const pc::Regs& r) {
        if (n == 0x10 || n == 0x16) events.push_back({false, n, r, 0});
    });
    pc::set_port_watch([&](const pc::PortAccess& a) {
        if (a.write && a.port == pc::CEGA_PORT) events.push_back({true, 0, {}, a.value});
    });
    int16_t result = 0;
    if (c.with_mode) {
        result = init_display_with_mode();
    } else {
        init_display();
    }
    pc::set_int_watch(nullptr);
    pc::set_port_watch(nullptr);

    EXPECT_EQ(g_screen_rows, c.rows);
    EXPECT_EQ(g_screen_cols, 78);
    EXPECT_EQ(g_popup_shift, 0);
    EXPECT_EQ(g_font_source.fetch, c.adapter);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(g_ascii_font, pc::get_vector(0xF1));
    EXPECT_NE(g_ascii_font, (pc::FarAddr{}));

    std::string got, want;
    for (size_t i = 0; i < std::max(events.size(), c.events.size()); ++i) {
        const std::string pattern = i < c.events.size() ? c.events[i] : "xx ax bx cx dx";
        if (i < events.size()) got += render(events[i], pattern) + "; ";
        if (i < c.events.size()) want += std::string(c.events[i]) + "; ";
    }
    EXPECT_EQ(got, want);

    // Columns 0..78 of rows 0..rows are cleared in every group; column 79 and the
    // rows below are not the set-up's business.
    for (uint16_t row = 0; row < MAP_ROWS; ++row)
        for (uint16_t col = 0; col < MAP_COLUMNS; ++col) {
            const bool inside = col <= 78 && row <= uint16_t(c.rows);
            ASSERT_EQ(fields(map_cell(col, row)), inside ? 0 : ~uint64_t(0) >> 9) << "cell " << col << "," << row;
        }
}

INSTANTIATE_TEST_SUITE_P(ZebEnv, Startup, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
