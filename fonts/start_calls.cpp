// BIOS calls some Chinese systems need once at start-up.
#include "fonts/font_source.h"
#include "pc/pc.h"

// Each function fills a register set and raises BIOS interrupts without checking the results; the
// last picks its calls by the font characters select_font_source takes.
void cvga_start_call() {
    pc::Regs r;
    r.ax = 0x1805;
    pc::int86(0x10, r);
}

void cega_clear_screen() {
    pc::Regs r;
    r.ax = 0x0600;  // scroll up, 0 lines: clear rows 0-24, columns 0-79
    r.cx = 0x0000;
    // DH = 18h is row 24, DL = 4Fh is column 79.
    r.dx = 0x184F;
    r.bh() = 0x00;
    pc::int86(0x10, r);
    pc::outp(pc::CEGA_PORT, pc::CEGA_TEXT_MODE);
}

void chinese_system_start_calls(int16_t code) {
    pc::Regs r;
    switch (code) {
        case '9':
            r.ax = 0x1700;
            pc::int86(0x10, r);
            break;
        case '7':
            r.ah() = 0x01;  // cursor shape, CX = 0000h
            r.al() = 0x37;
            r.cx = 0x0000;
            pc::int86(0x10, r);
            // int86 hands registers back in r, so the cursor call's values are cleared before INT
            // 16h.
            r = {};
            r.ax = 0x2901;
            pc::int86(0x16, r);
            break;
        case '8':
        case 'a':
        case 'A':
            r.ax = 0xF001;
            r.bh() = 0x19;
            r.bl() = 0x1A;
            r.dx = 0xFAC4;
            pc::int86(0x10, r);
            break;
        // Other codes, such as '1' or '6', raise no interrupt.
        default: break;
    }
}
