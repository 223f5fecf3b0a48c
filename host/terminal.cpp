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

#include "host/encoding.h"
#include "host/terminal_text.h"
#include "pc/console.h"

namespace host {

namespace {

struct Terminal {
    bool active = false;
    bool tty_in = false;
    bool tty_out = false;
    bool raw_gb2312 = true;  // output bytes unchanged
    iconv_t out_cd = iconv_t(-1);  // UTF-8 to a locale's charset other than UTF-8
    TerminalText text;
    TerminalInput input{false};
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

// The line the cursor is on, as written since its start: shown again when the
// program is continued after the shell had the terminal. Read by the signal
// handler, so a fixed buffer whose length is set after its bytes.
char s_line[1024];
volatile sig_atomic_t s_line_len = 0;  // -1: too long to show again

void note_line(const char* p, size_t n) {
    for (size_t i = n; i-- > 0;)
        if (p[i] == '\n') {
            s_line_len = 0;
            p += i + 1;
            n -= i + 1;
            break;
        }
    const sig_atomic_t len = s_line_len;
    if (len < 0 || size_t(len) + n > sizeof s_line) {
        s_line_len = -1;
        return;
    }
    std::memcpy(s_line + len, p, n);
    s_line_len = sig_atomic_t(size_t(len) + n);
}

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

// ---- output ----------------------------------------------------------------

// A run of UTF-8 text in a locale's charset other than UTF-8. A character the
// set lacks takes its two columns as "??".
void add_run(std::string& out, const std::string& run) {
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
        if (s_term.tty_out) note_line(reinterpret_cast<const char*>(bytes), n);
        write_all(reinterpret_cast<const char*>(bytes), n);
        return;
    }
    std::string out = s_term.text.convert(bytes, n);
    if (s_term.tty_out) note_line(out.data(), out.size());
    write_all(out.data(), out.size());
}

void console_clear_screen() {
    if (!s_term.tty_out) return;
    s_line_len = 0;
    write_all("\x1b[H\x1b[2J", 7);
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

// After a stop the shell may have set the terminal its own way and written its
// lines below the one the program waits on: that line is shown again. A
// terminal still in raw mode was not the shell's (a stray SIGCONT).
void resume_raw() {
    if (!(s_want_raw && s_have_saved && in_foreground())) return;
    struct termios now = {};
    const bool shell_had_it = tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & (ICANON | ECHO));
    set_raw_mode();
    // Over the line where the cursor is: a shell that wrote nothing leaves it
    // as it was, one that did leaves the cursor on a line of its own.
    if (shell_had_it && s_line_len > 0) {
        write_all("\r\x1b[K", 4);
        write_all(s_line, size_t(s_line_len));
    }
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

int read_from_terminal() {
    enter_raw();
    while (!s_term.input.has_byte()) {
        int b = read_one(s_term.input.midway() ? ESC_WAIT_MS : -1);
        if (b < 0) {  // a pause, or the end of the input
            s_term.input.pause();
            if (b == -1) break;
            continue;
        }
        s_term.input.feed(uint8_t(b));
    }
    restore_mode();
    return s_term.input.has_byte() ? s_term.input.take() : pc::CONSOLE_END;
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
    if (s_term.input.has_byte()) return s_term.input.take();
    return s_term.tty_in ? read_from_terminal() : read_from_pipe();
}

bool console_ready() {
    if (s_term.input.has_byte()) return true;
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
        if (is_utf8_name(cs)) {
            t.input = TerminalInput(true);
        } else {
            t.out_cd = iconv_open(cs, "UTF-8");
            if (t.out_cd == iconv_t(-1)) return std::string("ZEBPC_CONSOLE: no conversion to ") + cs + " on this host";
            t.text = TerminalText(add_run);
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
    std::string held = s_term.text.finish();
    write_all(held.data(), held.size());
    if (s_term.out_cd != iconv_t(-1)) iconv_close(s_term.out_cd);
    s_term = Terminal{};
    pc::set_console_device({});
}

}  // namespace host
