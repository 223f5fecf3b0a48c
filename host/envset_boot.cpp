// The machine envset starts on; apart from boot.cpp so that setup, which links
// none of envset's code, does not pull it in.
#include "app/app.h"
#include "host/boot.h"
#include "pc/pc.h"
#include "pc/resident.h"

namespace host {

std::string boot_envset_machine(const Profile& p) {
    if (std::string e = boot_machine(p); !e.empty()) return e;
    char system, display;
    read_display_codes(system, display);
    if (p.chinese_system) system = *p.chinese_system;
    // A code that names no system: the font source stays on its first adapter, the
    // INT 6Ah one, so the machine runs the system that answers INT 6Ah.
    if (!pc::chinese_system_name(system)) system = '6';
    pc::load_chinese_system(system);
    pc::load_ascii_font();
    // The resident system holds the display in its graphics mode when envset starts.
    pc::Regs r;
    r.ax = display == '0' ? 0x0010 : 0x0012;
    pc::int86(0x10, r);
    return "";
}

}  // namespace host
