/*
 * Swaps a named file in a folder for something that resists being replaced, and later swaps it
 * back. Placing and clearing share no memory: both must get the same folder, name and kind,
 * because what links them lives on disk, in paths made by adding a suffix to the folder's own.
 * While something else holds its name, the file waits under one such path; an empty marker under
 * another records that no regular file was there at first. The kinds that need the real file
 * change its flags or owner in place.
 */
#include "tests/support/obstacles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

fs::path outside(const fs::path& dir, const std::string& name) { return dir.string() + ".outside-" + name; }
// Beside the drive: the obstacle made a file that was not there.
fs::path made_mark(const fs::path& dir, const std::string& name) { return dir.string() + ".made-" + name; }

}  // namespace

const char* obstacle_name(Obstacle o) {
    switch (o) {
    case Obstacle::LinkOut: return "a link out of the drive";
    case Obstacle::LinkToDevNull: return "a link to /dev/null";
    case Obstacle::LinkLoop: return "a link loop";
    case Obstacle::Folder: return "a folder";
    case Obstacle::LinkToFolder: return "a link to a folder";
    case Obstacle::LinkToNothing: return "a link inside the drive to no file";
    case Obstacle::Pipe: return "a pipe";
    case Obstacle::Immutable: return "an immutable file";
    case Obstacle::OthersInSticky: return "another user's file in a sticky folder";
    }
    return "?";
}

bool set_file_flags(const fs::path& p, int flags) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a pipe; O_NOFOLLOW makes
    // it fail on a symbolic link, so a link's target keeps its flags.
    int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

bool place_obstacle(const fs::path& dir, const std::string& name, Obstacle o) {
    const fs::path p = dir / name;
    std::error_code ec;
    // symlink_status looks at the name itself, so a link already there counts as no regular file,
    // whatever it leads to.
    const bool had = fs::is_regular_file(fs::symlink_status(p));
    if (!had) write_file(made_mark(dir, name), "");
    // The file itself waits outside the drive while something else holds its name.
    const bool aside = o != Obstacle::Immutable && o != Obstacle::OthersInSticky;
    if (aside) {
        if (had) fs::rename(p, outside(dir, name));
        else write_file(outside(dir, name), ""), fs::remove(p, ec);
    } else if (!had) {
        write_file(p, "");
    }
    switch (o) {
    case Obstacle::LinkOut: return ::symlink(outside(dir, name).c_str(), p.c_str()) == 0;
    case Obstacle::LinkToDevNull: return ::symlink("/dev/null", p.c_str()) == 0;
    case Obstacle::LinkLoop:
        // For A, the links are A to A.LOOP and A.LOOP back to A, so resolving either fails with
        // ELOOP.
        return ::symlink((name + ".LOOP").c_str(), p.c_str()) == 0 &&
               ::symlink(name.c_str(), (dir / (name + ".LOOP")).c_str()) == 0;
    case Obstacle::Folder: return fs::create_directory(p);
    case Obstacle::LinkToFolder:
        fs::create_directory(dir / (name + ".DIR"));
        return ::symlink((name + ".DIR").c_str(), p.c_str()) == 0;
    case Obstacle::LinkToNothing:
        fs::create_directory(dir / (name + ".DIR"));
        // The folder is there but X in it is not: the link dangles, yet its target has a parent to
        // be created in.
        return ::symlink((name + ".DIR/X").c_str(), p.c_str()) == 0;
    case Obstacle::Pipe: return ::mkfifo(p.c_str(), 0666) == 0;
    case Obstacle::Immutable: return set_file_flags(p, FS_IMMUTABLE_FL);
    case Obstacle::OthersInSticky:
        if (::geteuid() != 0) return false;
        // In a sticky folder an entry can be renamed or removed only by its owner, the folder's
        // owner or a privileged process. Mode 0666 still lets others write the file's bytes.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != p && ::lchown(e.path().c_str(), NOBODY, NOBODY) != 0) return false;
        return ::chmod(dir.c_str(), 01777) == 0 && ::chown(p.c_str(), 0, 0) == 0 && ::chmod(p.c_str(), 0666) == 0;
    }
    return false;
}

void clear_obstacle(const fs::path& dir, const std::string& name, Obstacle o) {
    const fs::path p = dir / name;
    std::error_code ec;
    switch (o) {
    // An immutable file cannot be removed even by root, so the flag goes before the last step.
    case Obstacle::Immutable: set_file_flags(p, 0); break;
    case Obstacle::OthersInSticky:
        if (::lchown(p.c_str(), NOBODY, NOBODY) != 0) {}
        break;
    default:
        fs::remove_all(p, ec);
        fs::remove(dir / (name + ".LOOP"), ec);
        fs::remove_all(dir / (name + ".DIR"), ec);
        // The obstacle must be gone by now: a file cannot be renamed over a folder.
        fs::rename(outside(dir, name), p, ec);
        break;
    }
    // Removing the marker succeeds only if it existed, so a file that was there before stays.
    if (fs::remove(made_mark(dir, name), ec)) fs::remove(p, ec);
}

}  // namespace test_support
