#include "setup/transaction.h"

#include <cstring>

#include "pc/dos.h"
#include "setup/files.h"

// How the step is made. Before anything is replaced, a journal in the current
// directory lists every target with the scratch file that will hold its new
// bytes ("prepared"); then each scratch file is written and committed to disk;
// then one byte of the journal turns it "committed"; then each scratch file
// takes its target's place (an atomic replacement); then the journal goes.
// The next run reads a journal it finds: a prepared one means nothing was
// replaced yet, so its scratch files are deleted; a committed one means every
// new file is complete, so each scratch file still there is put in place.
// Either way the files end as one whole run, or none, would have left them.
// Scratch files are only ever created new, under names nothing holds, so no
// file setup did not make is ever overwritten or deleted, and none is read
// back but through the journal that names it.

namespace {

constexpr char JOURNAL[] = "zebsetup.$$$";
constexpr char MAGIC[] = "ZEBSETUP 1 ";
constexpr size_t PHASE_AT = sizeof MAGIC - 1;
constexpr char PREPARED = 'P';
constexpr char COMMITTED = 'C';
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
    for (const Replacement& f : files) s += f.scratch + "\t" + f.target + "\r\n";
    return s + END + hex8(checksum(s, s.size())) + "\r\n";
}

struct Journal {
    char phase = PREPARED;
    std::vector<Replacement> files;  // target and scratch only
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
    if ((j.phase != PREPARED && j.phase != COMMITTED) || text.compare(PHASE_AT + 1, 2, "\r\n") != 0)
        return Parsed::Foreign;
    for (size_t at = PHASE_AT + 3; at < end_line;) {
        size_t eol = text.find("\r\n", at);
        size_t tab = text.find('\t', at);
        if (eol == std::string::npos || eol > end_line || tab == std::string::npos || tab > eol) return Parsed::Foreign;
        Replacement r;
        r.scratch = text.substr(at, tab - at);
        r.target = text.substr(tab + 1, eol - tab - 1);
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

bool put_in_place(const Replacement& f) {
    for (int i = 0; i < 2; ++i)
        if (pc::dos_replace(f.scratch.c_str(), f.target.c_str()) == 0) return true;
    return false;
}

// The journal turns committed. false only when the byte surely did not reach the
// file; once written, a failed commit or close still leaves it for the next run.
bool mark_committed() {
    int16_t h = pc::dos_open(JOURNAL, pc::DOS_O_RDWR | pc::DOS_O_BINARY);
    if (h < 0) return false;
    bool written = pc::dos_lseek(h, int32_t(PHASE_AT), pc::DOS_SEEK_SET) == int32_t(PHASE_AT) &&
                   pc::dos_write(h, &COMMITTED, 1) == 1;
    if (written) pc::dos_commit(h);
    pc::dos_close(h);
    return written;
}

// Deletes the scratch files of a change that will not be made, then its journal;
// what cannot be deleted stays listed for the next run.
void roll_back(const std::vector<Replacement>& files) {
    bool all = true;
    for (const Replacement& f : files)
        if (!f.scratch.empty() && !remove_file(f.scratch.c_str())) all = false;
    if (all) remove_file(JOURNAL);
}

// Puts each staged file in place, in order, then deletes the journal. A journal
// that cannot be deleted lists only files already in place: harmless, and the
// next run removes it.
int16_t roll_forward(const std::vector<Replacement>& files) {
    for (const Replacement& f : files)
        if (!f.scratch.empty() && file_exists(f.scratch.c_str()) && !put_in_place(f)) return TX_UNFINISHED;
    remove_file(JOURNAL);
    return TX_DONE;
}

std::string folder_of(const std::string& name) {
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Scratch names that nothing holds, one number each, in the target's folder.
bool choose_scratch_names(std::vector<Replacement>& files) {
    int n = 1;
    for (Replacement& f : files) {
        for (;; ++n) {
            if (n > MAX_SCRATCH) return false;
            f.scratch = folder_of(f.target) + "ZEBTMP" + std::to_string(n) + ".$$$";
            if (!file_exists(f.scratch.c_str())) break;
        }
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

int16_t recover_replacements() {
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
    if (j.phase == COMMITTED) return roll_forward(j.files);
    for (const Replacement& f : j.files)
        if (!remove_file(f.scratch.c_str())) return TX_UNFINISHED;
    return remove_file(JOURNAL) ? TX_DONE : TX_UNFINISHED;
}

int16_t commit_replacements(std::vector<Replacement>& files, int& failed) {
    failed = -1;
    if (file_exists(JOURNAL) || !choose_scratch_names(files)) return TX_NOT_SAVED;
    switch (write_new_file(JOURNAL, journal_text(files))) {
    case Written::Done: break;
    case Written::NotCreated: return TX_NOT_SAVED;
    case Written::Failed: remove_file(JOURNAL); return TX_NOT_SAVED;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& f = files[i];
        Written w = write_new_file(f.scratch.c_str(), f.contents);
        if (w == Written::Done) continue;
        // A name someone took in the meantime is not ours to delete.
        if (w == Written::NotCreated) f.scratch.clear();
        failed = int(i);
        for (size_t k = i + 1; k < files.size(); ++k) files[k].scratch.clear();  // not made yet
        roll_back(files);
        return TX_NOT_SAVED;
    }
    if (!mark_committed()) {
        roll_back(files);
        return TX_NOT_SAVED;
    }
    for (const Replacement& f : files)
        if (!f.scratch.empty() && !put_in_place(f)) return TX_UNFINISHED;
    remove_file(JOURNAL);
    return TX_DONE;
}
