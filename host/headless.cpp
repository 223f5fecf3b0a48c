/*
 * Plays a parsed key script into the emulated keyboard. start_headless installs an idle hook that
 * owns the steps and a position in them; each call of the hook writes the snapshots it comes to,
 * then delivers one step of keys and returns, or throws ScriptEnded when no step is left.
 * Modifiers of a chord stay down between two calls, and a failed snapshot sets a flag that lasts
 * for the whole run.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "host/screen_text.h"
#include "host/session.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

namespace {
bool s_snapshot_failed = false;
}

std::string snapshot(const std::string& path) {
    std::string error;
    if (is_text_snapshot(path)) {
        error = write_text_file(path, screen_text());
        if (error.empty()) return "";
    } else if (pc::write_png(path, &error)) {
        return "";
    }
    s_snapshot_failed = true;
    return error;
}

bool snapshot_failed() { return s_snapshot_failed; }

namespace {

bool is_modifier(pc::Key k) {
    using K = pc::Key;
    return k == K::LeftShift || k == K::RightShift || k == K::LeftCtrl || k == K::RightCtrl || k == K::LeftAlt ||
           k == K::RightAlt;
}

// Input-method bytes in a row are one commit, so that the keyboard keeps what the
// BIOS buffer cannot take yet (a group of many characters) and hands it over whole.
// A chord's closing modifier releases go into `held`, for the next step.
void deliver(const ScriptStep& step, std::vector<KeyEvent::Press>& held) {
    // The last chord's modifiers go up before anything else: after Ctrl+F, a typed "a" would
    // otherwise arrive as Ctrl+A.
    for (const KeyEvent::Press& p : held) pc::key_event(p.key, p.down);
    held.clear();
    std::string text;
    auto commit = [&text] {
        if (!text.empty()) pc::type_gb2312(text);
        text.clear();
    };
    for (const KeyEvent& e : step.events) {
        if (e.kind == KeyEvent::KEYSTROKE) {
            text += char(e.keystroke);
            continue;
        }
        commit();
        size_t end = e.keys.size();
        // Ctrl+F is Ctrl down, F down, F up, Ctrl up: end drops from 4 to 3, and only the last
        // release is held back.
        if (step.chord && &e == &step.events.back())
            while (end > 0 && !e.keys[end - 1].down && is_modifier(e.keys[end - 1].key)) --end;
        for (size_t i = 0; i < end; ++i) pc::key_event(e.keys[i].key, e.keys[i].down);
        held.assign(e.keys.begin() + long(end), e.keys.end());
    }
    commit();
}

}  // namespace

void start_headless(const char* program, std::vector<ScriptStep> steps) {
    auto script = std::make_shared<std::vector<ScriptStep>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    auto held = std::make_shared<std::vector<KeyEvent::Press>>();
    pc::set_idle_hook([program, script, next, held] {
        for (;;) {
            if (*next >= script->size()) throw ScriptEnded{};
            const ScriptStep& step = (*script)[(*next)++];
            if (!step.snapshot.empty()) {
                if (std::string e = snapshot(step.snapshot); !e.empty())
                    std::fprintf(stderr, "%s: snapshot: %s\n", program, e.c_str());
                // A snapshot uses up no wait, so the loop goes on to the step after it.
                continue;
            }
            deliver(step, *held);
            return;
        }
    });
}

}  // namespace host
