/*
 * Checks how a key script becomes a list of steps, and that malformed scripts give an error
 * message instead. The valid scripts go through parse, which expects an empty message and hands
 * back the steps. Tests of named keys and single typed characters then flatten a step with presses
 * and compare it with same, in exact order of downs and ups. Chinese text and text in a group are
 * checked on the events themselves, as they carry GB2312 bytes rather than key presses.
 */
#include <gtest/gtest.h>

#include "host/keyscript.h"

namespace {

using host::KeyEvent;
using host::ScriptStep;
using pc::Key;

// A parse error is recorded without ending the test, and the steps are returned regardless, so
// callers assert the step count before they index.
std::vector<ScriptStep> parse(const std::string& s) {
    std::vector<ScriptStep> steps;
    std::string e = host::parse_key_script(s, steps);
    EXPECT_EQ(e, "") << s;
    return steps;
}

// Joins the presses of all events in order, so a comparison does not depend on how a step divides
// them among its events.
std::vector<KeyEvent::Press> presses(const ScriptStep& s) {
    std::vector<KeyEvent::Press> all;
    for (const KeyEvent& e : s.events) all.insert(all.end(), e.keys.begin(), e.keys.end());
    return all;
}

// In b, true stands for down and false for up. Comparing the sizes first keeps the index within
// both vectors and makes a missing or extra press a mismatch.
bool same(const std::vector<KeyEvent::Press>& a, const std::vector<std::pair<Key, bool>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].first || a[i].down != b[i].second) return false;
    return true;
}

TEST(KeyScript, NamedKeysWithModifiersPressAndReleaseInOrder) {
    auto steps = parse("Enter Shift+Tab Ctrl+Break Alt+N PgDn");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_TRUE(same(presses(steps[0]), {{Key::Enter, true}, {Key::Enter, false}}));
    EXPECT_TRUE(same(presses(steps[1]),
                     {{Key::LeftShift, true}, {Key::Tab, true}, {Key::Tab, false}, {Key::LeftShift, false}}));
    // Break is the script's name for Key::Pause.
    EXPECT_TRUE(same(presses(steps[2]),
                     {{Key::LeftCtrl, true}, {Key::Pause, true}, {Key::Pause, false}, {Key::LeftCtrl, false}}));
    EXPECT_TRUE(same(presses(steps[3]),
                     {{Key::LeftAlt, true}, {Key::N, true}, {Key::N, false}, {Key::LeftAlt, false}}));
    EXPECT_TRUE(same(presses(steps[4]), {{Key::PageDown, true}, {Key::PageDown, false}}));
}

TEST(KeyScript, TextIsTypedOneCharacterAStep) {
    auto steps = parse("\"aB:\"");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(same(presses(steps[0]), {{Key::A, true}, {Key::A, false}}));
    EXPECT_TRUE(same(presses(steps[1]),
                     {{Key::LeftShift, true}, {Key::B, true}, {Key::B, false}, {Key::LeftShift, false}}));
    // A colon has no key of its own on the US layout: it is Shift with the semicolon key.
    EXPECT_TRUE(same(presses(steps[2]), {{Key::LeftShift, true},
                                         {Key::Semicolon, true},
                                         {Key::Semicolon, false},
                                         {Key::LeftShift, false}}));
}

TEST(KeyScript, ChineseArrivesAsGb2312KeystrokesOfTheInputMethod) {
    auto steps = parse("\"卡片\"");
    ASSERT_EQ(steps.size(), 2u);
    // One character is one step with two keystroke events, lead byte first: 卡 is BF A8.
    ASSERT_EQ(steps[0].events.size(), 2u);
    EXPECT_EQ(steps[0].events[0].kind, KeyEvent::KEYSTROKE);
    EXPECT_EQ(steps[0].events[0].keystroke, 0xBF);
    EXPECT_EQ(steps[0].events[1].keystroke, 0xA8);
    EXPECT_EQ(steps[1].events[0].keystroke, 0xC6);
    EXPECT_EQ(steps[1].events[1].keystroke, 0xAC);
}

// Inside a group a text is one commit, Latin letters as its bytes like the rest.
TEST(KeyScript, ATextInAGroupIsOneCommitOfItsBytes) {
    auto steps = parse("{ \"Ab卡\" Enter }");
    ASSERT_EQ(steps.size(), 1u);
    // Two Latin letters, the two bytes of 卡 and Enter make five events.
    ASSERT_EQ(steps[0].events.size(), 5u);
    const uint16_t bytes[] = {'A', 'b', 0xBF, 0xA8};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[0].events[i].kind, KeyEvent::KEYSTROKE) << i;
        EXPECT_EQ(steps[0].events[i].keystroke, bytes[i]) << i;
    }
    EXPECT_EQ(steps[0].events[4].kind, KeyEvent::KEYS);
    // The group's text, shown in messages, holds the text once, as written.
    EXPECT_EQ(steps[0].text, "{ \"Ab卡\" Enter }");
}

// Only a named key standing alone keeps its modifiers down until the next step.
TEST(KeyScript, NamedKeysAloneAreChords) {
    auto steps = parse("Ctrl+F Tab \"B\" { Shift+Esc }");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0].chord);
    EXPECT_TRUE(steps[1].chord);
    // Neither the Shift that a capital B needs nor a lone named key inside braces makes a chord.
    EXPECT_FALSE(steps[2].chord);
    EXPECT_FALSE(steps[3].chord);
}

TEST(KeyScript, GroupsSnapshotsAndEscapes) {
    // Once C++ has read the literal, the last text holds an escaped quote and an escaped
    // backslash: two characters, hence two steps after the group and the snapshot.
    auto steps = parse("{ Space \"x\" Down } snap:a.png \"\\\"\\\\\"");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].events.size(), 3u);
    EXPECT_EQ(steps[1].snapshot, "a.png");
    EXPECT_TRUE(steps[1].events.empty());
    EXPECT_TRUE(same(presses(steps[2]), {{Key::LeftShift, true},
                                         {Key::Quote, true},
                                         {Key::Quote, false},
                                         {Key::LeftShift, false}}));
    EXPECT_TRUE(same(presses(steps[3]), {{Key::Backslash, true}, {Key::Backslash, false}}));
    // An empty script is valid: no error and no steps.
    EXPECT_TRUE(parse("").empty());
}

TEST(KeyScript, MalformedScriptsAreRefused) {
    // Shift+a fails though Alt+N parses, as key names are matched by case. The bytes E2 82 AC are
    // the euro sign, which GB2312 lacks.
    for (const char* bad : {"Enterr", "\"open", "{ Tab", "Tab }", "{ { Tab } }", "Shift+", "Ctrl+Ü", "\"\"",
                            "snap:", "{ snap:x.png }", "\"\xE2\x82\xAC\"", "Shift+a", "{ }", "\"open\nline",
                            "\"\xC0\n\"", "Ctrl+\x1B[2J"}) {
        std::vector<ScriptStep> steps;
        std::string e = host::parse_key_script(bad, steps);
        EXPECT_NE(e, "") << bad;
        // One line of text: what the script held is shown, its control bytes escaped.
        for (char c : e) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != '\x7F') << e;
    }
}

}  // namespace
