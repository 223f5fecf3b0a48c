// The editor's pause, a busy wait of 16,384 passes of a volatile counter, taken
// over with the linker's --wrap (fuzz/CMakeLists.txt): it takes host time and
// nothing else, since the machine has no clock it could let run, and it came to
// a twentieth of every editor run.
extern "C" void __wrap__Z11short_delayv() {}
