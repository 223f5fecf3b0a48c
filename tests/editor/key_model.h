// What the keys of an editing run are to do, worked out on a plain byte string with
// the key loop's own rules (batches of typed text, repeats, pauses that drop the
// keys typed ahead): the text, the cursor, the changed flag, the insert mode, the
// text set aside by Esc, the clipboard, the status boxes, the result and the far
// heap after the run. The key tests and the editor's fuzz target run the real
// editor against it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor_fixture.h"
#include "pc/farheap.h"
#include "pc/vga.h"
#include "text_model.h"

namespace edtest {

// Each hook slot: null, or the text its hook supplies ("" for none at all).
using HookSlots = std::array<std::optional<std::string>, EDIT_HOOK_SLOTS>;

// As editor_setup leaves the table: F1..Shift+F9 supply nothing, the Shift+arrow
// slots are null.
inline HookSlots default_hooks() {
    HookSlots h;
    for (int k = 0; k < 18; ++k) h[size_t(k)] = std::string();
    return h;
}

struct ModelSetup {
    int16_t left, top, right, bottom, max_len;
    uint8_t enter_mode = 0;
    bool insert = true;
    HookSlots hooks = default_hooks();
};

// The key codes one repetition of a step gives the key reader, found by pressing it
// on the machine: the BIOS buffer must be empty and no editing run going. A step
// must hold whole keys (no lead byte last, whose trail the next step would give).
inline std::vector<KeyCode> codes_of(const Step& s) {
    for (Key k : s.held) pc::key_event(k, true);
    if (s.key != Key::Count) pc::tap_key(s.key);
    store_typed(s.text);
    std::vector<KeyCode> codes;
    codes.reserve(16);  // all the BIOS buffer holds
    while (!pc::bios_buffer_empty()) codes.push_back(read_key());
    for (Key k : s.held) pc::key_event(k, false);
    return codes;
}

class KeyModel {
public:
    TextModel t;
    std::string src;  // the caller's string, cut to the maximum
    bool changed = false;
    bool insert = true;
    std::optional<std::string> saved, clip;
    int16_t result = -5;  // -5 while the run goes on

    KeyModel(const ModelSetup& s, const std::string& initial, std::optional<std::string> clipboard)
        : clip(std::move(clipboard)), setup_(s) {
        src = initial.substr(0, size_t(std::max<int16_t>(s.max_len, 0)));
        t.text = src;
        t.max_len = s.max_len;
        insert = s.insert;
    }

    bool ended() const { return result != -5; }
    int width() const { return setup_.right - setup_.left + 1; }
    int line_no() const { return line_and_column(t.text, layout_starts(t.text, width()), t.cursor).first; }

    // A step as the feeder hands it over: bursts of at most 12 repetitions with an
    // idle moment before each, or a held key whose repeats come one at a time.
    void step(const Step& s, const std::vector<KeyCode>& codes) {
        const bool shift = held(s, Key::LeftShift) || held(s, Key::RightShift);
        const bool ctrl = held(s, Key::LeftCtrl) || held(s, Key::RightCtrl);
        // The keys of one burst, kept with their room from step to step.
        static std::vector<KeyCode> all;
        if (s.repeating) {
            all.clear();
            for (int k = 0; k < s.times; ++k) all.insert(all.end(), codes.begin(), codes.end());
            burst(all, false, shift, ctrl);
            return;
        }
        for (int fed = 0; fed < s.times; fed += 12) {
            all.clear();
            for (int k = 0; k < std::min(12, s.times - fed); ++k) all.insert(all.end(), codes.begin(), codes.end());
            EXPECT_LE(all.size(), 15u) << "the script queues more than the BIOS buffer holds";
            burst(all, true, shift, ctrl);
        }
    }

private:
    ModelSetup setup_;
    KeyCode last_key_ = 0;
    int16_t repeat_ = 0;

    static bool held(const Step& s, Key k) { return std::find(s.held.begin(), s.held.end(), k) != s.held.end(); }

    // The keys of one burst, in the passes of the key loop. Queued keys wait in the
    // buffer, where a pause may drop them; a held key's repeats come only once the
    // editor looks for the next one.
    void burst(const std::vector<KeyCode>& codes, bool queued, bool shift, bool ctrl) {
        last_key_ = 0;  // the idle moment before
        repeat_ = 0;
        size_t i = 0;
        while (!ended() && i < codes.size()) {
            std::string typed;
            std::optional<KeyCode> key;
            while (i < codes.size()) {
                const uint16_t k = uint16_t(codes[i++]);
                if (k == 0xFF00) break;
                if (k < 0x20 || k > 0xFF00) {
                    key = KeyCode(k);
                    break;
                }
                append_typed(typed, k);
                if (!queued) break;  // nothing waits behind it
            }
            if (!key) {
                last_key_ = 0;
                repeat_ = 0;
            }
            typed.resize(std::strlen(typed.c_str()));  // the batch is a C string: a typed NUL ends it
            if (!typed.empty()) type(typed);
            if (!key) continue;
            bool flush = false;
            handle(*key, shift, ctrl, flush);
            if (flush && queued) i = codes.size();
            if (*key == last_key_) {
                if (repeat_ < 10) repeat_ += 1;
            } else {
                last_key_ = *key;
                repeat_ = 0;
            }
        }
    }

