// setup's GB2312 console output as the text a terminal shows, and the text a
// terminal sends as the bytes the DOS console takes. No I/O: the Linux terminal
// and the page's terminal both feed bytes through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace host {

// Output, write by write: a lead byte that ends one write waits for its trail in
// the next; a lead byte without a trail, or a byte GB2312 has no place for, is "?".
class TerminalText {
public:
    // A run of double-byte characters, as UTF-8, in a terminal's own character
    // set. Converted whole: some converters only give a character out once they
    // have seen what follows it.
    using Run = std::function<void(std::string& out, const std::string& utf8)>;

    // UTF-8 by the font's own table, in the two columns DOS gives a character: a
    // glyph the terminal shows narrow gets a space, one the table lacks is U+FFFD.
    TerminalText() = default;
    explicit TerminalText(Run run) : run_(std::move(run)) {}
    std::string convert(const uint8_t* bytes, size_t n);
    // What is still held back.
    std::string finish();

private:
    Run run_;  // none: UTF-8 in two columns
    int lead_ = -1;
};

// Input, byte by byte: an escape sequence of a key becomes 0 and its DOS scan
// code (a lone ESC stays ESC), DEL the Backspace key's BS, a line feed Enter (CR),
// and with `utf8` a typed character its GB2312 bytes (one GB2312 lacks is dropped).
class TerminalInput {
public:
    explicit TerminalInput(bool utf8) : utf8_(utf8) {}
    void feed(uint8_t b);
    // The terminal sent nothing more for a moment (or will send nothing): an ESC
    // alone is the Esc key, an unfinished sequence or character is dropped.
    void pause();
    // Inside a sequence or a character: the next byte is worth only a moment's wait.
    bool midway() const { return !partial_.empty(); }
    bool has_byte() const { return !ready_.empty(); }
    uint8_t take();

private:
    bool utf8_;
    std::string partial_;  // ESC and what followed, or the start of a UTF-8 character
    std::deque<uint8_t> ready_;
};

}  // namespace host
