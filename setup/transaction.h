// The files setup changes together (ZEB.ENV, C:\AUTOEXEC.BAT and its backup)
// change as one step: whatever point a run is stopped at (a kill, a power cut,
// a drive that fails, a file that will not be replaced), that run or the next
// finishes or undoes it, so no file is ever half written, lost, or changed
// without the others.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Replacement {
    std::string target;    // DOS name of the file to replace (need not exist), as the screen names it
    std::string contents;  // its new bytes, exactly
    bool optional = false;  // left out, rather than failing the whole, when it cannot be replaced
    const char* failure = nullptr;  // what the screen says when it cannot be written
    std::string scratch;   // where the new bytes wait (chosen by commit_replacements)
    std::string undo;      // where the old bytes wait; empty when there was no file
};

inline constexpr int16_t TX_DONE = 0;
inline constexpr int16_t TX_NOT_SAVED = -1;   // nothing was changed
inline constexpr int16_t TX_UNFINISHED = -2;  // stopped half way; the next run completes it
inline constexpr int16_t TX_FOREIGN = -3;     // a file not made by setup holds the journal's name

// Why a change stopped: the file it could not replace and what stands in its way
// (a DOS_BLOCKED_* of dos_replace_blocker, 0 when the drive failed).
struct Stop {
    std::string target;
    int16_t blocker = 0;
    const char* failure = nullptr;  // the Replacement's own text; none for the journal
};

// Finishes or undoes what a stopped run left: TX_DONE (also when there was
// nothing, and when it was undone), TX_UNFINISHED when the drive or a file did
// not let it (`stop` says which), TX_FOREIGN.
int16_t recover_replacements(Stop& stop);

// Replaces every target with its contents, in order. A target that cannot be
// replaced is found before anything is written where it can be; one that fails
// later has the others put back. TX_DONE; TX_NOT_SAVED (nothing changed: `stop`
// says why); TX_UNFINISHED.
int16_t commit_replacements(std::vector<Replacement>& files, Stop& stop);

// The whole of a file, in binary. false when it is there but cannot be read;
// a missing file gives true with `exists` false.
bool read_whole_file(const char* name, std::string& out, bool& exists);
