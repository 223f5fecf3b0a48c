// The plane layer's set-up, which draws nothing: the mode set and the palette.
#include "screen/planes.h"

#include "pc/pc.h"

void set_video_mode(int16_t mode) {
    pc::Regs r;
    r.ah() = 0x00;
    r.al() = uint8_t(mode);
    pc::int86(0x10, r);
}

void set_palette_registers(Palette16 palette) {
    // Reading the input status register puts the attribute controller's
    // flip-flop back to "index".
    uint16_t crt = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_CRT_BASE);
    (void)pc::inp(uint16_t(crt + pc::STATUS_FROM_CRT));
    for (uint8_t i = 0; i < 16; ++i) {
        pc::outp(pc::ATTR_PORT, i);  // bit 5 clear: display blanked while loading
        pc::outp(pc::ATTR_PORT, palette[i]);
    }
    pc::outp(pc::ATTR_PORT, 0x20);  // palette address source back on: display on
}
