#include "setup/transaction.h"

#include <algorithm>
#include <cstring>

#include "pc/dos.h"
#include "setup/files.h"

// How the step is made. First every target is looked at: one that cannot be
// replaced stops the step before anything is written. Then a journal in the
// current directory lists every target with the scratch file that will hold its
// new bytes and, for a target that is there, the one that keeps its old bytes
// ("prepared"); then each of those is written and committed to disk; then one
// byte of the journal turns it "committed"; then each scratch file takes its
// target's place (an atomic replacement); then the old copies and the journal go.
// Should a replacement fail, the journal turns "rolling back" and each target
// already replaced gets its old copy back. Whichever run finds a journal
// completes it: a prepared one means nothing was replaced yet, so its files are
// deleted; a committed one means every new file is complete, so each scratch
// file still there is put in place (or, should one of them not go, all is
// rolled back); a rolling-back one is rolled back. Either way the files end as
// one whole run, or none, would have left them. Scratch files are only ever
// created new, under names nothing holds, so no file setup did not make is ever
// overwritten or deleted, and none is read back but through the journal that
// names it.

namespace {

constexpr char JOURNAL[] = "zebsetup.$$$";
constexpr char MAGIC[] = "ZEBSETUP 2 ";
constexpr size_t PHASE_AT = sizeof MAGIC - 1;
constexpr char PREPARED = 'P';
constexpr char COMMITTED = 'C';
constexpr char ROLLING_BACK = 'R';
constexpr char END[] = "END ";
constexpr int MAX_SCRATCH = 99;
constexpr uint16_t PIECE = 0x4000;

// FNV-1a over the journal before its end line, the phase byte read as prepared
// (the phase changes in place; the rest never does).
uint32_t checksum(const std::string& text, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        h ^= uint8_t(i == PHASE_AT ? PREPARED : text[i]);
        h *= 16777619u;
    }
    return h;
}

std::string hex8(uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
    return s;
}

std::string journal_text(const std::vector<Replacement>& files) {
    std::string s = std::string(MAGIC) + PREPARED + "\r\n";
    for (const Replacement& f : files) s += f.scratch + "\t" + f.target + "\t" + f.undo + "\r\n";
    return s + END + hex8(checksum(s, s.size())) + "\r\n";
}

struct Journal {
    char phase = PREPARED;
    std::vector<Replacement> files;  // target, scratch and undo only
};

enum class Parsed : uint8_t { Valid, Torn, Foreign };

// Ours and whole; ours but cut short by a stop while it was written (it begins
// as a journal does, and nothing had been staged yet); or someone else's file.
// Zeros at its end are bytes that never reached the disk (a file system may keep
// the new length of a file whose data it lost): the journal was never synced.
Parsed parse_journal(const std::string& whole, Journal& j) {
    const std::string text = whole.substr(0, whole.find_last_not_of('\0') + 1);
    if (text.empty()) return Parsed::Torn;
    size_t head = std::min(text.size(), PHASE_AT);
    if (text.compare(0, head, MAGIC, head) != 0) return Parsed::Foreign;
    size_t end_line = text.rfind(END);
    size_t body_end = text.size() >= 2 ? text.size() - 2 : 0;
    if (text.size() < PHASE_AT + 3 || end_line == std::string::npos || end_line + 12 != body_end ||
        text.compare(body_end, 2, "\r\n") != 0 || text.substr(end_line + 4, 8) != hex8(checksum(text, end_line)))
        return Parsed::Torn;
    j.phase = text[PHASE_AT];
    if ((j.phase != PREPARED && j.phase != COMMITTED && j.phase != ROLLING_BACK) ||
        text.compare(PHASE_AT + 1, 2, "\r\n") != 0)
        return Parsed::Foreign;
    for (size_t at = PHASE_AT + 3; at < end_line;) {
        size_t eol = text.find("\r\n", at);
        size_t tab = text.find('\t', at);
        size_t tab2 = tab == std::string::npos ? tab : text.find('\t', tab + 1);
        if (eol == std::string::npos || eol > end_line || tab2 == std::string::npos || tab2 > eol || tab == at)
            return Parsed::Foreign;
        Replacement r;
        r.scratch = text.substr(at, tab - at);
        r.target = text.substr(tab + 1, tab2 - tab - 1);
        r.undo = text.substr(tab2 + 1, eol - tab2 - 1);
        j.files.push_back(r);
        at = eol + 2;
    }
    return Parsed::Valid;
}

