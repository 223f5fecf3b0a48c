/*
 * Converts console bytes between GB2312 and what a terminal uses, keeping unfinished characters
 * between calls. TerminalText holds a lead byte until its trail comes, and finish gives up on one
 * still held. TerminalInput gathers sequences in partial_ and queues finished bytes in ready_ for
 * take, with pause settling whatever was cut short.
 */
#include "host/terminal_text.h"

#include "host/encoding.h"
#include "host/escape_keys.h"

namespace host {

namespace {

// Code points counted as two columns wide. U+FFFD is outside these ranges, so convert pads it with
// a space like other narrow characters.
bool is_wide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

bool is_gb_byte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

constexpr uint8_t ESC = 0x1B;

}  // namespace

// Bytes B0 A1 become one character, even when split over two calls, while B0 41 becomes "?A".
std::string TerminalText::convert(const uint8_t* bytes, size_t n) {
    std::string out, run;
    out.reserve(n * 2);
    // Flushes the gathered double-byte characters. It must run before a single byte is added to
    // out, or the text would change order.
    auto end_run = [&] {
        if (run.empty()) return;
        if (run_) {
            run_(out, run);
        } else {
            out += run;
        }
        run.clear();
    };
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        if (lead_ >= 0) {
            uint8_t lead = uint8_t(lead_);
            lead_ = -1;
            if (is_gb_byte(b)) {
                char32_t cp = gb2312_char(lead, b);
                if (!cp) cp = 0xFFFD;
                append_utf8(run, cp);
                if (!run_ && !is_wide(cp)) run += ' ';
                continue;
            }
            end_run();
            out += '?';  // a lead byte without its trail takes one column
        }
        // A byte that failed as a trail also comes here; it is outside the GB range, so it is
        // written as a single byte.
        if (is_gb_byte(b)) {
            lead_ = b;
            continue;
        }
        end_run();
        // Bytes 80 to A0 and FF are neither ASCII nor a possible lead.
        out += b < 0x80 ? char(b) : '?';
    }
    end_run();
    return out;
}

std::string TerminalText::finish() {
    bool held = lead_ >= 0;
    lead_ = -1;
    return held ? "?" : "";
}

void TerminalInput::feed(uint8_t b) {
    if (!partial_.empty() && uint8_t(partial_[0]) == ESC) {
        // The sequence is looked up without its ESC; -2 means more bytes are needed, so it stays
        // in partial_.
        std::string seq = partial_.substr(1) + char(b);
        int scan = escape_scan_code(seq);
        if (scan == -2) {
            partial_ += char(b);
            return;
        }
        partial_.clear();
        if (scan >= 0) {
            ready_.push_back(0x00);
            ready_.push_back(uint8_t(scan));
        } else if (seq.size() == 1) {  // ESC and a key with no Alt code: both as typed
            ready_.push_back(ESC);
            ready_.push_back(b);
        }
        return;  // a broken sequence is dropped
    }
    if (!partial_.empty()) {
        partial_ += char(b);
        // The first byte tells the full length: a three-byte character is converted only when its
        // third byte arrives.
        if (partial_.size() < utf8_length(uint8_t(partial_[0]))) return;
        if (auto gb = utf8_to_gb2312(partial_))
            for (char c : *gb) ready_.push_back(uint8_t(c));
        partial_.clear();  // no GB2312 form: nothing the program could take
        return;
    }
    if (b == ESC) {
        partial_ = char(b);
    } else if (b == 0x7F) {
        ready_.push_back(0x08);  // the Backspace key of most terminals
    } else if (b == '\n') {
        ready_.push_back('\r');  // Enter as a cooked terminal hands it over
    } else if (utf8_ && utf8_length(b) > 1) {
        partial_ = char(b);
    } else {
        ready_.push_back(b);
    }
}

void TerminalInput::pause() {
    // Only a lone ESC becomes a key; anything longer is discarded by the clear below.
    if (partial_ == std::string(1, char(ESC))) ready_.push_back(ESC);
    partial_.clear();
}

// Call only when has_byte is true, as front on an empty queue is undefined.
uint8_t TerminalInput::take() {
    uint8_t b = ready_.front();
    ready_.pop_front();
    return b;
}

}  // namespace host
