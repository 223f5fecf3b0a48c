// Things that keep a file from being replaced, put in place of a file of a
// drive folder and taken away again: links that lead out of the drive or
// nowhere, a link inside it to no file, folders, the host's immutable flag, another user's file in a sticky
// folder.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace test_support {

enum class Obstacle {
    LinkOut,
    LinkToDevNull,
    LinkLoop,
    Folder,
    LinkToFolder,
    LinkToNothing,
    Pipe,
    Immutable,
    OthersInSticky
};

const char* obstacle_name(Obstacle o);

// The user other files belong to in the OthersInSticky case, and programs run as.
constexpr uid_t NOBODY = 65534;

// Puts `o` in place of `name` in `dir`. Where it can, what the name reads stays
// the same: a link out leads to a copy of the file outside the drive, an
// immutable or another user's file keeps its bytes. OthersInSticky makes `dir`
// sticky and open to all, the file root's, and everything else in `dir` NOBODY's.
// false where the host cannot make it (a file system without the immutable
// flag, a test not run as root).
bool place_obstacle(const std::filesystem::path& dir, const std::string& name, Obstacle o);
// Takes it away: the file is back as it read (or gone where it had no bytes).
void clear_obstacle(const std::filesystem::path& dir, const std::string& name, Obstacle o);

// Sets the host's file flags (FS_IOC_SETFLAGS); false where refused.
bool set_file_flags(const std::filesystem::path& p, int flags);

}  // namespace test_support