enum class Written : uint8_t { Done, NotCreated, Failed };

// A new file holding exactly `bytes`, committed to disk. A name already taken
// is never opened (NotCreated); Failed leaves a file that is ours to delete.
Written write_new_file(const char* name, const std::string& bytes) {
    int16_t h = pc::dos_open(name, pc::DOS_O_RDWR | pc::DOS_O_CREAT | pc::DOS_O_EXCL | pc::DOS_O_BINARY,
                             pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
    if (h < 0) return Written::NotCreated;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        uint16_t n = uint16_t(bytes.size() - done < PIECE ? bytes.size() - done : PIECE);
        ok = pc::dos_write(h, bytes.data() + done, n) == int16_t(n);
        done += n;
    }
    if (ok) ok = pc::dos_commit(h) == 0;
    if (pc::dos_close(h) != 0) ok = false;
    return ok ? Written::Done : Written::Failed;
}

// One more try for each step: a drive that fails once should not leave the
// change for the next run.
bool remove_file(const char* name) {
    for (int i = 0; i < 2; ++i)
        if (pc::dos_unlink(name) == 0 || pc::dos_errno == pc::DOS_ENOENT) return true;
    return false;
}

bool put_in_place(const std::string& from, const std::string& target) {
    for (int i = 0; i < 2; ++i)
        if (pc::dos_replace(from.c_str(), target.c_str()) == 0) return true;
    return false;
}

enum class Marked : uint8_t { Done, NotWritten, Unsure };

// The journal's phase byte, then a commit: only a phase known to be on the disk
// lets the step go on. A byte that was written but not committed may or may not
// be there after a power cut (Unsure).
Marked mark(char phase) {
    int16_t h = pc::dos_open(JOURNAL, pc::DOS_O_RDWR | pc::DOS_O_BINARY);
    if (h < 0) return Marked::NotWritten;
    bool written = pc::dos_lseek(h, int32_t(PHASE_AT), pc::DOS_SEEK_SET) == int32_t(PHASE_AT) &&
                   pc::dos_write(h, &phase, 1) == 1;
    bool committed = written && pc::dos_commit(h) == 0;
    pc::dos_close(h);  // once committed the byte is on the disk, whatever the close says
    return committed ? Marked::Done : written ? Marked::Unsure : Marked::NotWritten;
}

// Deletes the files staged for a change that was never committed, then its
// journal; what cannot be deleted stays listed for the next run.
bool discard(const std::vector<Replacement>& files) {
    bool all = true;
    for (const Replacement& f : files) {
        if (!f.scratch.empty() && !remove_file(f.scratch.c_str())) all = false;
        if (!f.undo.empty() && !remove_file(f.undo.c_str())) all = false;
    }
    return all && remove_file(JOURNAL);
}

// Gives every target replaced so far its old bytes back, the last first, once
// the journal says so on the disk. A target whose scratch file is still there
// was never replaced; one whose old copy is gone has it back already (or had no
// file, and loses the one put there). Each step may be made twice: the next run
// repeats what a stopped one may have done.
bool roll_back(const std::vector<Replacement>& files, Stop& stop) {
    if (mark(ROLLING_BACK) != Marked::Done) return false;
    for (size_t i = files.size(); i-- > 0;) {
        const Replacement& f = files[i];
        bool restored = true;
        if (file_exists(f.scratch.c_str())) {
            restored = remove_file(f.scratch.c_str());
        } else if (f.undo.empty()) {
            restored = remove_file(f.target.c_str());
        } else if (file_exists(f.undo.c_str()) && !put_in_place(f.undo, f.target)) {
            restored = false;
            stop.blocker = known_blocker(pc::dos_replace_blocker(f.target.c_str()));
        }
        if (!restored) {
            stop.target = f.target;
            return false;
        }
    }
    return discard(files);
}

