#include "pc/machine.h"
#include "pc/vga.h"
#include <cstdio>
int main() {
    pc::reset_machine();
    std::printf("machine up, mode %02X\n", pc::current_video_mode());
    return 0;
}
