// INT 21h dispatch, the vector functions 25h/35h, and the power-on of DOS.
#include <array>

#include "pc/detail.h"
#include "pc/dos/dos_detail.h"
#include "pc/memory.h"

namespace pc::detail {

namespace {
std::array<DosFunction, 256> s_functions{};

void set_vector_fn(Regs& r) { set_vector(r.al(), FarAddr{r.ds, r.dx}); }
void get_vector_fn(Regs& r) {
    FarAddr a = get_vector(r.al());
    r.es = a.seg;
    r.bx = a.off;
}
}  // namespace

void set_dos_function(uint8_t ah, DosFunction fn) { s_functions[ah] = fn; }

void install_dos() {
    s_functions.fill(nullptr);
    set_dos_function(0x25, set_vector_fn);
    set_dos_function(0x35, get_vector_fn);
    FarAddr a = register_native(
        [](Regs& r) {
            DosFunction fn = s_functions[r.ah()];
            if (fn) {
                fn(r);
            } else {
                r.ax = 0x0001;  // invalid function
                r.set_carry(true);
            }
        },
        "dos");
    set_vector(0x21, a);
    install_console();
    reset_streams();  // before the handles: nothing buffered is written on power-on
    reset_handles();
    reset_drives();
    reset_environment();
    install_hard_errors();
}

}  // namespace pc::detail
