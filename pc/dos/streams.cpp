// Buffered streams over the handle calls; text translation happens at the
// handle level, as in the run-time library, so a stream only buffers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/dos_detail.h"

namespace pc {

struct DosFile {
    int16_t handle = -1;
    bool can_read = false;
    bool can_write = false;
    bool eof = false;
    bool error = false;
    uint8_t buf[512];
    uint16_t pos = 0;   // next byte to hand out (reading)
    uint16_t len = 0;   // bytes in buf: read ahead, or waiting to be written
    bool writing = false;
};

namespace {

std::vector<std::unique_ptr<DosFile>> s_streams;

// Writes what waits in the buffer; a short write is an error of the stream and
// the rest is dropped, so nothing half-written passes for success.
int flush(DosFile* f) {
    if (!f->writing || f->len == 0) return 0;
    uint16_t n = f->len;
    f->len = 0;
    int16_t w = dos_write(f->handle, f->buf, n);
    if (w != int16_t(n)) {
        if (w >= 0) dos_errno = DOS_ENOSPC;
        f->error = true;
        return DOS_EOF;
    }
    return 0;
}

// Leaves read mode: gives the unread bytes back to the file (binary only; text
// positions cannot be stepped back and the C rules ask for a flush there).
void stop_reading(DosFile* f) {
    if (!f->writing && f->pos < f->len) dos_lseek(f->handle, -int32_t(f->len - f->pos), DOS_SEEK_CUR);
    f->pos = f->len = 0;
}

}  // namespace

namespace detail {
void reset_streams() { s_streams.clear(); }
void flush_all_streams() {
    for (auto& f : s_streams) flush(f.get());
}
}  // namespace detail

DosFile* dos_fopen(const char* path, const char* mode) {
    if (!path || !mode || !std::strchr("rwa", mode[0])) {
        dos_errno = DOS_EINVAL;
        return nullptr;
    }
    bool plus = std::strchr(mode + 1, '+') != nullptr;
    bool binary = std::strchr(mode + 1, 'b') != nullptr;
    uint16_t flags = binary ? DOS_O_BINARY : DOS_O_TEXT;
    switch (mode[0]) {
    case 'r': flags |= plus ? DOS_O_RDWR : DOS_O_RDONLY; break;
    case 'w': flags |= uint16_t((plus ? DOS_O_RDWR : DOS_O_WRONLY) | DOS_O_CREAT | DOS_O_TRUNC); break;
    default: flags |= uint16_t(DOS_O_RDWR | DOS_O_CREAT | DOS_O_APPEND); break;
    }
    int16_t h = dos_open(path, flags, uint16_t(DOS_S_IREAD | DOS_S_IWRITE));
    if (h < 0) return nullptr;
    if (mode[0] == 'a' && !binary) {
        // A text file that ends in Ctrl+Z loses it, or the appended lines would
        // lie behind the end. (The handle reads text: a byte read as nothing is Ctrl+Z.)
        int32_t end = dos_lseek(h, 0, DOS_SEEK_END);
        uint8_t last = 0;
        if (end > 0 && dos_lseek(h, end - 1, DOS_SEEK_SET) == end - 1 && dos_read(h, &last, 1) == 0)
            dos_chsize(h, end - 1);
    }
    auto f = std::make_unique<DosFile>();
    f->handle = h;
    f->can_read = mode[0] == 'r' || plus;
    f->can_write = mode[0] != 'r' || plus;
    s_streams.push_back(std::move(f));
    return s_streams.back().get();
}

int dos_fclose(DosFile* f) {
    if (!f) return DOS_EOF;
    int rc = flush(f);
    if (dos_close(f->handle) < 0) rc = DOS_EOF;
    for (auto it = s_streams.begin(); it != s_streams.end(); ++it)
        if (it->get() == f) {
            s_streams.erase(it);
            break;
        }
    return rc;
}

int dos_fflush(DosFile* f) {
    if (!f) {
        int rc = 0;
        for (auto& s : s_streams)
            if (flush(s.get()) != 0) rc = DOS_EOF;
        return rc;
    }
    return flush(f);
}

int dos_ferror(DosFile* f) { return f && f->error ? 1 : 0; }

int dos_fgetc(DosFile* f) {
    if (!f || !f->can_read) {
        if (f) f->error = true;
        return DOS_EOF;
    }
    if (f->writing) {
        if (flush(f) != 0) return DOS_EOF;
        f->writing = false;
        f->pos = f->len = 0;
    }
    if (f->pos == f->len) {
        if (f->eof) return DOS_EOF;
        int16_t n = dos_read(f->handle, f->buf, sizeof f->buf);
        if (n <= 0) {
            if (n < 0) f->error = true;
            else f->eof = true;
            return DOS_EOF;
        }
        f->pos = 0;
        f->len = uint16_t(n);
    }
    return f->buf[f->pos++];
}

char* dos_fgets(char* buf, int size, DosFile* f) {
    if (!buf || size <= 0) return nullptr;
    int i = 0;
    while (i < size - 1) {
        int c = dos_fgetc(f);
        if (c == DOS_EOF) break;
        buf[i++] = char(c);
        if (c == '\n') break;
    }
    if (i == 0) return nullptr;
    buf[i] = '\0';
    return buf;
}

int dos_fputc(int c, DosFile* f) {
    if (!f || !f->can_write) {
        if (f) f->error = true;
        return DOS_EOF;
    }
    if (!f->writing) {
        stop_reading(f);
        f->writing = true;
    }
    f->buf[f->len++] = uint8_t(c);
    if (f->len == sizeof f->buf && flush(f) != 0) return DOS_EOF;
    return uint8_t(c);
}

int dos_fputs(const char* s, DosFile* f) {
    for (; *s; ++s)
        if (dos_fputc(static_cast<unsigned char>(*s), f) == DOS_EOF) return DOS_EOF;
    return 0;
}

int dos_vfprintf(DosFile* f, const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) return -1;
    std::string s(size_t(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), fmt, ap);
    for (int i = 0; i < n; ++i)
        if (dos_fputc(static_cast<unsigned char>(s[size_t(i)]), f) == DOS_EOF) return -1;
    return n;
}

int dos_fprintf(DosFile* f, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = dos_vfprintf(f, fmt, ap);
    va_end(ap);
    return n;
}

}  // namespace pc
