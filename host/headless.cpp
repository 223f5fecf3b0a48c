#include <cstdio>
#include <memory>
#include <string>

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
    if (pc::write_png(path, &error)) return "";
    s_snapshot_failed = true;
    return error;
}

bool snapshot_failed() { return s_snapshot_failed; }

namespace {

// Input-method bytes in a row are one commit, so that the keyboard keeps what the
// BIOS buffer cannot take yet (a group of many characters) and hands it over whole.
void deliver(const ScriptStep& step) {
    std::string text;
    auto commit = [&text] {
        if (!text.empty()) pc::type_gb2312(text);
        text.clear();
    };
    for (const KeyEvent& e : step.events) {
        if (e.kind == KeyEvent::KEYSTROKE) {
            text += char(e.keystroke);
        } else {
            commit();
            for (const KeyEvent::Press& p : e.keys) pc::key_event(p.key, p.down);
        }
    }
    commit();
}

}  // namespace

void start_headless(std::vector<ScriptStep> steps) {
    auto script = std::make_shared<std::vector<ScriptStep>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    pc::set_idle_hook([script, next] {
        for (;;) {
            if (*next >= script->size()) throw ScriptEnded{};
            const ScriptStep& step = (*script)[(*next)++];
            if (!step.snapshot.empty()) {
                if (std::string e = snapshot(step.snapshot); !e.empty()) std::fprintf(stderr, "snapshot: %s\n", e.c_str());
                continue;
            }
            deliver(step);
            return;
        }
    });
}

}  // namespace host
