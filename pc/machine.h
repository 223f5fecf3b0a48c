// The emulated PC as a whole: power-on, settings, and the ways a run ends.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace pc {

struct MachineConfig {
    uint32_t far_heap_bytes = 256 * 1024;  // what the program has left after loading
    uint8_t video_mode = 0x12;             // mode the resident system holds at start
};

// Power-on: clears memory, installs the BIOS (video, keyboard), DOS and the adapter.
// Resident programs are loaded afterwards by whoever boots the machine.
void reset_machine(const MachineConfig& cfg = {});

// The program ended through DOS (function 4Ch, or INT 23h's default handler).
struct ProgramExit {
    int code;
};
// Ctrl+Alt+Del: the machine restarts, the run is over.
struct MachineReset {};
// The window was closed: power off, nothing more is written.
struct PowerOff {};
// The program did something the machine cannot do (a jump into unmapped code, ...).
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Called when the BIOS waits for a key with an empty buffer: the host delivers
// events (keys through the controller, text through INT 16h 05h) and shows the frame.
// It must deliver something or end the run (throw); returning without input is
// allowed and the BIOS simply asks again.
using IdleHook = std::function<void()>;
void set_idle_hook(IdleHook h);
void run_idle_hook();

}  // namespace pc