// Puts each staged file in place, in order, then deletes the old copies and the
// journal. A target that will not take its new file has the others rolled back:
// `stop` says which and why. A journal left behind lists only files already in
// place and old copies: harmless, and the next run removes them.
enum class Forward : uint8_t { Done, RolledBack, Stuck };
Forward roll_forward(const std::vector<Replacement>& files, Stop& stop) {
    for (size_t i = 0; i < files.size(); ++i) {
        const Replacement& f = files[i];
        if (!file_exists(f.scratch.c_str()) || put_in_place(f.scratch, f.target)) continue;
        int16_t blocker = known_blocker(pc::dos_replace_blocker(f.target.c_str()));
        bool undone = roll_back(files, stop);
        if (!undone && !stop.target.empty()) return Forward::Stuck;  // says which file keeps it from going back
        stop.target = f.target;
        stop.blocker = blocker;
        stop.failure = f.failure;
        return undone ? Forward::RolledBack : Forward::Stuck;
    }
    bool all = true;
    for (const Replacement& f : files)
        if (!f.undo.empty() && !remove_file(f.undo.c_str())) all = false;
    if (all) remove_file(JOURNAL);  // else it still lists the old copies for the next run to delete
    return Forward::Done;
}

std::string folder_of(const std::string& name) {
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// A scratch name that nothing holds, numbered after `n`, in the target's folder.
bool choose_scratch_name(const std::string& target, int& n, std::string& name) {
    for (;; ++n) {
        if (n > MAX_SCRATCH) return false;
        name = folder_of(target) + "ZEBTMP" + std::to_string(n) + ".$$$";
        if (!file_exists(name.c_str())) return true;
    }
}

// Replacing a name that reaches another target (a link inside the drive) would
// replace that one too, and one that reaches the journal would replace or delete
// the journal: an optional target is left out, else the step stops, naming both.
bool check_distinct(std::vector<Replacement>& files, Stop& stop) {
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = 0; j <= i; ++j) {
            const std::string other = j == i ? std::string(JOURNAL) : files[j].target;
            int16_t same = pc::dos_same_file(files[i].target.c_str(), other.c_str());
            if (same == 0) continue;
            size_t optional = files[i].optional ? i : j < i && files[j].optional ? j : files.size();
            if (same > 0 && optional < files.size()) {
                files.erase(files.begin() + long(optional));
                return check_distinct(files, stop);
            }
            stop.target = files[i].target;
            stop.failure = files[i].failure;
            if (same > 0) stop.same_as = other;
            return false;
        }
    }
    return true;
}

// Each target looked at before anything is written: one that cannot be replaced
// stops the step (an optional one is left out), and one that is there is read
// whole, to be kept until its new file is in place. Then the names of the files
// to stage.
bool check_targets(std::vector<Replacement>& files, std::vector<std::string>& old, Stop& stop) {
    std::vector<bool> there;
    for (size_t i = 0; i < files.size();) {
        Replacement& f = files[i];
        int16_t blocker = pc::dos_replace_blocker(f.target.c_str());
        std::string bytes;
        bool exists = false;
        bool ok = blocker == pc::DOS_REPLACEABLE && read_whole_file(f.target.c_str(), bytes, exists);
        bool refused = blocker > 0 || (blocker == 0 && !ok && pc::dos_errno == pc::DOS_EACCES);
        if (!ok && f.optional && refused) {
            files.erase(files.begin() + long(i));
            continue;
        }
        if (!ok) {
            stop.target = f.target;
            stop.blocker = known_blocker(blocker);
            stop.failure = f.failure;
            return false;
        }
        old.push_back(bytes);
        there.push_back(exists);
        ++i;
    }
    int n = 1;
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& f = files[i];
        f.undo.clear();
        if (!choose_scratch_name(f.target, n, f.scratch) || (there[i] && !choose_scratch_name(f.target, ++n, f.undo)))
            return false;
        ++n;
    }
    return true;
}

}  // namespace

