#include "host/terminal.h"

#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "host/encoding.h"
#include "host/escape_keys.h"
#include "pc/console.h"

namespace host {

namespace {

// ---- output ----------------------------------------------------------------

bool is_wide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

bool is_gb_byte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

struct Terminal {
    bool active = false;
    bool tty_in = false;
    bool tty_out = false;
    bool raw_gb2312 = true;  // output bytes unchanged
    bool to_utf8 = false;    // target is UTF-8: pad narrow glyphs to the two columns DOS gives them
    iconv_t out_cd = iconv_t(-1);  // UTF-8 to the terminal's own character set
    int lead = -1;                // a GB2312 lead byte waiting for its trail
    std::deque<uint8_t> pending;  // decoded input not yet handed to DOS
    bool after_cr = false;        // a pipe's CR LF is one Enter
};

Terminal s_term;

// Saved terminal state and the raw mode made from it, read by the signal
// handlers too.
struct termios s_saved_tio;
struct termios s_raw_tio;
volatile sig_atomic_t s_have_saved = 0;
volatile sig_atomic_t s_raw = 0;       // the terminal is, or is being put, in raw mode
volatile sig_atomic_t s_want_raw = 0;  // a key read waits: raw mode is its own

void write_all(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere to write to; DOS would not notice either
        }
        p += w;
        n -= size_t(w);
    }
}

// One GB2312 pair into a run of UTF-8 text.
void add_pair(std::string& run, uint8_t lead, uint8_t trail) {
    char32_t cp = gb2312_char(lead, trail);
    if (!cp) cp = 0xFFFD;
    append_utf8(run, cp);
    if (s_term.to_utf8 && !is_wide(cp)) run += ' ';
}

// A run of UTF-8 text in the terminal's character set, converted whole: some
// converters only give a character out once they have seen what follows it.
// A character the set lacks takes its two columns as "??".
void add_run(std::string& out, const std::string& run) {
    if (s_term.to_utf8 || run.empty()) {
        out += run;
        return;
    }
    char* ip = const_cast<char*>(run.data());
    size_t il = run.size();
    std::string buf(run.size() * 2 + 16, '\0');
    auto convert = [&](char** in, size_t* left) {
        char* op = buf.data();
        size_t ol = buf.size();
        size_t r = iconv(s_term.out_cd, in, left, &op, &ol);
        int e = errno;
        out.append(buf.data(), size_t(op - buf.data()));
        return r != size_t(-1) || e == E2BIG;
    };
    while (il > 0) {
        if (convert(&ip, &il)) continue;
        iconv(s_term.out_cd, nullptr, nullptr, nullptr, nullptr);
        out += "??";
        size_t skip = std::min(il, std::max<size_t>(1, utf8_length(uint8_t(*ip))));
        ip += skip;
        il -= skip;
    }
    convert(nullptr, nullptr);  // what the converter still holds, and its shift state back to the start
}

void console_out(const uint8_t* bytes, size_t n) {
    if (s_term.raw_gb2312) {
        write_all(reinterpret_cast<const char*>(bytes), n);
        return;
    }
    std::string out, run;
    out.reserve(n * 2);
    auto end_run = [&] {
        add_run(out, run);
        run.clear();
    };
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        if (s_term.lead >= 0) {
            uint8_t lead = uint8_t(s_term.lead);
            s_term.lead = -1;
            if (is_gb_byte(b)) {
                add_pair(run, lead, b);
                continue;
            }
            end_run();
            out += '?';  // a lead byte without its trail takes one column
        }
        if (is_gb_byte(b)) {
            s_term.lead = b;
            continue;
        }
        end_run();
        out += b < 0x80 ? char(b) : '?';
    }
    end_run();
    write_all(out.data(), out.size());
}

void console_clear_screen() {
    if (s_term.tty_out) write_all("\x1b[H\x1b[2J", 7);
}

// ---- terminal modes --------------------------------------------------------

