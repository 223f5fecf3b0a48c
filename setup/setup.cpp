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
// earlier auto-start setting. A file that is there but cannot be read is no
// missing one: its auto-start answer decides whether zeb is taken out.
constexpr char UNREADABLE = 0;
char read_defaults(char* codes) {
    codes[ZEB_ENV_SYSTEM] = '4';
    codes[ZEB_ENV_DISPLAY] = '1';
    codes[ZEB_ENV_AUTOSTART] = '1';
    pc::DosFile* f = pc::dos_fopen(ZEB_ENV, "r");
    if (!f) return pc::dos_errno == pc::DOS_ENOENT ? NO_EARLIER_AUTOSTART : UNREADABLE;
    int16_t n = read_zeb_env(f, codes);
    bool failed = pc::dos_ferror(f) != 0;
    pc::dos_fclose(f);
    if (failed) return UNREADABLE;
    return n == ZEB_ENV_CODES ? codes[ZEB_ENV_AUTOSTART] : NO_EARLIER_AUTOSTART;
}

int16_t fail_with(const char* text) {
    pc::dos_printf("%s", text);
    return 1;
}

// A file that is there but read-only cannot be replaced: found before anything
// is written. An optional one is left out instead; a drive that fails the look
// stops the whole.
const char* refused_target(std::vector<Replacement>& files) {
    for (size_t i = 0; i < files.size();) {
        if (pc::dos_access(files[i].target.c_str(), 2) == 0 || pc::dos_errno == pc::DOS_ENOENT) {
            ++i;
        } else if (files[i].optional && pc::dos_errno == pc::DOS_EACCES) {
            files.erase(files.begin() + long(i));
        } else {
            return files[i].failure;
        }
    }
    return nullptr;
}

}  // namespace

int16_t setup_begin(char* codes, char& previous) {
    // What a stopped run began is finished first, so that its answers are the
    // ones read below and C:\AUTOEXEC.BAT agrees with them.
    switch (recover_replacements()) {
    case TX_FOREIGN: return fail_with(TXT_FOREIGN_JOURNAL);
    case TX_UNFINISHED: return fail_with(TXT_UNFINISHED);
    default: break;
    }
    previous = read_defaults(codes);
    if (previous == UNREADABLE) return fail_with(TXT_ZEB_ENV_UNREADABLE);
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
    // The backup first and ZEB.ENV last, each complete before any is replaced.
    std::vector<Replacement> files;
    if (codes[ZEB_ENV_AUTOSTART] != previous) {
        const char* failure = nullptr;
        if (plan_autostart_change(codes[ZEB_ENV_AUTOSTART], previous, files, failure) < 0) return fail_with(failure);
    }
    // "%c%c%c" of the three codes, in text mode: no code is a line end.
    files.push_back(Replacement{ZEB_ENV, std::string(codes, ZEB_ENV_CODES), false, TXT_NO_ZEB_ENV});
    if (const char* failure = refused_target(files)) return fail_with(failure);
    int failed = -1;
    switch (commit_replacements(files, failed)) {
    case TX_DONE: break;
    case TX_UNFINISHED: return fail_with(TXT_UNFINISHED);
    default: return fail_with(failed < 0 ? TXT_NO_ZEB_ENV : files[size_t(failed)].failure);
    }

    pc::dos_printf("%s", TXT_DONE);
    return 0;
}
