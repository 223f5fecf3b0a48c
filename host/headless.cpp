#include <cstdio>
#include <memory>

#include "host/session.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

std::string snapshot(const std::string& path) {
    std::string error;
    if (!pc::write_png(path, &error)) return error;
    return "";
}

namespace {

void deliver(const ScriptStep& step) {
    for (const KeyEvent& e : step.events) {
        if (e.kind == KeyEvent::KEYSTROKE) {
            pc::store_keystroke(e.keystroke);
        } else {
            for (const KeyEvent::Press& p : e.keys) pc::key_event(p.key, p.down);
        }
    }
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
