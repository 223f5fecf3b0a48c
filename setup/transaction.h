// The files setup changes together (ZEB.ENV, C:\AUTOEXEC.BAT and its backup)
// change as one step: whatever point a run is stopped at (a kill, a power cut,
// a drive that fails), the next run first finishes or undoes it, so no file is
// ever half written, lost, or changed without the others.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Replacement {
    std::string target;    // DOS name of the file to replace (need not exist)
    std::string contents;  // its new bytes, exactly
    bool optional = false;  // left out, rather than failing the whole, when the file is read-only
    const char* failure = nullptr;  // what the screen says when it cannot be written
    std::string scratch;   // where the new bytes wait (chosen by commit_replacements)
};

inline constexpr int16_t TX_DONE = 0;
inline constexpr int16_t TX_NOT_SAVED = -1;   // nothing was changed
inline constexpr int16_t TX_UNFINISHED = -2;  // stopped half way; the next run completes it
inline constexpr int16_t TX_FOREIGN = -3;     // a file not made by setup holds the journal's name

// Finishes or undoes what a stopped run left: TX_DONE (also when there was
// nothing), TX_UNFINISHED when the drive did not let it, TX_FOREIGN.
int16_t recover_replacements();

// Replaces every target with its contents, in order. TX_DONE; TX_NOT_SAVED with
// `failed` the index of the file that could not be staged (-1 for the journal);
// TX_UNFINISHED.
int16_t commit_replacements(std::vector<Replacement>& files, int& failed);

// The whole of a file, in binary. false when it is there but cannot be read;
// a missing file gives true with `exists` false.
bool read_whole_file(const char* name, std::string& out, bool& exists);
