// The video BIOS (INT 10h): the mode set and mode query of the 16-colour modes.
#include "pc/detail.h"
#include "pc/memory.h"
#include "pc/vga.h"

namespace pc::detail {

void install_bios_video() {
    FarAddr a = register_native(
        [](Regs& r) {
            switch (r.ah()) {
                case 0x00: vga_set_mode(r.al()); break;
                case 0x0F:
                    r.al() = current_video_mode();
                    r.ah() = 80;
                    r.bh() = 0;
                    break;
                default: break;  // functions of other adapters: nothing happens
            }
        },
        "video bios");
    set_vector(0x10, a);
}

}  // namespace pc::detail
