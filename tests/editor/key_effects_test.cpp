// What keys do to the text, the cursor, the changed flag, the status boxes and the
// far heap, against the key model at every idle moment: the cases where a key's
// effect depends on how it comes (queued, held down, ahead of the run), and long
// random runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "key_model.h"

using namespace edtest;

namespace {

class KeyEffects : public ::testing::Test {
protected:
    void TearDown() override { save_png_on_failure(); }
};

const std::string LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40

std::string twelve_lines() {
    std::string s;
    for (char c = 'a'; c < 'a' + 12; ++c) s += std::string(1, c) + "\n";
    return s;
}

struct EffectCase {
    const char* name;
    ModelSetup setup;
    std::string start;
    std::vector<Step> script;  // it ends the run
    std::string want;          // the text handed back
    int16_t result;
    std::string type_ahead;  // in the buffer when the run starts
};

const ModelSetup FOUR_ROWS = {10, 3, 19, 6, 200};
const ModelSetup BREAKING_LINES = {10, 3, 19, 6, 200, 2};

ModelSetup with_null_slot(ModelSetup s, int slot) {
    s.hooks[size_t(slot)].reset();
    return s;
}

// Each case against the model at every idle moment, and for the text and result
// that it is about.
void run_cases(const std::vector<EffectCase>& cases) {
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        boot_editor_screen();
        Outcome o = run_against_model(c.setup, c.start, c.script, c.type_ahead);
        EXPECT_EQ(o.text, c.want);
        EXPECT_EQ(o.result, c.result);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST_F(KeyEffects, RepeatsDecideHowMuchAKeyDoes) {
    run_cases({
        // A held key's repeats come one at a time, so no pause finds any waiting:
        // repeats 0, 0, 1, ... 7 take one character a key up to the sixth, then three.
        {"Del held down takes three a key from its fifth repeat", FOUR_ROWS, LETTERS,
         {held_down(Key::Delete, 9), key(Key::Tab)}, LETTERS.substr(15), 22},
        {"Backspace held down takes three a key from its fifth repeat", FOUR_ROWS, LETTERS,
         {keys(Key::Right, 30), held_down(Key::Backspace, 9), key(Key::Tab)},
         LETTERS.substr(0, 15) + LETTERS.substr(30), 22},
        {"a held Backspace stops at the text start", FOUR_ROWS, LETTERS,
         {keys(Key::Right, 5), held_down(Key::Backspace, 8), key(Key::Tab)}, LETTERS.substr(5), 22},
        // Queued keys: the pause drops the rest once the repeats reach its threshold,
        // and the key that finds them still does its work.
        {"queued Dels stop at the second repeat", FOUR_ROWS, LETTERS, {keys(Key::Delete, 12), key(Key::Tab)},
         LETTERS.substr(4), 22},
        {"queued Enters stop at the third repeat", BREAKING_LINES, "ab", {keys(Key::Enter, 12), key(Key::Tab)},
         "\n\n\n\n\nab", 22},
        {"queued Homes stop at the fourth repeat", FOUR_ROWS, twelve_lines(), {keys(Key::Home, 12), key(Key::Tab)},
         twelve_lines().substr(12), 22},
    });
}

TEST_F(KeyEffects, ChangedFlag) {
    run_cases({
        {"typing into a full text sets it", {10, 3, 19, 6, 5}, "abcde", {typed("x"), key(Key::Tab)}, "abcde", 22},
        {"Del at the end of the text sets it", FOUR_ROWS, "abc", {keys(Key::Right, 3), key(Key::Delete), key(Key::Tab)},
         "abc", 22},
        {"Backspace at the start sets it", FOUR_ROWS, "abc", {key(Key::Backspace), key(Key::Tab)}, "abc", 22},
        {"Del in the empty text leaves it", FOUR_ROWS, "", {key(Key::Delete), key(Key::Esc)}, "", 23},
        {"Home at the end of the text leaves it", FOUR_ROWS, "ab\ncd",
         {keys(Key::Right, 5), key(Key::Home), key(Key::Esc)}, "ab\ncd", 23},
        {"Enter into a full text leaves it", {10, 3, 19, 6, 2, 2}, "ab", {key(Key::Enter), key(Key::Esc)}, "ab", 23},
    });
}

TEST_F(KeyEffects, StatusBoxesFollowTheCursorAndTheMode) {
    run_cases({
        {"Left and Right over row ends show the new line", FOUR_ROWS, LETTERS.substr(0, 25),
         {keys(Key::Right, 12), keys(Key::Right, 9), key(Key::Left), keys(Key::Left, 2), key(Key::Esc)},
         LETTERS.substr(0, 25), 23},
        {"Ins shows the mode it switches to", FOUR_ROWS, "abc",
         {key(Key::Insert), typed("x"), key(Key::Insert), typed("y"), key(Key::Tab)}, "xybc", 22},
    });
}

TEST_F(KeyEffects, TextSetAsideAndKeysAroundTheRun) {
    run_cases({
        {"a second Esc puts the first text set aside away", FOUR_ROWS, "abc",
         {typed("x"), key(Key::Esc), typed("yy"), key(Key::Esc), key(Key::Esc, {Key::LeftShift}), key(Key::Esc),
          key(Key::Esc)},
         "abc", 23},
        {"Shift+Esc after Esc on an emptied text has nothing to bring back", FOUR_ROWS, "ab",
         {key(Key::Delete), key(Key::Delete), key(Key::Esc), key(Key::Esc, {Key::LeftShift}), key(Key::Tab)}, "ab",
         22},
        {"keys typed ahead of the run are dropped", FOUR_ROWS, "abc", {key(Key::Tab)}, "abc", 22, "zz"},
        {"keys queued behind the ending key are dropped", FOUR_ROWS, "abc", {typed("x"), keys(Key::Tab, 3)}, "xabc",
         22},
        {"keys queued behind an ending hook key are dropped", with_null_slot(FOUR_ROWS, 2), "abc", {keys(Key::F3, 4)},
         "abc", 2},
    });
}

// Long runs of random keys, queued, held down and typed, in several windows; the
// hooks hand over text and the Shift+arrow slots are set, so that F1, F2 and the
// Shift+arrows move on instead of ending the run.
Step random_step(std::mt19937& rng) {
    const std::vector<Key> none, shift{Key::LeftShift}, ctrl{Key::LeftCtrl};
    switch (rng() % 24) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        // At most 14 bytes: the BIOS buffer holds 15 keystrokes. E0h is the key
        // reader's mark of the cursor block, no lead byte.
        std::string t = random_chars(rng, 1 + int(rng() % (rng() % 4 ? 3 : 7)), "\xA1\xA1");
        std::replace(t.begin(), t.end(), '\xE0', '\xE1');
        return typed(t);
    }
    case 6: return key(Key::Enter, rng() % 4 ? shift : none);
    case 7: return keys(Key::Enter, 2 + int(rng() % 6), shift);
    case 8: case 9: return rng() % 2 ? keys(Key::Backspace, 1 + int(rng() % 8)) : held_down(Key::Backspace, 2 + int(rng() % 9));
    case 10: case 11: return rng() % 2 ? keys(Key::Delete, 1 + int(rng() % 8)) : held_down(Key::Delete, 2 + int(rng() % 9));
    case 12: return keys(Key::Home, 1 + int(rng() % 7));
    case 13: return key(Key::Home, shift);
    case 14: case 15: {
        Key k = rng() % 2 ? Key::Left : Key::Right;
        return rng() % 3 ? keys(k, 1 + int(rng() % 12)) : held_down(k, 2 + int(rng() % 12), rng() % 4 ? none : shift);
    }
    case 16: return key(rng() % 2 ? Key::A : Key::F, ctrl);
    case 17: return keys(Key::L, 1 + int(rng() % 4), ctrl);
    case 18: return keys(rng() % 2 ? Key::J : Key::Enter, 1 + int(rng() % 4), ctrl);
    case 19: return key(Key::Insert);
    case 20: return key(rng() % 2 ? Key::F1 : Key::F2, rng() % 3 ? none : shift);
    case 21: return key(rng() % 3 ? Key::Up : Key::O, rng() % 2 ? ctrl : none);
    case 22: return key(Key::Esc, rng() % 4 ? shift : none);
    default: return key(Key::End);
    }
}

