#include "tests/support/setup_harness.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace setup_test {

namespace {

// A run that hangs is a failure, not a stuck test suite.
constexpr int HANG_GUARD_MS = 20000;

std::vector<std::string> env_strings(const Env& env) {
    std::vector<std::string> v;
    for (const auto& [k, val] : env) v.push_back(k + "=" + val);
    return v;
}

// Replaces the calling child process. The program sees exactly env, with nothing inherited from
// the test's own environment; exit code 127 means it could not be started.
[[noreturn]] void exec_setup(const Env& env) {
    struct rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the crash tests leave no core files behind
    // envp points into these strings, so they must stay alive and unmoved until execve.
    std::vector<std::string> strings = env_strings(env);
    std::vector<char*> envp;
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ZEB_SETUP_BIN), nullptr};
    execve(ZEB_SETUP_BIN, argv, envp.data());
    _exit(127);
}

// Death by a signal gives 128 plus its number, so SIGKILL, 9, reads as 137.
int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// What an interactive shell does for a job in the foreground: a process group
// of its own that owns the terminal, with the shell, in the same session, as
// its parent. The shell reports the job's pid and ends with its status.
[[noreturn]] void exec_setup_as_job(const Env& env, int report_fd) {
    pid_t job = fork();
    if (job < 0) _exit(127);
    if (job == 0) {
        signal(SIGTTOU, SIG_IGN);  // taking the terminal while still in the background
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        // An ignored signal stays ignored across execve, so the default has to be back before
        // setup starts.
        signal(SIGTTOU, SIG_DFL);
        exec_setup(env);
    }
    setpgid(job, job);  // either side may come first
    // Only this process knows the job's pid; the constructor blocks on the other end of the pipe
    // until it arrives.
    if (write(report_fd, &job, sizeof job) != ssize_t(sizeof job)) _exit(127);
    close(report_fd);
    int st = 0;
    while (waitpid(job, &st, 0) < 0)
        if (errno != EINTR) _exit(127);
    // A job killed by signal 9 makes the shell exit with 137, which decodes to 137 again, so
    // results read the same with or without the shell.
    _exit(decode_status(st));
}

}  // namespace

std::filesystem::path fresh_folder(const std::string& name) { return test_support::fresh_folder("setup", name); }

bool has_file(const std::filesystem::path& p) { return std::filesystem::exists(p); }

Env drive_env(const std::filesystem::path& c, const Env& more) {
    Env env = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"ZEBPC_DRIVES", "C=" + c.string()}};
    // Assignment lets an entry of `more` replace a default of the same name.
    for (const auto& kv : more) env[kv.first] = kv.second;
    return env;
}

Result run_piped(const Env& env, const std::string& keys) {
    e2e::RunResult r = e2e::run(ZEB_SETUP_BIN, env, std::filesystem::current_path(), keys);
    return Result{r.exit_code, r.out, r.err};
}

PtyRun::PtyRun(const Env& env, bool as_job) {
    struct winsize ws{};
    ws.ws_row = 40;
    ws.ws_col = 100;
    int report[2] = {-1, -1};
    // Close-on-exec keeps the report pipe out of setup itself.
    if (as_job && pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The child's three standard streams are all the terminal, so standard error arrives mixed
    // into `out`.
    waited = forkpty(&master, nullptr, nullptr, &ws);
    if (waited < 0) throw std::runtime_error("forkpty");
    if (waited == 0) {
        if (as_job) exec_setup_as_job(env, report[1]);
        exec_setup(env);
    }
    pid = waited;
    if (as_job) {
        // With this copy left open, the read below would never see end of file if the child died
        // before reporting.
        close(report[1]);
        ssize_t n = read(report[0], &pid, sizeof pid);
        close(report[0]);
        if (n != ssize_t(sizeof pid)) throw std::runtime_error("no job started");
    }
    // Non-blocking reads let pump empty the buffer and return while the program is still running.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

PtyRun::~PtyRun() {
    if (!ended && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(waited, nullptr, 0);
    }
    if (master >= 0) close(master);
}

// One step: waits up to timeout_ms, then appends at most 4096 bytes or checks whether the child
// has ended. True means only that the run may go on, not that something was read.
bool PtyRun::pump(int timeout_ms) {
    if (ended) return false;
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, timeout_ms) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, size_t(n));
            return true;
        }
        if (n < 0 && errno == EAGAIN) return true;
        // EIO: the program closed its terminal, it has ended
        waitpid(waited, &status, 0);
        ended = true;
        return false;
    }
    // Nothing came within the timeout, so the child is asked without blocking. A successful call
    // reaps it, and its last output must be fetched now, as later calls return at once.
    int st = 0;
    if (waitpid(waited, &st, WNOHANG) == waited) {
        status = st;
        while (true) {  // what is still buffered
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        ended = true;
        return false;
    }
    return true;
}

bool PtyRun::wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_GUARD_MS);
    size_t at = std::string::npos;
    while (std::chrono::steady_clock::now() < deadline) {
        // The match is kept across rounds, since the text may appear before the terminal goes raw.
        if (at == std::string::npos) at = out.find(text, seen);
        if (at != std::string::npos) {
            struct termios t{};
            if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON)) {
                // The next search starts behind this match, so the same text has to be written
                // again to be found again.
                seen = at + text.size();
                return true;
            }
        }
        if (!pump(5)) return false;
    }
    return false;
}

bool PtyRun::wait_stopped() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_GUARD_MS);
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream f(stat);
        std::string line;
        std::getline(f, line);
        // The name may itself hold parentheses, hence the last one: in "42 (a) b) T 1" the state
        // is T.
        size_t paren = line.rfind(')');  // the state follows the program's name
        if (paren != std::string::npos && line.compare(paren, 3, ") T") == 0) return true;
        // Reading on also keeps a full terminal buffer from blocking the program before it can
        // stop.
        if (!pump(5)) return false;
    }
    return false;
}

void PtyRun::send(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) != ssize_t(bytes.size())) throw std::runtime_error("write to pty");
}

Result PtyRun::finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_GUARD_MS);
    while (!ended && std::chrono::steady_clock::now() < deadline) pump(20);
    Result r;
    // A run past the guard time is killed, and the mark in the output tells it from a program that
    // died by itself.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(waited, &status, 0);
        ended = true;
        out += "[hung]";
    }
    r.exit_code = decode_status(status);
    r.out = out;
    return r;
}

bool PtyRun::terminal_cooked() const {
    struct termios t{};
    if (tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_iflag & ICRNL);
}

std::string recode(const std::string& text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    // iconv does not grow its output and fails when it is full, so the room is set generously
    // beforehand.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t il = text.size();
    char* o = out.data();
    size_t ol = out.size();
    size_t r = iconv(cd, &in, &il, &o, &ol);
    // A call without input writes what is still pending and returns a stateful character set to
    // its initial state.
    if (r != size_t(-1)) r = iconv(cd, nullptr, nullptr, &o, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) throw std::runtime_error(std::string("text that is not ") + from + " or has no " + to + " form");
    // ol is the room left over: 6 bytes of UTF-8 get a buffer of 40, and if 36 remain, 4 bytes are
    // kept.
    out.resize(out.size() - ol);
    return out;
}

std::string gb(const std::string& utf8) { return recode(utf8, "UTF-8", "GB2312"); }

}  // namespace setup_test
