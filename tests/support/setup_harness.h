// Runs the real setup binary on a drive folder of its own: with keys from a
// pipe, or on a pseudo-terminal that a test types into.
#pragma once
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

namespace setup_test {

using Env = std::map<std::string, std::string>;

struct Result {
    int exit_code = -1;  // 128 + signal when killed by one
    std::string out;     // everything the program wrote
    std::string err;     // its standard error, where a pipe keeps it apart
};

// A fresh, empty folder for one test, under setup/.
std::filesystem::path fresh_folder(const std::string& name);
using test_support::read_file;
using test_support::write_file;
bool has_file(const std::filesystem::path& p);

// The environment of a run with drive C on `c` (and LANG=C.UTF-8), plus `more`.
Env drive_env(const std::filesystem::path& c, const Env& more = {});

// Standard input and output are pipes; all keys are there from the start.
Result run_piped(const Env& env, const std::string& keys);

// setup on a pseudo-terminal.
struct PtyRun {
    pid_t pid = -1;     // setup's
    pid_t waited = -1;  // the test's own child: setup, or the shell it runs under
    int master = -1;
    std::string out;

    // `as_job`: setup runs under a stand-in shell, as a job of its own in the
    // terminal's foreground. Only then do stop signals really stop it: the
    // session leader's process group is orphaned, and an orphaned group ignores
    // them.
    explicit PtyRun(const Env& env, bool as_job = false);
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Waits until `text` has appeared in the output (after what earlier waits
    // found) and the program then waits for a key: the terminal is in raw mode.
    // The output is the only reliable clock: the raw mode of an earlier wait may
    // still be seen before the program has taken the last key. false if the run
    // ended first.
    bool wait_for(const std::string& text);
    void send(const std::string& bytes);
    // Reads to the end of the run.
    Result finish();
    // Line discipline flags of the terminal as the program left it.
    bool terminal_cooked() const;
    // Waits until setup is stopped by a signal; false if the run ended first.
    bool wait_stopped();
    bool pump(int timeout_ms);  // reads what is there; false at the end
    bool ended = false;
    size_t seen = 0;  // end of what wait_for found
    int status = 0;
};

// Text in character set `from` as `to` (iconv's names); throws where it has no such form.
std::string recode(const std::string& text, const char* from, const char* to);
// UTF-8 text as GB2312 bytes (for the expected screens).
std::string gb(const std::string& utf8);

}  // namespace setup_test
