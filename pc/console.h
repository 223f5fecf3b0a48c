// The DOS console device: where the program's standard input and output go.
// The host sets it (a terminal, a pipe, a test); without one, input comes from
// the BIOS keyboard and output goes to the host's standard output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pc {

// What read_byte returns besides a byte 0..255.
constexpr int CONSOLE_END = -1;    // no more input will ever come
constexpr int CONSOLE_BREAK = -2;  // Ctrl+Break

struct ConsoleDevice {
    // Waits for the next input byte. An extended key is two bytes: 0, then the scan code.
    std::function<int()> read_byte;
    // True when read_byte would not wait (may be empty: never ready).
    std::function<bool()> input_ready;
    std::function<void(const uint8_t* bytes, size_t n)> write;
    // Clears the screen, if the device has one (may be empty).
    std::function<void()> clear;
};

// Replaces the console device; an empty ConsoleDevice{} restores the default.
// reset_machine also restores it.
void set_console_device(ConsoleDevice device);

// The device as the rest of DOS uses it (standard handles, the command interpreter).
// console_read ends the run with a MachineFault when input has ended.
int console_read();
void console_write(const void* bytes, size_t n);
void console_clear();

}  // namespace pc
