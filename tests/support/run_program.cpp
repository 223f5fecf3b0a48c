/*
 * Runs a program as a child process with its standard streams on pipes, collects its output and
 * exit code, and reads PNG pictures back as palette indexes. The run for a single binary wraps it
 * in a list for the other run, which does the forking and polling. read_png fills a Picture, and
 * colour then looks up single pixels in it.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {

std::filesystem::path fresh_folder(const std::string& name) { return test_support::fresh_folder("e2e", name); }

RunResult run(const std::string& binary, const std::map<std::string, std::string>& env,
              const std::filesystem::path& cwd, const std::string& input) {
    return run(std::vector<std::string>{binary}, env, cwd, input);
}

RunResult run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::filesystem::path& cwd, const std::string& input) {
    if (args.empty()) return {};
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    // The test's own settings first; what the test asks for wins.
    std::map<std::string, std::string> all;
    for (const char* keep : {"PATH", "HOME", "LANG", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) all[keep] = v;
    for (const auto& [k, v] : env) all[k] = v;
    // envp and argv point into these strings, so each list of strings must be complete before its
    // pointers are taken and must stay alive until execve.
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : all) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = args;
    std::vector<char*> argv;
    for (std::string& a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // crash tests leave no core files behind
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Without this the child would hold its own input open and never read an end of file.
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // 126 means the folder could not be entered, 127 that the binary did not start. _exit
        // skips the exit handlers and static destructors copied from the test process.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        // execve does not search PATH, and a relative argv[0] is looked up from cwd, since chdir
        // came first.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in_pipe[0]);
    // Writing to a program that has already ended then fails with an error instead of killing the
    // test process. The setting stays in force after run returns.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
        // the program may have ended before reading; its output says why
    }
    close(in_pipe[1]);
    // As long as the parent kept these write ends, its reads would never see the end of the
    // output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int open_fds = 2;
    while (open_fds > 0) {
        // Worked out anew each round, so a program that prints steadily still meets the same 60 s
        // limit.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            r.err += "\n[killed: ran longer than 60 s]";
            break;
        }
        if (poll(fds, 2, left) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // poll skips an entry whose fd is -1. POLLHUP counts as readable so that the rest is
            // drained and the final read of 0 bytes closes the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            }
        }
    }
    // After a timeout one or both streams are still open here.
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by SIGKILL (9), as at the timeout, gives 137.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

int Picture::colour(int x, int y) const {
    static const uint8_t palette[16][3] = {{0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                           {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                           {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                           {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    // Rows follow each other without padding, three bytes a pixel: at width 640, pixel (2, 1)
    // starts at (640 + 2) * 3 = 1926.
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    // Each channel may be off by 2: (171, 84, 0) is still colour 6, while (170, 90, 0) matches no
    // entry and gives -1.
    for (int c = 0; c < 16; ++c)
        if (std::abs(p[0] - palette[c][0]) <= 2 && std::abs(p[1] - palette[c][1]) <= 2 && std::abs(p[2] - palette[c][2]) <= 2)
            return c;
    return -1;
}

bool read_png(const std::filesystem::path& path, Picture& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // libpng converts the file's pixels to this format. It must be set before PNG_IMAGE_SIZE,
    // which depends on it.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace e2e