TEST_F(KeyEffects, RandomKeysDoWhatTheModelSays) {
    const ModelSetup windows[] = {{10, 3, 19, 6, 300, 2}, {20, 5, 26, 7, 120, 1}, {2, 2, 4, 9, 60, 2},
                                  {30, 4, 59, 4, 40, 2}, {36, 5, 60, 5, 24, 1}, {40, 2, 40, 6, 30, 2}};
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::mt19937 rng(7u + unsigned(run));
        ModelSetup setup = windows[size_t(run) % std::size(windows)];
        setup.insert = run % 3 != 2;
        setup.hooks[0] = "\xC4\xE3" "h";
        setup.hooks[1] = std::string(30, 'w');
        setup.hooks[9] = "\n";
        setup.hooks[HOOK_SHIFT_LEFT] = setup.hooks[HOOK_SHIFT_RIGHT] = std::string();
        boot_editor_screen();
        std::vector<Step> script;
        for (int k = 0; k < 300; ++k) script.push_back(random_step(rng));
        // Esc twice more ends it whatever came before: the first may only revert.
        script.push_back(key(Key::Esc));
        script.push_back(key(Key::Esc));
        // Where the random keys end the run early, the rest of the script stays unread.
        run_against_model(setup, run % 2 ? "ab\xB0\xA1 cd" : "", script);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
