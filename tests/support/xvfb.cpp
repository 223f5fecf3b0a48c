/*
 * Gives tests an X server of their own and the means to run programs against it. The constructor
 * starts the server and learns its display number through a pipe; the destructor stops it.
 * Programs are started with spawn, and each pid should then go to one of the two timed waits,
 * once, because a reaped pid is no longer the caller's. The functions that close a window or read
 * the screen open their own connection from the display string and close it before returning.
 */
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/shell.h"

namespace test_support {

bool have_tool(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

Xvfb::Xvfb(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // The write end stays open across exec, and its number goes on the command line. With
        // -displayfd the server picks a free display itself, so parallel runs do not collide.
        std::string fd = std::to_string(fds[1]);
        // -noreset: what a test sets up (a keyboard layout) stays when its tool disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Now only the server side holds the write end: if it fails to start, the read returns 0 and
    // the loop ends without the full timeout.
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may come in pieces, and only the newline shows that it is whole. The ten seconds
    // start afresh for each piece.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    // "99" and a newline become ":99"; without a whole line no display is set here.
    if (size_t nl = number.find('\n'); nl != std::string::npos && nl > 0) display_ = ":" + number.substr(0, nl);
}

Xvfb::~Xvfb() {
    // With 0 or -1, kill would reach a whole set of other processes instead of one server.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Takes the first number from 4711 up that has neither a socket nor a lock file: if 4711 has
// either, 4712 is tried next.
std::string dead_display() {
    for (int n = 4711;; ++n) {
        struct stat st{};
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
    }
}

// Returns without knowing whether the program could start; that shows in the exit code, 127 for a
// failed exec and 126 for a standard error file that could not be set up. A failed fork gives -1.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
            const std::string& stderr_file) {
    pid_t pid = fork();
    if (pid == 0) {
        // putenv keeps the pointer instead of copying, which works because the strings live until
        // exec replaces the child.
        for (const std::string& e : env_extra) putenv(const_cast<char*>(e.c_str()));
        if (!stderr_file.empty()) {
            int fd = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

namespace {

// Reaps the child into `status`; false, after killing it, once `seconds` passed.
bool reap(pid_t pid, int seconds, int& status) {
    // Ten checks a second, so 5 seconds make 50 tries; with 0 seconds the child is killed
    // unchecked.
    for (int i = 0; i < seconds * 10; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace

int wait_for(pid_t pid, int seconds) {
    int status;
    // -2 means the time ran out and the child was killed, -1 that a signal ended it; other values
    // are its own exit code.
    if (!reap(pid, seconds, status)) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tells the outcome in words and names the signal, such as "signal 11 (core dumped)", where
// wait_for gives just -1.
std::string wait_status(pid_t pid, int seconds) {
    int status;
    if (!reap(pid, seconds, status)) return "still running";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WTERMSIG(status)) + (WCOREDUMP(status) ? " (core dumped)" : "");
}

bool ask_to_close(const std::string& display, const std::string& name) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    // The window as xdotool finds it, by name among the mapped ones.
    std::string cmd = "DISPLAY=" + display + " xdotool search --onlyvisible --name '" + name + "' 2>/dev/null";
    // Parsing stops at the first newline, so the first of several matches is used. No match leaves
    // empty output and gives 0, which is no window.
    const unsigned long window = std::strtoul(output_of(cmd).c_str(), nullptr, 10);
    if (window) {
        // This is the message a window manager sends for its close button: the program is asked
        // and may run its own shutdown. The result tells that a window was found and asked, not
        // that it closed.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, window, False, NoEventMask, &ev);
        XFlush(d);
    }
    XCloseDisplay(d);
    return window != 0;
}

bool grab_screen(const std::string& display, int& width, int& height, std::vector<uint8_t>& rgb) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Window root = DefaultRootWindow(d);
    width = DisplayWidth(d, DefaultScreen(d));
    height = DisplayHeight(d, DefaultScreen(d));
    XImage* image = XGetImage(d, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image) {
        rgb.resize(size_t(width) * size_t(height) * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                // Rows are packed without padding: on a screen 100 wide, pixel (2, 1) starts at
                // byte (100 + 2) * 3 = 306.
                uint8_t* out = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                // The shift is the mask's count of trailing zeros: with red mask 0xff0000, pixel
                // 0x123456 gives 0x120000 >> 16 = 0x12. The server's channel order thus does not
                // matter.
                out[0] = uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
                out[1] = uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
                out[2] = uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return image != nullptr;
}

}  // namespace test_support