void set_saved_mode() {
    if (s_raw && s_have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &s_saved_tio);
    s_raw = 0;
}

void set_raw_mode() {
    s_raw = 1;  // set first: a signal in between restores rather than leaves raw mode
    tcsetattr(STDIN_FILENO, TCSANOW, &s_raw_tio);
}

void make_raw_mode() {
    s_raw_tio = s_saved_tio;
    s_raw_tio.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));
    s_raw_tio.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    // The suspend key (Ctrl+Z) still stops the program as in the shell; Ctrl+C
    // and Ctrl+\ are keys for DOS, which handles Ctrl+C itself.
    s_raw_tio.c_lflag |= ISIG;
    s_raw_tio.c_cc[VINTR] = _POSIX_VDISABLE;
    s_raw_tio.c_cc[VQUIT] = _POSIX_VDISABLE;
    s_raw_tio.c_cc[VMIN] = 1;
    s_raw_tio.c_cc[VTIME] = 0;
}

void restore_mode() {
    s_want_raw = 0;  // first: a stop in between does not bring raw mode back
    set_saved_mode();
}

void enter_raw() {
    if (!s_have_saved) return;
    s_want_raw = 1;
    if (!s_raw) set_raw_mode();
}

// Only the foreground may change the terminal: in the background it is the shell's.
bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// After a stop the shell may have set the terminal its own way.
void resume_raw() {
    if (s_want_raw && s_have_saved && in_foreground()) set_raw_mode();
}

void on_continue(int) {
    int e = errno;
    resume_raw();
    errno = e;
}

