// The editor's short pause, in a file of its own: a build that has no use for the
// wait (the fuzz targets) links a stand-in in place of this file.
#include "editor/loop.h"

void short_delay() {
    volatile int16_t passes = 0;
    while (passes < 16384) {
        int16_t n = passes;
        passes = int16_t(n + 1);
    }
}
