// The command interpreter behind the run-time library's system call. It knows
// cls, copy and del, with "> file" (and ">> file") for their messages, and runs
// them on the emulated drives through the DOS file calls; nothing is ever handed
// to a host shell.
#include <cctype>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/dos.h"
#include "pc/dos/dos_detail.h"

namespace pc {

namespace {

// Where a command's messages go: the console, or a redirection file.
struct Output {
    int16_t handle = -1;

    void line(const std::string& text) {
        if (handle < 0) {
            std::string s = text + "\n";
            console_write(s.data(), s.size());
            return;
        }
        std::string s = text + "\r\n";
        dos_write(handle, s.data(), uint16_t(s.size()));
    }
};

struct CommandLine {
    std::vector<std::string> words;
    std::string redirect;  // file for the messages, or empty
    bool append = false;
    std::string error;     // what makes the line unusable
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

CommandLine parse(const char* text) {
    CommandLine cl;
    std::string s = text ? text : "";
    size_t i = 0;
    auto word_at = [&](size_t& j) {
        std::string w;
        while (j < s.size() && !is_blank(s[j]) && s[j] != '>' && s[j] != '<' && s[j] != '|') w += s[j++];
        return w;
    };
    while (i < s.size()) {
        char c = s[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '>') {
            cl.append = i + 1 < s.size() && s[i + 1] == '>';
            i += cl.append ? 2 : 1;
            while (i < s.size() && is_blank(s[i])) ++i;
            cl.redirect = word_at(i);
            if (cl.redirect.empty()) cl.error = "Syntax error";
        } else if (c == '<' || c == '|') {
            cl.error = std::string("Input redirection and pipes are not supported");
            ++i;
        } else {
            cl.words.push_back(word_at(i));
        }
    }
    return cl;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// "C:\DIR\NAME" of a name in upper case, as DOS shows it and as two names for
// one file compare.
std::string full_name(const std::string& name) {
    detail::DosName n;
    std::string full = detail::parse_dos_name(name, n) ? detail::dos_full_name(n) : name;
    for (char& ch : full)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return full;
}

bool is_directory(const std::string& name) {
    detail::DosName n;
    detail::HostName h;
    return detail::parse_dos_name(name, n) && detail::drive_mapped(n.drive) &&
           detail::resolve_host(n, h).kind == detail::Outcome::Done && h.exists && h.is_dir;
}

std::string base_name(const std::string& name) {
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

int16_t fail(Output& out, const std::string& message, int err) {
    out.line(message);
    dos_errno = err;
    return 1;
}

int16_t run_copy(const std::vector<std::string>& args, Output& out) {
    if (args.size() != 2) return fail(out, args.size() < 2 ? "Required parameter missing" : "Too many parameters", DOS_EINVAL);
    for (const std::string& a : args) {
        if (a[0] == '/') return fail(out, "Switches are not supported - " + a, DOS_EINVAL);
        if (has_wildcard(a)) return fail(out, "Wildcards are not supported - " + a, DOS_EINVAL);
    }
    std::string src = args[0];
    std::string dst = args[1];
    if (is_directory(dst)) dst += "\\" + base_name(src);
    if (full_name(src) == full_name(dst)) {
        out.line("File cannot be copied onto itself");
        return fail(out, "        0 file(s) copied", DOS_EACCES);
    }
    int16_t in = dos_open(src.c_str(), DOS_O_RDONLY | DOS_O_BINARY);
    if (in < 0) {
        int err = dos_errno;
        out.line("File not found - " + full_name(src));
        return fail(out, "        0 file(s) copied", err);
    }
    // Another name for the same file (a hard link, a link inside the drive):
    // opening it to write would empty what is being copied.
    if (detail::same_host_file(in, dst)) {
        dos_close(in);
        out.line("File cannot be copied onto itself");
        return fail(out, "        0 file(s) copied", DOS_EACCES);
    }
    int16_t to = dos_open(dst.c_str(), DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC | DOS_O_BINARY, DOS_S_IREAD | DOS_S_IWRITE);
    if (to < 0) {
        int err = dos_errno;
        dos_close(in);
        out.line("File creation error - " + full_name(dst));
        return fail(out, "        0 file(s) copied", err);
    }
    char buf[4096];
    bool ok = true;
    int err = 0;
    for (;;) {
        int16_t got = dos_read(in, buf, sizeof buf);
        if (got < 0) {
            ok = false;
            err = dos_errno;
            break;
        }
        if (got == 0) break;
        int16_t put = dos_write(to, buf, uint16_t(got));
        if (put != got) {
            ok = false;
            err = put < 0 ? dos_errno : DOS_ENOSPC;
            break;
        }
    }
    dos_close(in);
    if (dos_close(to) != 0 && ok) {
        ok = false;
        err = dos_errno;
    }
    if (!ok) {
        // Half a copy is worse than none: nobody must take it for the file.
        dos_unlink(dst.c_str());
        out.line(err == DOS_ENOSPC ? "Insufficient disk space" : "Error copying " + full_name(src));
        return fail(out, "        0 file(s) copied", err);
    }
    out.line("        1 file(s) copied");
    return 0;
}

int16_t run_del(const std::vector<std::string>& args, Output& out) {
    if (args.size() != 1) return fail(out, args.empty() ? "Required parameter missing" : "Too many parameters", DOS_EINVAL);
    const std::string& name = args[0];
    if (name[0] == '/') return fail(out, "Switches are not supported - " + name, DOS_EINVAL);
    if (has_wildcard(name)) return fail(out, "Wildcards are not supported - " + name, DOS_EINVAL);
    if (dos_unlink(name.c_str()) != 0) {
        int err = dos_errno;
        return fail(out, err == DOS_ENOENT ? "File not found" : "Access denied", err);
    }
    return 0;
}

}  // namespace

int16_t dos_system(const char* command) {
    CommandLine cl = parse(command);
    Output out;
    if (!cl.error.empty()) return fail(out, cl.error, DOS_EINVAL);
    if (!cl.redirect.empty()) {
        uint16_t flags = DOS_O_WRONLY | DOS_O_CREAT | DOS_O_BINARY | (cl.append ? DOS_O_APPEND : DOS_O_TRUNC);
        out.handle = dos_open(cl.redirect.c_str(), flags, DOS_S_IREAD | DOS_S_IWRITE);
        if (out.handle < 0) {
            int err = dos_errno;
            Output console;
            return fail(console, "File creation error - " + full_name(cl.redirect), err);
        }
    }
    int16_t rc = 0;
    if (cl.words.empty()) {
        rc = 0;  // an empty line does nothing
    } else {
        std::string name = lower(cl.words[0]);
        std::vector<std::string> args(cl.words.begin() + 1, cl.words.end());
        if (name == "cls") {
            if (out.handle < 0) console_clear();
        } else if (name == "copy") {
            rc = run_copy(args, out);
        } else if (name == "del" || name == "erase") {
            rc = run_del(args, out);
        } else {
            rc = fail(out, "Bad command or file name", DOS_ENOENT);
        }
    }
    // Messages that did not fit into the redirection file do not undo what the
    // command did: its result stands.
    if (out.handle >= 0) {
        int err = dos_errno;
        dos_close(out.handle);
        dos_errno = err;
    }
    return rc;
}

}  // namespace pc