    // A typed code into the batch: a double-byte character needs two columns, and
    // the fullwidth space comes as two spaces.
    void append_typed(std::string& typed, uint16_t k) const {
        const uint8_t lo = uint8_t(k), hi = uint8_t(k >> 8);
        if (!is_gb_byte(lo)) {
            typed += char(lo);
        } else if (width() > 1 && is_gb_byte(hi)) {
            typed += k == 0xA1A1 ? std::string("  ") : std::string{char(hi), char(lo)};
        }
    }

    void pause(int16_t threshold, bool& flush) const { flush = repeat_ >= threshold; }

    // Text that ends in a lead byte takes the byte after it as its trail, and the
    // cursor goes behind that character.
    int put(const std::string& s) {
        int r = t.insert(s, insert);
        if (r > 0 && !is_char_start(t.text, t.cursor)) t.cursor += 1;
        return r;
    }

    void type(const std::string& s) {
        put(s);
        changed = true;
    }

    void erase(size_t from, size_t to) {
        t.text.erase(from, to - from);
        t.cursor = from;
    }

    // End of the logical line from the cursor: past its line break, or the text's end.
    size_t line_end() const {
        size_t p = t.cursor;
        while (p < t.text.size()) {
            bool brk = t.text[p] == '\n';
            p += t.width_at(p);
            if (brk) break;
        }
        return p;
    }