bool read_whole_file(const char* name, std::string& out, bool& exists) {
    out.clear();
    exists = false;
    int16_t h = pc::dos_open(name, pc::DOS_O_RDONLY | pc::DOS_O_BINARY);
    if (h < 0) return pc::dos_errno == pc::DOS_ENOENT;
    exists = true;
    char buf[PIECE];
    int16_t got;
    while ((got = pc::dos_read(h, buf, PIECE)) > 0) out.append(buf, size_t(got));
    pc::dos_close(h);
    return got == 0;
}

int16_t recover_replacements(Stop& stop) {
    // Only a file can be the journal: a folder, a device or a link that leads
    // nowhere under its name is someone else's.
    int16_t blocker = pc::dos_replace_blocker(JOURNAL);
    if (holds_no_file(blocker)) return TX_FOREIGN;
    if (blocker < 0) return TX_UNFINISHED;
    std::string text;
    bool exists = false;
    if (!read_whole_file(JOURNAL, text, exists)) return TX_UNFINISHED;
    if (!exists) return TX_DONE;
    Journal j;
    switch (parse_journal(text, j)) {
    case Parsed::Foreign: return TX_FOREIGN;
    case Parsed::Torn: return remove_file(JOURNAL) ? TX_DONE : TX_UNFINISHED;
    case Parsed::Valid: break;
    }
    // What was undone is as if that run had never been: this one asks again.
    if (j.phase == PREPARED) return discard(j.files) ? TX_DONE : TX_UNFINISHED;
    // A link made since between two of its names, or to the journal, would carry
    // one file's bytes over another's: nothing is touched until it is gone.
    if (!check_distinct(j.files, stop)) return TX_UNFINISHED;
    if (j.phase == ROLLING_BACK) return roll_back(j.files, stop) ? TX_DONE : TX_UNFINISHED;
    Forward f = roll_forward(j.files, stop);
    if (f == Forward::Stuck) return TX_UNFINISHED;
    stop = Stop{};
    return TX_DONE;
}

int16_t commit_replacements(std::vector<Replacement>& files, Stop& stop) {
    stop = Stop{};
    std::vector<std::string> old;
    if (!check_distinct(files, stop) || !check_targets(files, old, stop) || file_exists(JOURNAL)) return TX_NOT_SAVED;
    switch (write_new_file(JOURNAL, journal_text(files))) {
    case Written::Done: break;
    case Written::NotCreated: return TX_NOT_SAVED;
    case Written::Failed: remove_file(JOURNAL); return TX_NOT_SAVED;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& f = files[i];
        Written w = write_new_file(f.scratch.c_str(), f.contents);
        Written u = w == Written::Done && !f.undo.empty() ? write_new_file(f.undo.c_str(), old[i]) : Written::Done;
        if (w == Written::Done && u == Written::Done) continue;
        // A name someone took in the meantime is not ours to delete; the files
        // after these were not made yet.
        if (w == Written::NotCreated) f.scratch.clear();
        if (w != Written::Done || u == Written::NotCreated) f.undo.clear();
        for (size_t k = i + 1; k < files.size(); ++k) files[k].scratch.clear(), files[k].undo.clear();
        stop.target = f.target;
        stop.failure = f.failure;
        discard(files);
        return TX_NOT_SAVED;
    }
    switch (mark(COMMITTED)) {
    case Marked::Done: break;
    case Marked::NotWritten: discard(files); return TX_NOT_SAVED;
    case Marked::Unsure: return roll_back(files, stop) ? TX_NOT_SAVED : TX_UNFINISHED;
    }
    switch (roll_forward(files, stop)) {
    case Forward::Done: return TX_DONE;
    case Forward::RolledBack: return TX_NOT_SAVED;
    case Forward::Stuck: break;
    }
    return TX_UNFINISHED;
}
