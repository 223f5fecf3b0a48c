#include "setup/setup.h"

#include "pc/dos.h"
#include "settings/envformat/zeb_env.h"
#include "setup/autoexec.h"
#include "setup/files.h"
#include "setup/texts.h"

namespace {

constexpr char ZEB_ENV[] = "zeb.env";
constexpr char ZEB_ENV_SCRATCH[] = "zeb.$$$";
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
char read_defaults(char* codes, bool& found) {
    codes[ZEB_ENV_SYSTEM] = '4';
    codes[ZEB_ENV_DISPLAY] = '1';
    codes[ZEB_ENV_AUTOSTART] = '1';
    pc::DosFile* f = pc::dos_fopen(ZEB_ENV, "r");
    // A replacement that the drive cut short between taking the old file away
    // and renaming the new one leaves the last answers in the scratch file.
    if (!f && pc::dos_errno == pc::DOS_ENOENT) f = pc::dos_fopen(ZEB_ENV_SCRATCH, "r");
    found = f != nullptr;
    if (!f) return pc::dos_errno == pc::DOS_ENOENT ? NO_EARLIER_AUTOSTART : UNREADABLE;
    int16_t n = read_zeb_env(f, codes);
    bool failed = pc::dos_ferror(f) != 0;
    pc::dos_fclose(f);
    if (failed) return UNREADABLE;
    return n == ZEB_ENV_CODES ? codes[ZEB_ENV_AUTOSTART] : NO_EARLIER_AUTOSTART;
}

// The answers go to a scratch file first; it replaces zeb.env once everything
// else is ready.
bool stage_answers(const char* codes) {
    if (file_exists(ZEB_ENV) && pc::dos_access(ZEB_ENV, 2) != 0) return false;
    pc::DosFile* f = pc::dos_fopen(ZEB_ENV_SCRATCH, "w");
    if (!f) return false;
    bool ok = write_zeb_env(f, codes) == 0;
    if (pc::dos_fclose(f) != 0) ok = false;
    if (!ok) pc::dos_unlink(ZEB_ENV_SCRATCH);
    return ok;
}

int16_t fail_with(const char* text) {
    pc::dos_printf("%s", text);
    return 1;
}

}  // namespace

int16_t setup_main() {
    char codes[ZEB_ENV_CODES];
    bool had_answers = false;
    char previous = read_defaults(codes, had_answers);
    if (previous == UNREADABLE) return fail_with(TXT_ZEB_ENV_UNREADABLE);
    char old_codes[ZEB_ENV_CODES] = {codes[0], codes[1], codes[2]};

    pc::dos_system("cls");
    pc::dos_printf("%s", TXT_TITLE);
    pc::dos_printf(TXT_SYSTEM_QUESTION, codes[ZEB_ENV_SYSTEM]);
    codes[ZEB_ENV_SYSTEM] = ask(codes[ZEB_ENV_SYSTEM], is_system_code);
    pc::dos_printf(TXT_DISPLAY_QUESTION, codes[ZEB_ENV_DISPLAY]);
    codes[ZEB_ENV_DISPLAY] = ask(codes[ZEB_ENV_DISPLAY], is_display_code);
    pc::dos_printf(TXT_AUTOSTART_QUESTION, codes[ZEB_ENV_AUTOSTART]);
    codes[ZEB_ENV_AUTOSTART] = ask(codes[ZEB_ENV_AUTOSTART], is_autostart_code);

    // Everything that can fail is written before anything is replaced, so a file
    // that cannot be written leaves ZEB.ENV and C:\AUTOEXEC.BAT as they were.
    if (!stage_answers(codes)) return fail_with(TXT_NO_ZEB_ENV);
    AutostartChange change;
    change.answer = codes[ZEB_ENV_AUTOSTART];
    change.previous = previous;
    bool patch = change.answer != previous;
    if (patch) {
        int16_t r = prepare_autostart_change(change);
        if (r < 0) {
            pc::dos_unlink(ZEB_ENV_SCRATCH);
            return fail_with(r == AUTOSTART_NO_BACKUP ? TXT_NO_BACKUP : TXT_NO_AUTOEXEC);
        }
    }
    if (!replace_file(ZEB_ENV_SCRATCH, ZEB_ENV)) {
        if (patch) cancel_autostart_change(change);
        pc::dos_unlink(ZEB_ENV_SCRATCH);
        return fail_with(TXT_NO_ZEB_ENV);
    }
    if (patch && apply_autostart_change(change) < 0) {
        // ZEB.ENV goes back too: with the new answer in it, the next run would
        // see no change and never put C:\AUTOEXEC.BAT right.
        cancel_autostart_change(change);
        if (!had_answers) {
            pc::dos_unlink(ZEB_ENV);
        } else if (stage_answers(old_codes) && !replace_file(ZEB_ENV_SCRATCH, ZEB_ENV)) {
            pc::dos_unlink(ZEB_ENV_SCRATCH);
        }
        return fail_with(TXT_NO_AUTOEXEC);
    }

    pc::dos_printf("%s", TXT_DONE);
    return 0;
}