    void handle(KeyCode key, bool shift, bool ctrl, bool& flush) {
        const uint16_t k = uint16_t(key);
        const bool empty = t.text.empty();
        const bool at_end = t.cursor == t.text.size();
        int slot = -1;
        if (k >= uint16_t(KEY_F1) && k <= uint16_t(KEY_F9)) slot = k - uint16_t(KEY_F1);
        if (k >= uint16_t(KEY_SHIFT_F1) && k <= uint16_t(KEY_SHIFT_F9)) slot = k - uint16_t(KEY_SHIFT_F1) + 9;
        if (slot >= 0) {
            const std::optional<std::string>& hook = setup_.hooks[size_t(slot)];
            if (!hook) {
                result = int16_t(slot);
            } else if (!hook->empty()) {
                type(*hook);
            }
            return;
        }
        switch (key) {
        case KEY_ENTER:
            if (setup_.enter_mode == 0 || (setup_.enter_mode == 1 && !shift)) {
                result = EDIT_END_ENTER;
                return;
            }
            pause(3, flush);
            if (put("\n") > 0) changed = true;
            return;
        case KEY_TAB:
            result = EDIT_END_TAB;
            return;
        case KEY_ESC:
            if (shift) {
                if (!saved) return;
                t.text = *saved;
                saved.reset();
                changed = true;
            } else if (!changed) {
                result = EDIT_END_ESC;
                return;
            } else {
                // An empty text sets nothing aside.
                saved = empty ? std::nullopt : std::optional<std::string>(t.text);
                t.text = src;
                changed = false;
            }
            t.cursor = 0;
            return;
        case KEY_BS:
        case KEY_DEL:
            if (empty) return;
            pause(2, flush);
            for (int n = repeat_ >= 5 ? 3 : 1; n > 0; --n) {
                if (key == KEY_BS) {
                    if (t.cursor == 0) break;
                    t.cursor = t.char_before_cursor();
                } else if (t.cursor == t.text.size()) {
                    break;
                }
                erase(t.cursor, t.cursor + t.width_at(t.cursor));
            }
            changed = true;
            return;
        case KEY_INS:
            insert = !insert;
            return;
        case KEY_LEFT:
        case KEY_SHIFT_LEFT:
        case KEY_RIGHT:
        case KEY_SHIFT_RIGHT: {
            const bool left = key == KEY_LEFT || key == KEY_SHIFT_LEFT;
            const int16_t side = left ? HOOK_SHIFT_LEFT : HOOK_SHIFT_RIGHT;
            if (!setup_.hooks[size_t(side)] && shift) {
                result = side;
            } else if (left) {
                t.cursor = t.char_before_cursor();
            } else if (!at_end) {
                t.cursor += t.width_at(t.cursor);
            }
            return;
        }
        case KEY_UP:
            if (!setup_.hooks[HOOK_SHIFT_UP] && shift) result = HOOK_SHIFT_UP;
            return;
        case KEY_DOWN:
            if (!setup_.hooks[HOOK_SHIFT_DOWN] && shift) result = HOOK_SHIFT_DOWN;
            return;
        case KEY_HOME:
            if (empty) return;
            pause(4, flush);
            if (at_end) return;
            erase(t.cursor, line_end());
            changed = true;
            return;
        case KEY_SHIFT_HOME:
            // Nothing when the last byte is the one under the cursor.
            if (empty || at_end || t.cursor + 1 == t.text.size()) return;
            erase(t.cursor, t.text.size());
            changed = true;
            return;
        default:
            break;
        }
        if (!ctrl) return;
        const std::vector<size_t> starts = layout_starts(t.text, width());
        const size_t line = size_t(line_and_column(t.text, starts, t.cursor).first - 1);
        switch (key) {
        case KEY_CTRL_A:
            if (!empty) t.cursor = starts[line];
            return;
        case KEY_CTRL_F:
            // Onto the last character of the display line; on the last line, to the end.
            if (empty) return;
            if (line + 1 >= starts.size()) {
                t.cursor = t.text.size();
            } else {
                size_t p = starts[line];
                while (p + t.width_at(p) < starts[line + 1]) p += t.width_at(p);
                t.cursor = p;
            }
            return;
        case KEY_CTRL_J:
            pause(2, flush);
            if (clip) type(*clip);
            return;
        case KEY_CTRL_L:
            if (empty) return;
            pause(3, flush);
            clip = t.text.substr(t.cursor, line_end() - t.cursor);
            return;
        default:
            return;  // Ctrl+O changes the colour only
        }
    }
};

struct StatusBox {
    uint16_t c0, c1;
    std::string text;
    int16_t colour, style;
};

// The plane bytes of a box's cells on row 0.
inline std::vector<uint8_t> box_bytes(const StatusBox& b) {
    const int y0 = cell_pixel(b.c0, 0).y;
    std::vector<uint8_t> v;
    for (int y = y0; y < y0 + 18; ++y)
        for (int c = b.c0; c <= b.c1; ++c)
            for (int plane = 0; plane < 4; ++plane)
                v.push_back(pc::plane_byte(plane, uint16_t(y * (pc::SCREEN_WIDTH / 8) + c)));
    return v;
}

inline void put_box_bytes(const StatusBox& b, const std::vector<uint8_t>& v) {
    const int y0 = cell_pixel(b.c0, 0).y;
    size_t k = 0;
    for (int y = y0; y < y0 + 18; ++y)
        for (int c = b.c0; c <= b.c1; ++c)
            for (int plane = 0; plane < 4; ++plane)
                pc::set_plane_byte(plane, uint16_t(y * (pc::SCREEN_WIDTH / 8) + c), v[k++]);
}

// What the box looks like with its text: drawn once on the live screen, which then
// gets its own bytes back, and kept, since drawing is what a check costs most.
inline const std::vector<uint8_t>& box_image(const StatusBox& b) {
    static std::map<std::string, std::vector<uint8_t>> images;
    const std::string key = std::to_string(pc::current_video_mode()) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(g_font_source.fetch)) + " " +
                            std::to_string(b.c0) + " " + b.text;
    if (auto it = images.find(key); it != images.end()) return it->second;
    if (images.size() >= 4096) images.clear();
    const std::vector<uint8_t> shown = box_bytes(b);
    draw_label(b.c0, 0, b.c1, 0, b.text.c_str(), b.colour, b.style, 1);
    std::vector<uint8_t> image = box_bytes(b);
    put_box_bytes(b, shown);
    return images.emplace(key, std::move(image)).first->second;
}

// Off where the planes draw no fills (the fuzz build's blind planes): there the
// boxes' pixels mean nothing, and only the editor tests compare them.
inline bool g_compare_status_boxes = true;

// The status boxes show this mode, line and length.
inline void expect_status_boxes(bool insert, int line, int len, int max) {
    if (!g_compare_status_boxes) return;
    const StatusBox boxes[] = {
        {51, 55,
         insert ? "\xB2\xE5\xC8\xEB"   // 插入
                : "\xB8\xB2\xB8\xC7",  // 覆盖
         0, 1},
        {57, 61, std::to_string(line), 9, 2},
        {66, 75, std::to_string(len) + "\xA3\xAF" + std::to_string(max), 9, 2},  // ／
    };
    for (const StatusBox& b : boxes)
        EXPECT_TRUE(box_bytes(b) == box_image(b)) << "the status box at columns " << b.c0 << "-" << b.c1
                                                   << " does not show \"" << b.text << "\"";
}

