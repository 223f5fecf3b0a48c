// The user at the keyboard: a script of keys, one step fed at each moment the
// program waits for a key (the BIOS's idle hook), with a look at the machine
// just before. The editor tests, the message-box and critical-error fixtures
// and the dialog's screen test all type through it.
#pragma once
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace test_support {

using pc::Key;

// Thrown at an idle moment past the end of a script that has no step to repeat.
struct NoMoreKeys {};

// Typed bytes straight into the BIOS buffer, each a keystroke with scan code 0,
// beside the keys of the same burst: what fits stays, the rest is dropped. The key
// model counts the editor's read batches this way; the keyboard's own queue for
// long input-method commits, which hands text over only once the buffer is empty,
// is tested where it lives.
inline void store_typed(const std::string& bytes) {
    for (unsigned char c : bytes)
        if (!pc::store_keystroke(c)) break;
}

// One step of a key script: modifiers held while the key is handled, then a key
// tapped, or text typed through the input method (GB2312 bytes).
struct Step {
    std::vector<Key> held;
    Key key = Key::Count;
    std::string text;
    int times = 1;           // queued together, without an idle moment between
    bool repeating = false;  // the key held down: `times` makes, one at a time
};
inline Step key(Key k, std::vector<Key> held = {}) { return Step{std::move(held), k, {}, 1}; }
inline Step keys(Key k, int times, std::vector<Key> held = {}) { return Step{std::move(held), k, {}, times}; }
inline Step typed(std::string s) { return Step{{}, Key::Count, std::move(s), 1}; }
inline Step held_down(Key k, int times, std::vector<Key> held = {}) {
    return Step{std::move(held), k, {}, times, true};
}

// While a key is held, the keyboard sends its make code again whenever the program
// has looked this many times into an empty buffer: later than the flush right
// after a key, which looks once, and sooner than the editor stops polling and goes
// idle. So each repeat comes alone, and no flush ever finds one waiting.
constexpr int REPEAT_AFTER_EMPTY_POLLS = 8;

// Feeds one step at every idle moment; `check` runs first, on the idle screen,
// with the number of the step about to be fed (script.size() once it is over).
// Past the end, every idle moment takes `after_script`; without one the feeder
// throws NoMoreKeys.
class KeyFeeder {
public:
    std::vector<Step> script;
    std::function<void(size_t)> check;
    std::optional<Step> after_script;
    size_t next = 0;
    int fed_of_step = 0;  // a long run of one key goes in bursts the BIOS buffer holds
    std::vector<Key> down;

    ~KeyFeeder() { stop_repeating(); }
    void install() {
        pc::set_idle_hook([this] { feed(); });
    }
    // A new script, fed from its first step at the next idle moment.
    void restart(std::vector<Step> steps) {
        script = std::move(steps);
        next = 0;
        fed_of_step = 0;
    }
    // Steps of the script not fed yet.
    size_t left() const { return script.size() - std::min(next, script.size()); }
    void feed() {
        stop_repeating();
        for (Key k : down) pc::key_event(k, false);
        down.clear();
        if (check && fed_of_step == 0) check(next);
        const bool over = next >= script.size();
        if (over && !after_script) throw NoMoreKeys{};
        const Step& s = over ? *after_script : script[next];
        for (Key k : s.held) pc::key_event(k, true);
        down = s.held;
        if (s.repeating) {
            pc::key_event(s.key, true);
            down.push_back(s.key);
            start_repeating(s.key, s.times - 1);
            if (!over) ++next;
            return;
        }
        int burst = std::min(s.times - fed_of_step, 12);
        for (int t = 0; t < burst; ++t) {
            if (s.key != Key::Count) pc::tap_key(s.key);
            if (!s.text.empty()) store_typed(s.text);
        }
        fed_of_step += burst;
        if (fed_of_step >= s.times) {
            if (!over) ++next;
            fed_of_step = 0;
        }
    }

private:
    int repeats_left = 0;
    int empty_polls = 0;
    bool watching = false;

    void start_repeating(Key k, int repeats) {
        repeats_left = repeats;
        empty_polls = 0;
        if (repeats_left <= 0) return;
        watching = true;
        pc::set_int_watch([this, k](uint8_t n, const pc::Regs& r) {
            if (n != 0x16 || (r.ax >> 8) != 0x01 || repeats_left == 0 || !pc::bios_buffer_empty()) return;
            if (++empty_polls < REPEAT_AFTER_EMPTY_POLLS) return;
            empty_polls = 0;
            --repeats_left;
            pc::key_event(k, true);
        });
    }
    void stop_repeating() {
        if (watching) pc::set_int_watch(nullptr);
        watching = false;
        repeats_left = 0;
    }
};

}  // namespace test_support
