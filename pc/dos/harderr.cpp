// Critical errors (INT 24h) and the run-time library's hard-error hook, the
// break handler (INT 23h) and the end of the program (INT 21h AH = 4Ch).
#include "pc/detail.h"
#include "pc/dos/dos_detail.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace pc {

namespace {

HardErrorHandler s_handler = nullptr;
uint8_t s_answer = 3;
bool s_in_handler = false;
FarAddr s_hook;        // the library's INT 24h entry, calling s_handler
int16_t s_retries = 0;  // of the DOS call now asking INT 24h

constexpr uint8_t ANSWER_FAIL = 3;

void terminate_fn(Regs& r) { throw ProgramExit{r.al()}; }

}  // namespace

namespace detail {

void install_hard_errors() {
    s_handler = nullptr;
    s_in_handler = false;
    s_retries = 0;
    // DOS's own INT 24h, when nobody else answers: fail the call (there is no
    // text screen to ask on).
    set_vector(0x24, register_native([](Regs& r) { r.al() = ANSWER_FAIL; }, "dos int24"));
    // Ctrl+C / Ctrl+Break: DOS ends the program.
    set_vector(0x23, register_native([](Regs&) { throw ProgramExit{0}; }, "dos int23"));
    s_hook = register_native(
        [](Regs& r) {
            s_answer = ANSWER_FAIL;
            if (s_handler && !s_in_handler) {
                s_in_handler = true;
                try {
                    s_handler(r.ax, r.di, FarAddr{r.bp, r.si});
                } catch (...) {
                    s_in_handler = false;
                    throw;
                }
                s_in_handler = false;
            }
            r.al() = s_answer;
        },
        "harderr");
    set_dos_function(0x4C, terminate_fn);
}

uint8_t ask_hard_error(Regs& r, int16_t retries) {
    struct Asking {
        explicit Asking(int16_t n) { s_retries = n; }
        ~Asking() { s_retries = 0; }
    } asking(retries);
    int86(0x24, r);
    return r.al();
}

}  // namespace detail

void dos_harderr(HardErrorHandler handler) {
    s_handler = handler;
    set_vector(0x24, s_hook);
}

void dos_hardresume(int16_t answer) { s_answer = uint8_t(answer); }

int16_t dos_harderr_retries() { return s_retries; }

void dos_exit(int code) {
    detail::flush_all_streams();
    Regs r;
    r.ax = uint16_t(0x4C00 | (code & 0xFF));
    int86(0x21, r);
    throw ProgramExit{code & 0xFF};  // only if someone took INT 21h away
}

}  // namespace pc
