/*
 * Checks the chunked text store against fixed layouts whose expected text, chunk sizes and
 * positions are written out by hand. The usual path is that build() lays the given pieces out as
 * separate chunks, pos_at() turns a byte offset into a position, a store function runs, and
 * text(), counts() and offset_of() read the outcome back as plain values. The store keeps its
 * state in globals such as g_edit_chunks, g_edit_pos and g_edit_len, so the table-driven tests
 * call power_on() again for each case. The memory tests shrink the far heap to what is in use,
 * after building, to force compaction or failure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "store_fixture.h"

using namespace edtest;

namespace {

class TextStore : public ::testing::Test {
protected:
    void SetUp() override { power_on(); }
    // insert_bytes reports here where the new text begins; tests compare it with the cursor's
    // offset from before the insertion.
    TextPos at{};
};

TEST_F(TextStore, StepsByteAndCharacterAcrossChunks) {
    build({"a\xB0", "\xA1" "b"});  // the double-byte character is split
    TextPos p = g_edit_pos;
    EXPECT_EQ(step_char(&p), 1);
    // The lead byte is at index 1 of the first chunk and its trail byte at index 0 of the second,
    // so one step has to cross the link and stop at index 1 there.
    EXPECT_EQ(step_char(&p), 2);
    EXPECT_EQ(p.chunk, g_edit_chunks->next);
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(step_char(&p), 1);
    EXPECT_EQ(p.index, 2);  // the end: (last chunk, its count)
    EXPECT_EQ(step_char(&p), 0);
    EXPECT_EQ(step_byte(&p), 0);

    EXPECT_EQ(back_char(&p), 1);
    EXPECT_EQ(back_char(&p), 2);
    EXPECT_EQ(p.chunk, g_edit_chunks);
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(back_byte(&p), 1);
    EXPECT_EQ(back_byte(&p), 0);
    EXPECT_EQ(p.index, 0);

    // A null chunk with index 0 is the position in a text without chunks; stepping either way must
    // return 0 and not follow the pointer.
    TextPos empty{nullptr, 0};
    EXPECT_EQ(step_byte(&empty), 0);
    EXPECT_EQ(back_byte(&empty), 0);
    EXPECT_EQ(step_char(&empty), 0);
    EXPECT_EQ(back_char(&empty), 0);
}

// A trail byte can itself look like a lead byte, so the bytes just before a position don't settle
// the width. In B0 A1 41, looking back from the end could pair A1 with 41; scanning from the start
// takes B0 A1 first and leaves 41 alone, hence width 1, landing at 2. The split variants ask the
// same across chunk links.
TEST_F(TextStore, BackCharSettlesAmbiguousPairsByRescan) {
    struct Case {
        std::vector<std::string> pieces;
        int width;
        int lands_at;
    } cases[] = {
        {{"\xB0\xA1\x41"}, 1, 2},
        {{"\x41\xB0\xA1"}, 2, 1},
        {{"\xB0", "\xA1\x41"}, 1, 2},
        {{"\xB0\xA1", "\x41"}, 1, 2},
        {{"\x41", "\xB0", "\xA1"}, 2, 1},
        {{"\xB0\xA1\xB0\xA1"}, 2, 2},
        {{"\xB0\xA1\xB0", "\xA1"}, 2, 2},
        {{"\x41\xB0\xA1\xB0", "\xA1"}, 2, 3},
    };
    for (const Case& c : cases) {
        power_on();
        build(c.pieces);
        TextPos p = pos_at(g_edit_len);
        EXPECT_EQ(back_char(&p), c.width) << text();
        EXPECT_EQ(offset_of(p), c.lands_at) << text();
    }
}

TEST_F(TextStore, BackCharRescansFromTheCursorsLineOrTheOneBefore) {
    // "ab" then two double-byte characters: from the end, only a scan from a real
    // character start tells that the last two bytes form one character.
    build({"\xB0\xA1\xB0\xA1\xB0\xA1"});
    LineStart first{nullptr, nullptr, {g_edit_chunks, 0}, 1};
    // The second line starts at byte 2, a real character start, so a scan from there passes 2, 4
    // and 6 and finds the last character at 4.
    LineStart second{&first, nullptr, {g_edit_chunks, 2}, 2};
    first.next = &second;
    g_edit_lines = &first;
    g_edit_left = 10;

    g_edit_cur_line = &second;
    g_edit_col = 12;  // inside the line: its own start is the known start
    TextPos p = pos_at(6);
    EXPECT_EQ(back_char(&p), 2);
    EXPECT_EQ(offset_of(p), 4);

    // A column equal to g_edit_left means the cursor is at its line's start, where that start
    // can't help to look back beyond it.
    g_edit_col = 10;  // first column: the previous line's start is used
    p = pos_at(6);
    EXPECT_EQ(back_char(&p), 2);
    EXPECT_EQ(offset_of(p), 4);

    // The column still equals g_edit_left, so the scan wants the line before the first one. With
    // no known start to scan from, back_char gives 0 although p is at byte 6.
    g_edit_cur_line = &first;  // and there is none before line 1
    p = pos_at(6);
    EXPECT_EQ(back_char(&p), 0);
    // The line records are locals of this test, so the globals must let go of them before it
    // returns.
    g_edit_lines = nullptr;
    g_edit_cur_line = nullptr;
}

TEST_F(TextStore, LoneLeadByteAtTheEndIsOneCharacter) {
    build({"a\xB0"});
    TextPos p = pos_at(1);
    EXPECT_EQ(step_char(&p), 1);
    EXPECT_EQ(offset_of(p), 2);
    EXPECT_EQ(back_char(&p), 1);
    EXPECT_EQ(offset_of(p), 1);
}

TEST_F(TextStore, InsertIntoEmptyTextMakesChunksAndLeavesCursorAtEnd) {
    std::string s(170, 'x');
    EXPECT_EQ(insert_bytes(s.data(), int16_t(s.size()), &at), 1);
    // A chunk holds at most 80 bytes, so 170 bytes fill two chunks and leave 10 for a third.
    EXPECT_EQ(counts(), (std::vector<int>{80, 80, 10}));
    EXPECT_EQ(offset_of(at), 0);
    EXPECT_EQ(offset_of(g_edit_pos), 170);
    expect_invariants("empty");

    TextPos none{nullptr, 0};
    // A count of zero is no failure: the result is 0, not -1, and the position stays null.
    EXPECT_EQ(insert_chunks("abc", 0, nullptr, &none), 0);
    EXPECT_EQ(none.chunk, nullptr);
}

TEST_F(TextStore, InsertAtEndOfFullChunkAddsChunksOf80And1) {
    build({std::string(80, 'a')});
    g_edit_pos = pos_at(80);
    std::string s(81, 'b');
    EXPECT_EQ(insert_bytes(s.data(), 81, &at), 1);
    EXPECT_EQ(counts(), (std::vector<int>{80, 80, 1}));
    // The reported start is in the first new chunk, not at index 80 of the old one, though both
    // stand for offset 80.
    EXPECT_EQ(at.chunk, g_edit_chunks->next);
    EXPECT_EQ(offset_of(g_edit_pos), 161);
    expect_invariants("append");
}

// The expected counts show the order of preference: use room in the cursor's chunk, then, at a
// chunk start, room at the end of the previous chunk, and only then a new chunk. Splitting 80
// bytes at 30 leaves 30 and 50; two new bytes join the first half to make 32, but 60 would make
// 90, so they get a chunk of their own.
TEST_F(TextStore, InsertModeCases) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int cursor;
        std::string src;
        std::vector<int> counts;
    } cases[] = {
        {"fits in the chunk", {"abcd"}, 2, "XY", {6}},
        {"chunk start, previous has room", {"ab", std::string(80, 'c')}, 2, "XY", {4, 80}},
        {"chunk start, no room before", {std::string(80, 'a'), std::string(80, 'c')}, 80, "XY", {80, 2, 80}},
        {"text start of a full chunk", {std::string(80, 'a')}, 0, "XY", {2, 80}},
        {"split a full chunk", {std::string(80, 'a')}, 30, "XY", {32, 50}},
        {"split, then new chunks", {std::string(80, 'a')}, 30, std::string(60, 'X'), {30, 60, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        build(c.pieces);
        std::string want = text();
        want.insert(size_t(c.cursor), c.src);
        g_edit_pos = pos_at(c.cursor);
        EXPECT_EQ(insert_bytes(c.src.data(), int16_t(c.src.size()), &at), 1);
        EXPECT_EQ(text(), want);
        EXPECT_EQ(counts(), c.counts);
        EXPECT_EQ(offset_of(at), c.cursor);
        EXPECT_EQ(offset_of(g_edit_pos), c.cursor + int(c.src.size()));
        expect_invariants(c.name);
    }
}

// Text that doesn't fit is cut, never in the middle of a double-byte character. With a limit of 7
// and 4 bytes present, 3 are free: x and the first pair fit, the second pair is dropped.
// Overwriting at 1 in a full text of 4 has 4 - 1 = 3 bytes of room, so XYZW loses its W. When
// nothing fits, the result is 0 and the text is unchanged.
TEST_F(TextStore, RoomCutsAtCharacterBoundaries) {
    struct Case {
        uint8_t insert;
        int max;
        std::string start;
        int cursor;
        std::string src;
        int result;
        std::string want;
    } cases[] = {
        {1, 5, "abcd", 4, "\xB0\xA1", 0, "abcd"},  // one byte of room, a double-byte character
        {1, 7, "abcd", 0, "x\xB0\xA1\xB0\xA1", 1, "x\xB0\xA1" "abcd"},
        {1, 4, "abcd", 0, "x", 0, "abcd"},
        // Overwrite: the limit counts the bytes before the cursor, so a full text
        // can still be overwritten.
        {0, 4, "abcd", 1, "XYZW", 1, "aXYZ"},
        {0, 4, "abcd", 3, "\xB0\xA1", 0, "abcd"},
        {0, 6, "abcd", 2, "XYZW", 1, "abXYZW"},  // past the end: the rest is appended
        {0, 5, "abcd", 2, "XYZW", 1, "abXYZ"},
    };
    for (const Case& c : cases) {
        power_on();
        g_edit_max_len = int16_t(c.max);
        g_edit_insert = c.insert;
        build({c.start});
        g_edit_pos = pos_at(c.cursor);
        EXPECT_EQ(insert_bytes(c.src.data(), int16_t(c.src.size()), &at), c.result) << c.want;
        EXPECT_EQ(text(), c.want);
        expect_invariants(c.want.c_str());
    }
}

// If the source ends on the first half of a double-byte character, the second half becomes a
// space; left alone, it could pair with the byte after it and change how the rest is read. For C0
// C1 over a B0 A1 z, C0 replaces a, C1 replaces B0 and A1 turns into a space. The cursor stops
// after the new bytes, on that space.
TEST_F(TextStore, OverwriteReplacesWholeCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int cursor;
        std::string src;
        std::string want;
        int cursor_after;
    } cases[] = {
        {"ascii over double-byte leaves a space", {"\xB0\xA1z"}, 0, "x", "x z", 1},
        {"same, the pair split over chunks", {"\xB0", "\xA1z"}, 0, "x", "x z", 1},
        {"double-byte over two ascii", {"abz"}, 0, "\xB0\xA1", "\xB0\xA1z", 2},
        {"double-byte over ascii and half a pair", {"a\xB0\xA1z"}, 0, "\xC0\xC1", "\xC0\xC1 z", 2},
        {"two ascii over a pair", {"\xB0", "\xA1z"}, 0, "xy", "xyz", 2},
        {"over the end appends", {"ab"}, 1, "xyz", "axyz", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        g_edit_insert = 0;
        build(c.pieces);
        g_edit_pos = pos_at(c.cursor);
        EXPECT_EQ(insert_bytes(c.src.data(), int16_t(c.src.size()), &at), 1);
        EXPECT_EQ(text(), c.want);
        EXPECT_EQ(offset_of(at), c.cursor);
        EXPECT_EQ(offset_of(g_edit_pos), c.cursor_after);
        expect_invariants(c.name);
    }
}

// Both ends of the range are included, so from 1 to 2 removes two bytes. Chunks that still hold
// bytes are not merged: deleting 1 to 4 from ab, cd, ef leaves two chunks of one byte.
TEST_F(TextStore, DeleteRangesAndReleaseEmptiedChunks) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int from, to;
        std::vector<int> counts;
        int cursor;
    } cases[] = {
        {"inside a chunk", {"abcdef"}, 1, 2, {4}, 1},
        {"tail of a chunk", {"abc", "def"}, 1, 2, {1, 3}, 1},
        {"a pair split over chunks", {"a\xB0", "\xA1" "b"}, 1, 2, {1, 1}, 1},
        {"whole middle chunk", {"ab", "cd", "ef"}, 2, 3, {2, 2}, 2},
        {"last chunk: cursor to the end", {"ab", "cd"}, 2, 3, {2}, 2},
        {"across three chunks", {"ab", "cd", "ef"}, 1, 4, {1, 1}, 1},
        {"everything", {"ab", "cd"}, 0, 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        build(c.pieces);
        std::string want = text();
        want.erase(size_t(c.from), size_t(c.to - c.from + 1));
        unsigned blocks = pc::far_heap_blocks();
        delete_bytes(pos_at(c.from), pos_at(c.to));
        EXPECT_EQ(text(), want);
        EXPECT_EQ(counts(), c.counts);
        // Each emptied chunk must give its heap block back: three pieces with two left means one
        // block fewer.
        EXPECT_EQ(pc::far_heap_blocks(), blocks - (c.pieces.size() - c.counts.size()));
        EXPECT_EQ(offset_of(g_edit_pos), c.cursor);
        expect_invariants(c.name);
    }
    // This looks at the state left by the last case, which deletes everything, so that case has to
    // stay last in the table.
    EXPECT_EQ(g_edit_pos.chunk, nullptr);
    EXPECT_EQ(g_edit_pos.index, 0);
}

TEST_F(TextStore, CopyOutFollowsChunksAndReplacesTheOldString) {
    build({"ab\xB0", "\xA1" "cd"});
    char* s = nullptr;
    EXPECT_EQ(copy_out_text(pos_at(1), 4, &s), 1);
    EXPECT_STREQ(s, "b\xB0\xA1" "c");
    char* old = s;
    EXPECT_EQ(copy_out_text(pos_at(4), 100, &s), 1);  // stops at the end of the text
    EXPECT_STREQ(s, "cd");
    EXPECT_NE(s, old);
    unsigned blocks = pc::far_heap_blocks();
    // Offset 6 is the end of the text, so the copy is an empty string. It still takes a block, and
    // the unchanged block count shows that the old string's block was released.
    EXPECT_EQ(copy_out_text(pos_at(6), 5, &s), 1);  // the old one went
    EXPECT_STREQ(s, "");
    EXPECT_EQ(pc::far_heap_blocks(), blocks);

    // The caller's string is never freed; a failure leaves a freed pointer null.
    release_chunks(&g_edit_chunks);
    g_edit_len = 0;
    build({"abc"});  // nothing to compact
    char src[] = "caller";
    // A destination equal to g_edit_src marks the string as the caller's, so copy_out_text must
    // leave both the string and the pointer alone.
    g_edit_src = src;
    char* d = src;
    // Capacity less what is free equals what is in use, so the next allocation finds nothing.
    pc::set_far_heap_capacity(pc::far_heap_capacity() - pc::farcoreleft());
    EXPECT_EQ(copy_out_text(pos_at(0), 3, &d), -1);
    EXPECT_EQ(d, src);
    EXPECT_EQ(copy_out_text(pos_at(0), 100, &s), -1);  // more than the freed block gives back
    EXPECT_EQ(s, nullptr);
    g_edit_src = nullptr;
}

TEST_F(TextStore, CompactionKeepsEveryPositionOnItsByte) {
    // Half-empty chunks in both lists, the heap then exhausted.
    build({"a", "b\xB0", "\xA1" "c", "de", std::string(80, 'f'), "gh", "i"});
    // build() works on g_edit_chunks, so the saved list is made there while the edited list is set
    // aside. The second build changes g_edit_len too, so it is counted again from the edited list.
    TextChunk* edited = g_edit_chunks;
    g_edit_chunks = nullptr;
    build({"12", "34", "5"});
    g_edit_saved = g_edit_chunks;
    g_edit_chunks = edited;
    g_edit_len = chunk_list_length(edited);
    std::string before = text();

    // The offsets cover chunk starts (1, 3, 87), bytes inside chunks (4, 6, 88) and the end (90).
    std::vector<int> offsets = {1, 3, 4, 6, 87, 88, 90};
    std::vector<LineStart> lines(offsets.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        lines[k] = {k ? &lines[k - 1] : nullptr, k + 1 < lines.size() ? &lines[k + 1] : nullptr,
                    pos_at(offsets[k]), int16_t(k + 1)};
    }
    g_edit_lines = &lines[0];
    g_edit_pos = pos_at(84);
    TextPos held = pos_at(90);  // the end of the text
    // A position in a local variable is moved by compaction only while it is held; it is dropped
    // right after the allocation, as the variable won't outlive the test.
    hold_position(&held);
    pc::set_far_heap_capacity(pc::far_heap_capacity() - pc::farcoreleft());
    ASSERT_EQ(pc::farmalloc(1), nullptr);

    // farmalloc has just failed for a single byte, so this can succeed only with memory that
    // compaction frees: the seven edited chunks become two and the three saved ones become one.
    void* block = editor_alloc(sizeof(TextChunk));
    drop_position(&held);
    ASSERT_NE(block, nullptr);
    pc::farfree(block);

    EXPECT_EQ(text(), before);
    EXPECT_EQ(counts(), (std::vector<int>{80, 10}));
    EXPECT_EQ(list_text(g_edit_saved), "12345");
    EXPECT_EQ(g_edit_saved->next, nullptr);
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(offset_of(lines[k].start), offsets[k]) << k;
    // Byte 84 was inside the full chunk of f; it is now at index 4 of the second chunk, as 80 + 4
    // = 84.
    EXPECT_EQ(offset_of(g_edit_pos), 84);
    EXPECT_EQ(offset_of(held), 90);
    EXPECT_EQ(held.index, held.chunk->count);
    expect_invariants("compacted");
    g_edit_lines = nullptr;
}

TEST_F(TextStore, CompactionLeavesRoomForAChunkBeingLinkedIn) {
    // Insert at the start of a full chunk whose predecessor is too full: the new
    // chunk goes between them, and compaction must not close that gap.
    build({std::string(70, 'a'), "b", std::string(80, 'c'), "d"});
    g_edit_pos = pos_at(71);
    pc::set_far_heap_capacity(pc::far_heap_capacity() - pc::farcoreleft());
    std::string s(20, 'X');
    std::string want = text();
    want.insert(71, s);
    EXPECT_EQ(insert_bytes(s.data(), 20, &at), 1);
    EXPECT_EQ(text(), want);
    EXPECT_EQ(offset_of(at), 71);
    EXPECT_EQ(offset_of(g_edit_pos), 91);
    expect_invariants("after compaction");
}

// 40 bytes before the cursor and 50 new ones exceed a chunk, so new chunks are needed, and a
// single full chunk gives compaction nothing to merge. The result must be -1 with no trace of a
// split begun.
TEST_F(TextStore, FailedInsertLeavesTheTextAsItWas) {
    build({std::string(80, 'a')});
    g_edit_pos = pos_at(40);
    pc::set_far_heap_capacity(pc::far_heap_capacity() - pc::farcoreleft());
    std::string s(50, 'X');
    EXPECT_EQ(insert_bytes(s.data(), 50, &at), -1);
    EXPECT_EQ(text(), std::string(80, 'a'));
    EXPECT_EQ(offset_of(g_edit_pos), 40);
    expect_invariants("failed");
}

// The source comes first and the destination second, the reverse of memmove. Copying up by 2 must
// not read bytes it has already overwritten: a plain forward loop would give abababahij. Copying
// down by 3 needs the opposite direction.
TEST_F(TextStore, CopyBytesHandlesOverlapBothWays) {
    char buf[12] = "abcdefghij";
    copy_bytes(buf, buf + 2, 5);
    EXPECT_STREQ(buf, "ababcdehij");
    copy_bytes(buf + 3, buf, 5);
    EXPECT_STREQ(buf, "bcdehdehij");
}

}  // namespace
