#include "setup/setup.h"

#include <string>
#include <vector>

#include "pc/dos.h"
#include "settings/envformat/zeb_env.h"
#include "setup/autoexec.h"
#include "setup/files.h"
#include "setup/texts.h"
#include "setup/transaction.h"

namespace {

constexpr char ZEB_ENV[] = "zeb.env";
constexpr char NO_EARLIER_AUTOSTART = '3';

// One question: Enter takes the default, any other byte is the answer; a byte
// that is no answer beeps twice and the question starts again from the default.
// The accepted answer is echoed over the default.
char ask(char default_code, bool (*accepted)(char)) {
    for (;;) {
        char c = default_code;
        char k = char(pc::dos_getch());
        if (k != '\r') c = k;
        if (accepted(c)) {
            pc::dos_direct_out(uint8_t(c));
            return c;
        }
        pc::dos_printf("%s", TXT_REFUSED);
    }
}

// The answers of the last run; a missing file or a short one leaves the
// built-in defaults in place, and without a third character there is no
// earlier auto-start setting. A NUL stands where a crash left a byte unwritten:
// that place gets its default too, and the earlier answer, damaged, counts as
// none of the valid ones. false when the file is there but cannot be read: its
// auto-start answer would decide whether zeb is taken out.
bool read_defaults(char* codes, char& previous) {
    static const char DEFAULTS[ZEB_ENV_CODES] = {'4', '1', '1'};
    for (int16_t i = 0; i < ZEB_ENV_CODES; ++i) codes[i] = DEFAULTS[i];
    previous = NO_EARLIER_AUTOSTART;
    pc::DosFile* f = pc::dos_fopen(ZEB_ENV, "r");
    if (!f) return pc::dos_errno == pc::DOS_ENOENT;
    int16_t n = read_zeb_env(f, codes);
    bool failed = pc::dos_ferror(f) != 0;
    pc::dos_fclose(f);
    if (failed) return false;
    if (n == ZEB_ENV_CODES) previous = codes[ZEB_ENV_AUTOSTART];
    for (int16_t i = 0; i < n; ++i)
        if (codes[i] == '\0') codes[i] = DEFAULTS[i];
    return true;
}

int16_t fail_with(const char* text) {
    pc::dos_printf("%s", text);
    return 1;
}

// What stands in the way of a file, in the words of the screen.
const char* blocker_text(int16_t blocker) {
    switch (blocker) {
    case pc::DOS_BLOCKED_FOLDER: return TXT_IS_FOLDER;
    case pc::DOS_BLOCKED_DEVICE: return TXT_NOT_A_FILE;
    case pc::DOS_BLOCKED_ASTRAY: return TXT_LINK_ASTRAY;
    case pc::DOS_BLOCKED_READ_ONLY: return TXT_READ_ONLY;
    case pc::DOS_BLOCKED_LOCKED: return TXT_LOCKED;
    case pc::DOS_BLOCKED_OWNER: return TXT_OTHERS_FILE;
    case pc::DOS_BLOCKED_FOLDER_LOCKED: return TXT_FOLDER_LOCKED;
    default: return nullptr;
    }
}

// A change that could not be made: the file and what is wrong with it where
// that is known, else what failed.
int16_t fail_to_save(const Stop& stop) {
    if (!stop.same_as.empty()) {
        pc::dos_printf(TXT_BLOCKED_SAME_FILE, stop.target.c_str(), stop.same_as.c_str());
        return 1;
    }
    const char* why = blocker_text(stop.blocker);
    if (why && stop.blocker != pc::DOS_BLOCKED_READ_ONLY) {
        pc::dos_printf(TXT_BLOCKED, stop.target.c_str(), why);
        return 1;
    }
    return fail_with(stop.failure ? stop.failure : TXT_NO_ZEB_ENV);
}

int16_t fail_unfinished(const Stop& stop) {
    if (!stop.same_as.empty()) {
        pc::dos_printf(TXT_BLOCKED_SAME_FILE_UNFINISHED, stop.target.c_str(), stop.same_as.c_str());
        return 1;
    }
    if (const char* why = blocker_text(stop.blocker)) {
        pc::dos_printf(TXT_BLOCKED_UNFINISHED, stop.target.c_str(), why);
        return 1;
    }
    return fail_with(TXT_UNFINISHED);
}

}  // namespace

int16_t setup_begin(char* codes, char& previous) {
    // What a stopped run began is finished first, so that its answers are the
    // ones read below and C:\AUTOEXEC.BAT agrees with them.
    Stop stop;
    switch (recover_replacements(stop)) {
    case TX_FOREIGN: return fail_with(TXT_FOREIGN_JOURNAL);
    case TX_UNFINISHED: return fail_unfinished(stop);
    default: break;
    }
    if (!read_defaults(codes, previous)) {
        // What is no file under the name says so rather than that it cannot be read.
        stop.target = ZEB_ENV;
        stop.blocker = pc::dos_replace_blocker(ZEB_ENV);
        if (!holds_no_file(stop.blocker)) stop.blocker = 0;
        stop.failure = TXT_ZEB_ENV_UNREADABLE;
        return fail_to_save(stop);
    }
    return 0;
}

int16_t setup_main() {
    char codes[ZEB_ENV_CODES];
    char previous;
    if (int16_t failed = setup_begin(codes, previous)) return failed;

    pc::dos_system("cls");
    pc::dos_printf("%s", TXT_TITLE);
    pc::dos_printf(TXT_SYSTEM_QUESTION, codes[ZEB_ENV_SYSTEM]);
    codes[ZEB_ENV_SYSTEM] = ask(codes[ZEB_ENV_SYSTEM], is_system_code);
    pc::dos_printf(TXT_DISPLAY_QUESTION, codes[ZEB_ENV_DISPLAY]);
    codes[ZEB_ENV_DISPLAY] = ask(codes[ZEB_ENV_DISPLAY], is_display_code);
    pc::dos_printf(TXT_AUTOSTART_QUESTION, codes[ZEB_ENV_AUTOSTART]);
    codes[ZEB_ENV_AUTOSTART] = ask(codes[ZEB_ENV_AUTOSTART], is_autostart_code);
    return setup_store(codes, previous);
}

int16_t setup_store(const char* codes, char previous) {
    Stop stop;
    // The backup first and ZEB.ENV last, each complete before any is replaced.
    std::vector<Replacement> files;
    if (codes[ZEB_ENV_AUTOSTART] != previous) {
        if (plan_autostart_change(codes[ZEB_ENV_AUTOSTART], previous, files, stop) < 0) return fail_to_save(stop);
    }
    // "%c%c%c" of the three codes, in text mode: no code is a line end.
    files.push_back(Replacement{ZEB_ENV, std::string(codes, ZEB_ENV_CODES), false, TXT_NO_ZEB_ENV});
    switch (commit_replacements(files, stop)) {
    case TX_DONE: break;
    case TX_UNFINISHED: return fail_unfinished(stop);
    default: return fail_to_save(stop);
    }

    pc::dos_printf("%s", TXT_DONE);
    return 0;
}