// A stop (SIGTSTP, or the terminal used from the background) hands the shell
// its terminal in the normal mode and then really stops, with the default
// action; once continued, a waiting key read gets raw mode back.
void on_stop_signal(int sig) {
    int e = errno;
    if (in_foreground()) set_saved_mode();
    struct sigaction stop{}, mine{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(sig, &stop, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // stopped here until SIGCONT
    sigaction(sig, &mine, nullptr);
    resume_raw();  // also where no stop came: an orphaned process group ignores it
    errno = e;
}

void on_fatal_signal(int sig) {
    restore_mode();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_exit() { restore_mode(); }

void install_restorers() {
    static bool done = false;
    if (done) return;
    done = true;
    std::atexit(on_exit);
    const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int s : sigs) {
        struct sigaction sa{};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(s, &sa, nullptr);
    }
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
        struct sigaction sa{}, old{};
        sa.sa_handler = s == SIGCONT ? on_continue : on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(s, nullptr, &old);
        if (old.sa_handler != SIG_IGN) sigaction(s, &sa, nullptr);  // a shell without job control ignores them
    }
}

// ---- input -----------------------------------------------------------------

// One byte from standard input: -1 at its end, -2 when `timeout_ms` passed first.
int read_one(int timeout_ms) {
    if (timeout_ms >= 0) {
        struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
        int r;
        do {
            r = ::poll(&pfd, 1, timeout_ms);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) return -2;
    }
    for (;;) {
        uint8_t b;
        ssize_t n = ::read(STDIN_FILENO, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

constexpr int ESC_WAIT_MS = 60;

// After ESC: an extended key becomes 0 and its scan code; a lone ESC stays ESC.
void decode_escape() {
    std::string seq;
    for (;;) {
        int b = read_one(ESC_WAIT_MS);
        if (b < 0) {
            if (seq.empty()) s_term.pending.push_back(0x1B);
            return;  // a broken sequence is dropped
        }
        seq += char(b);
        int scan = escape_scan_code(seq);
        if (scan == -2) continue;
        if (scan >= 0) {
            s_term.pending.push_back(0x00);
            s_term.pending.push_back(uint8_t(scan));
        } else if (seq.size() == 1) {  // ESC and a key with no Alt code: both as typed
            s_term.pending.push_back(0x1B);
            s_term.pending.push_back(uint8_t(b));
        }
        return;
    }
}

// A typed UTF-8 character, started by `first`, as GB2312 bytes.
void decode_text(uint8_t first) {
    std::string ch(1, char(first));
    for (size_t i = 1; i < utf8_length(first); ++i) {
        int b = read_one(ESC_WAIT_MS);
        if (b < 0) return;
        ch += char(b);
    }
    // A character GB2312 lacks is nothing the program could take.
    if (auto gb = utf8_to_gb2312(ch)) s_term.pending.insert(s_term.pending.end(), gb->begin(), gb->end());
}

int read_from_terminal() {
    enter_raw();
    while (s_term.pending.empty()) {
        int b = read_one(-1);
        if (b < 0) break;
        if (b == 0x1B) {
            decode_escape();
        } else if (b == 0x7F) {
            s_term.pending.push_back(0x08);  // the Backspace key of most terminals
        } else if (b == '\n') {
            s_term.pending.push_back('\r');  // Enter as a cooked terminal hands it over
        } else if (s_term.to_utf8 && utf8_length(uint8_t(b)) > 1) {
            decode_text(uint8_t(b));
        } else {
            s_term.pending.push_back(uint8_t(b));
        }
    }
    restore_mode();
    if (s_term.pending.empty()) return pc::CONSOLE_END;
    uint8_t c = s_term.pending.front();
    s_term.pending.pop_front();
    return c;
}

int read_from_pipe() {
    for (;;) {
        int b = read_one(-1);
        if (b < 0) return pc::CONSOLE_END;
        bool was_cr = s_term.after_cr;
        s_term.after_cr = b == '\r';
        if (b == '\n') {
            if (was_cr) continue;
            return '\r';
        }
        return b;
    }
}

int console_in() {
    if (!s_term.pending.empty()) {
        uint8_t c = s_term.pending.front();
        s_term.pending.pop_front();
        return c;
    }
    return s_term.tty_in ? read_from_terminal() : read_from_pipe();
}

bool console_ready() {
    if (!s_term.pending.empty()) return true;
    struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
}

// The locale's character set, or UTF-8 where the locale has none of its own.
const char* terminal_charset() {
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    const char* plain[] = {"", "ANSI_X3.4-1968", "ASCII", "US-ASCII", "POSIX"};
    for (const char* p : plain)
        if (!cs || std::strcmp(cs, p) == 0) return "UTF-8";
    return cs;
}

bool is_utf8_name(const char* cs) { return strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0; }

}  // namespace

std::string start_terminal(const std::string& console) {
    stop_terminal();
    Terminal t;
    t.tty_in = ::isatty(STDIN_FILENO) == 1;
    t.tty_out = ::isatty(STDOUT_FILENO) == 1;
    t.raw_gb2312 = console == "gb2312";
    if (!t.raw_gb2312) {
        const char* cs = terminal_charset();
        t.to_utf8 = is_utf8_name(cs);
        if (!t.to_utf8) {
            t.out_cd = iconv_open(cs, "UTF-8");
            if (t.out_cd == iconv_t(-1)) return std::string("ZEBPC_CONSOLE: no conversion to ") + cs + " on this host";
        }
    }
    t.active = true;
    s_term = std::move(t);
    if (s_term.tty_in && tcgetattr(STDIN_FILENO, &s_saved_tio) == 0) {
        make_raw_mode();
        s_have_saved = 1;
        install_restorers();
    }
    pc::ConsoleDevice d;
    d.read_byte = console_in;
    d.input_ready = console_ready;
    d.write = console_out;
    d.clear = console_clear_screen;
    pc::set_console_device(std::move(d));
    return "";
}

void stop_terminal() {
    if (!s_term.active) return;
    restore_mode();
    if (s_term.lead >= 0) write_all("?", 1);
    if (s_term.out_cd != iconv_t(-1)) iconv_close(s_term.out_cd);
    s_term = Terminal{};
    pc::set_console_device({});
}

}  // namespace host
