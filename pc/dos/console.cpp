// The DOS console: functions 02h, 06h, 07h and 08h, the run-time library's
// console calls, and the device the host plugs in.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "pc/console.h"
#include "pc/detail.h"
#include "pc/dos.h"
#include "pc/dos/dos_detail.h"
#include "pc/machine.h"

namespace pc {

namespace {

ConsoleDevice s_device;
int s_bios_scan = -1;  // second byte of an extended key read from the BIOS

// Without a device: the BIOS keyboard, where an extended key is AL = 0 with its
// scan code in AH and Ctrl+Break is the word 0000h.
int bios_read_byte() {
    if (s_bios_scan >= 0) {
        int scan = s_bios_scan;
        s_bios_scan = -1;
        return scan;
    }
    Regs r;
    r.ah() = 0x00;
    int86(0x16, r);
    if (r.ax == 0x0000) return CONSOLE_BREAK;
    if (r.al() == 0x00) s_bios_scan = r.ah();
    return r.al();
}

bool bios_input_ready() {
    if (s_bios_scan >= 0) return true;
    Regs r;
    r.ah() = 0x01;
    int86(0x16, r);
    return !r.zero();
}

void stdout_write(const uint8_t* bytes, size_t n) {
    std::fwrite(bytes, 1, n, stdout);
    std::fflush(stdout);
}

// Ctrl+C or Ctrl+Break seen by a checking function: DOS shows ^C and issues
// INT 23h. A handler that returns lets the function start over.
bool is_break(int c) { return c == 0x03 || c == CONSOLE_BREAK; }

void raise_break() {
    static const uint8_t echo[] = {'^', 'C', '\n'};  // line ends on this console are LF alone
    console_write(echo, sizeof echo);
    Regs r;
    int86(0x23, r);
}

uint8_t read_checked() {
    for (;;) {
        int c = console_read();
        if (!is_break(c)) return uint8_t(c);
        raise_break();
    }
}

void fn_display_output(Regs& r) {  // 02h
    uint8_t c = r.dl();
    console_write(&c, 1);
    r.al() = c;
}

void fn_direct_io(Regs& r) {  // 06h
    if (r.dl() != 0xFF) {
        uint8_t c = r.dl();
        console_write(&c, 1);
        r.al() = c;
        return;
    }
    if (s_device.input_ready && s_device.input_ready()) {
        int c = console_read();
        r.al() = c == CONSOLE_BREAK ? 0x03 : uint8_t(c);
        r.set_zero(false);
    } else {
        r.al() = 0;
        r.set_zero(true);
    }
}

void fn_raw_input(Regs& r) {  // 07h: no echo, no Ctrl+C check
    int c = console_read();
    r.al() = c == CONSOLE_BREAK ? 0x03 : uint8_t(c);
}

void fn_input(Regs& r) { r.al() = read_checked(); }  // 08h

ConsoleDevice default_device() {
    ConsoleDevice d;
    d.read_byte = bios_read_byte;
    d.input_ready = bios_input_ready;
    d.write = stdout_write;
    return d;
}

}  // namespace

void set_console_device(ConsoleDevice device) {
    s_device = device.read_byte || device.write ? std::move(device) : default_device();
    if (!s_device.read_byte) s_device.read_byte = bios_read_byte;
    if (!s_device.write) s_device.write = stdout_write;
    s_bios_scan = -1;
}

namespace {
// Before the first power-on the device is not set yet.
void ensure_device() {
    if (!s_device.read_byte || !s_device.write) set_console_device(std::move(s_device));
}
}  // namespace

int console_read() {
    ensure_device();
    int c = s_device.read_byte();
    if (c == CONSOLE_END) throw MachineFault("the console input ended while the program waits for a key");
    return c;
}

void console_write(const void* bytes, size_t n) {
    ensure_device();
    if (n) s_device.write(static_cast<const uint8_t*>(bytes), n);
    detail::console_text_write(static_cast<const uint8_t*>(bytes), n);
}

void console_clear() {
    detail::console_text_clear();
    if (s_device.clear) s_device.clear();
}

int dos_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return -1;
    }
    if (size_t(n) < sizeof small) {
        console_write(small, size_t(n));
    } else {
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, again);
        console_write(big.data(), size_t(n));
    }
    va_end(again);
    return n;
}

uint8_t dos_getch() {
    Regs r;
    r.ah() = 0x08;
    int86(0x21, r);
    return r.al();
}

void dos_direct_out(uint8_t c) {
    Regs r;
    r.ah() = 0x06;
    r.dl() = c;
    int86(0x21, r);
}

void detail::install_console() {
    set_console_device({});
    set_dos_function(0x02, fn_display_output);
    set_dos_function(0x06, fn_direct_io);
    set_dos_function(0x07, fn_raw_input);
    set_dos_function(0x08, fn_input);
}

}  // namespace pc