inline std::optional<std::string_view> view_of(const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

// The real editor in the state the model says, at an idle moment.
inline void expect_editor_matches(const KeyModel& m, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_FALSE(m.ended()) << "the run goes on after the key that should have ended it";
    // Kept from call to call with their room, as the display check keeps its own.
    static std::string got, saved;
    list_text(g_edit_chunks, got);
    EXPECT_EQ(got, m.t.text);
    EXPECT_EQ(offset_of(g_edit_pos), int(m.t.cursor)) << "the cursor";
    EXPECT_EQ(int(g_edit_modified), m.changed ? 1 : 0) << "the changed flag";
    EXPECT_EQ(int(g_edit_insert), m.insert ? 1 : 0) << "the insert mode";
    if (g_edit_saved) list_text(g_edit_saved, saved);
    EXPECT_EQ(g_edit_saved ? std::optional<std::string_view>(saved) : std::nullopt, view_of(m.saved))
        << "the text set aside";
    EXPECT_EQ(g_edit_clip ? std::optional<std::string_view>(g_edit_clip) : std::nullopt, view_of(m.clip))
        << "the clipboard";
    if (g_compare_status_boxes) expect_status_boxes(m.insert, m.line_no(), int(m.t.text.size()), m.t.max_len);
}

namespace detail {
inline std::array<std::string, 18> g_hook_texts;
template <size_t S>
int16_t supply_hook_text(char** text, int16_t* len) {
    const std::string& s = g_hook_texts[S];
    *text = static_cast<char*>(pc::farmalloc(uint32_t(s.size() + 1)));
    std::memcpy(*text, s.c_str(), s.size() + 1);
    *len = int16_t(s.size());
    return 0;
}
template <size_t... S>
constexpr std::array<KeyHook, sizeof...(S)> text_hooks(std::index_sequence<S...>) {
    return {supply_hook_text<S>...};
}
}  // namespace detail

// Sets the editor up as the model is: window, maximum, enter mode, insert mode and
// hook table, hooks that supply text handing it over as a new far-heap string.
inline void setup_editor(const ModelSetup& s) {
    static constexpr std::array<KeyHook, 18> text_hooks = detail::text_hooks(std::make_index_sequence<18>());
    editor_setup(s.left, s.top, s.right, s.bottom, s.max_len, 15);
    g_edit_enter_mode = s.enter_mode;
    g_edit_insert = s.insert ? 1 : 0;
    for (size_t k = 0; k < size_t(EDIT_HOOK_SLOTS); ++k) {
        const std::optional<std::string>& h = s.hooks[k];
        if (!h) {
            g_edit_hooks[k] = nullptr;
        } else if (k >= 18 || h->empty()) {
            g_edit_hooks[k] = default_key_hook;
        } else {
            detail::g_hook_texts[k] = *h;
            g_edit_hooks[k] = text_hooks[k];
        }
    }
}

// One editing run of the real editor beside the model: at every idle moment the two
// must agree; the run must end where the model ends, hand back what the model
// holds, leave no key for its caller and no far-heap block but a new clipboard.
// `type_ahead` waits in the buffer when the run starts; the run drops it.
inline Outcome run_against_model(const ModelSetup& setup, const std::string& initial, const std::vector<Step>& script,
                                 const std::string& type_ahead = {}) {
    setup_editor(setup);
    std::vector<std::vector<KeyCode>> codes;
    for (const Step& s : script) codes.push_back(codes_of(s));
    KeyModel m(setup, initial, g_edit_clip ? std::optional<std::string>(g_edit_clip) : std::nullopt);
    const bool had_clip = g_edit_clip != nullptr;
    const unsigned blocks = pc::far_heap_blocks();
    store_typed(type_ahead);
    Outcome o = run_editor(initial, script, [&](size_t step) {
        if (::testing::Test::HasFailure()) return;
        expect_editor_matches(m, "before step " + std::to_string(step));
        if (step < script.size()) m.step(script[step], codes[step]);
    });
    if (m.result == -5) ADD_FAILURE() << "the model did not end the run";
    EXPECT_EQ(o.ret, 1);
    EXPECT_EQ(o.result, m.result) << "the result";
    EXPECT_EQ(o.changed, m.changed ? 1 : 0) << "the changed flag handed back";
    EXPECT_EQ(o.text, m.changed ? m.t.text : m.src) << "the text handed back";
    EXPECT_EQ(o.own_pointer, !m.changed);
    EXPECT_TRUE(pc::bios_buffer_empty()) << "keys left in the buffer after the run";
    EXPECT_EQ(g_edit_clip ? std::optional<std::string>(g_edit_clip) : std::nullopt, m.clip) << "the clipboard";
    EXPECT_EQ(pc::far_heap_blocks(), blocks + (!had_clip && g_edit_clip ? 1 : 0)) << "far-heap blocks after the run";
    return o;
}

}  // namespace edtest
