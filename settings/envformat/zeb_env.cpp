/*
 * Carries the codes between a caller's array and an open stream unchecked; judging their values is
 * left to the separate predicates.
 */
#include "settings/envformat/zeb_env.h"

int16_t read_zeb_env(pc::DosFile* f, char* codes, int16_t count) {
    if (count > ZEB_ENV_CODES) count = ZEB_ENV_CODES;
    int16_t n = 0;
    while (n < count) {
        int c = pc::dos_fgetc(f);
        // Tested before narrowing to char, so a byte FFh is not mistaken for the end.
        if (c == pc::DOS_EOF) break;
        codes[n++] = char(c);
    }
    return n;
}

int16_t write_zeb_env(pc::DosFile* f, const char* codes) {
    int written = pc::dos_fprintf(f, "%c%c%c", codes[ZEB_ENV_SYSTEM], codes[ZEB_ENV_DISPLAY],
                                  codes[ZEB_ENV_AUTOSTART]);
    // The flush pushes buffered characters out, so a write failure surfaces here.
    if (written != ZEB_ENV_CODES || pc::dos_fflush(f) != 0) return -1;
    return 0;
}

bool is_system_code(char c) {
    signed char s = static_cast<signed char>(c);
    return (s >= '0' && s <= '9') || s == 'a' || s == 'A';
}

bool is_display_code(char c) { return c == '0' || c == '1'; }

// No validation: '7', which is_display_code refuses, simply gives false.
bool display_is_ega(char c) { return c == '0'; }

bool is_autostart_code(char c) { return c == '0' || c == '1'; }
