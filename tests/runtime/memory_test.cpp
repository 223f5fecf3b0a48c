/*
 * Checks how the purging allocators recover from a full far heap, and the list and string helpers
 * beside them. A shortage test fills g_cached_buffers with nodes of known cost, shrinks the heap
 * to what is in use and then makes one request, so the outcome can be predicted to the buffer. The
 * hooks log their slots in file-level variables that SetUp clears. exhaust has to come after the
 * setup allocations, which would otherwise meet the shortage themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pc/farheap.h"
#include "tests/runtime/screen_machine.h"

namespace {

constexpr uint32_t NODE_SIZE = 48;  // costs 64 bytes of heap with its header
constexpr uint32_t NODE_COST = 64;

std::vector<int16_t> g_hook_slots;
void* g_reserve = nullptr;  // what the application gives back from slot 7

int16_t recording_hook(int16_t slot) {
    g_hook_slots.push_back(slot);
    return slot;
}
// Frees the reserve once, at slot 7, and clears the pointer so that a second offer could not free
// it twice. The purge run still expects slots 8 to 19 to be offered after that.
int16_t releasing_hook(int16_t slot) {
    g_hook_slots.push_back(slot);
    if (slot == 7 && g_reserve) {
        pc::farfree(g_reserve);
        g_reserve = nullptr;
    }
    return 0;
}

class Memory : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        g_hook_slots.clear();
        g_reserve = nullptr;
        open_message_area();
        show_message_box(ERR_NO_MEMORY);
        memory_box = grab(message_band());
        close_message_area();
    }

    // Pushes n cached buffers; returns them oldest first.
    std::vector<CachedBuffer*> cache(int n) {
        std::vector<CachedBuffer*> nodes;
        for (int i = 0; i < n; ++i) {
            auto* b = static_cast<CachedBuffer*>(pc::farmalloc(NODE_SIZE));
            // A null from farmalloc would be reported here, because list_push answers LIST_MISSING
            // for null instead of 1.
            EXPECT_EQ(list_push(b, &g_cached_buffers), 1);
            nodes.push_back(b);
        }
        return nodes;
    }
    static std::vector<CachedBuffer*> cached_list() {
        std::vector<CachedBuffer*> v;
        for (CachedBuffer* n = g_cached_buffers; n; n = n->next) v.push_back(n);
        return v;
    }
    // Nothing more fits into the heap.
    static void exhaust() { pc::set_far_heap_capacity(pc::far_heap_capacity() - pc::farcoreleft()); }

    void expect_memory_boxes(size_t n) {
        // ASSERT leaves only this helper, and it keeps the loop from indexing past the end of
        // seen. The count covers the whole test so far, not just the last call.
        ASSERT_EQ(seen.size(), n);
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(seen_rect(i, message_band()), memory_box) << "box " << i;
    }

    std::vector<uint8_t> memory_box;
};

TEST_F(Memory, ListPushAndUnlink) {
    CachedBuffer a{}, b{}, c{}, stranger{};
    // Passed by address, because pushing a node and unlinking the first one both have to move it.
    CachedBuffer* head = nullptr;
    EXPECT_EQ(list_push(nullptr, &head), LIST_MISSING);
    EXPECT_EQ(list_unlink(&a, &head), LIST_MISSING);  // empty list
    for (CachedBuffer* n : {&a, &b, &c}) EXPECT_EQ(list_push(n, &head), 1);
    EXPECT_EQ(head, &c);  // newest first
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);

    EXPECT_EQ(list_unlink(&stranger, &head), LIST_MISSING);
    EXPECT_EQ(list_unlink(nullptr, &head), LIST_MISSING);
    EXPECT_EQ(head, &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);

    EXPECT_EQ(list_unlink(&b, &head), 1);  // from the middle
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(b.next, &a);  // the removed node keeps its link
    EXPECT_EQ(list_unlink(&c, &head), 1);  // the first: the second becomes first
    EXPECT_EQ(head, &a);
    EXPECT_EQ(list_unlink(&a, &head), 1);
    EXPECT_EQ(head, nullptr);
}

// One shortage and its expected outcome. With cached 12 and room_nodes 2 the request needs 2 * 64
// = 128 bytes, so the two oldest buffers go and kept is 10.
struct PurgeCase {
    const char* name;
    bool fresh;
    int cached;
    int room_nodes;    // heap room the request needs, in cached buffers' worth
    bool hook_frees;   // the application releases that room from slot 7
    int kept;          // cached buffers left (the newest)
    bool hook_called;  // slots 0..19 offered once
    bool succeeds;     // else one memory message and null
};

void PrintTo(const PurgeCase& c, std::ostream* os) { *os << c.name; }

class Purge : public Memory, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(Purge, FreesCacheThenAsksTheApplicationThenTellsTheUser) {
    const PurgeCase& c = GetParam();
    set_release_handler(c.hook_frees ? releasing_hook : recording_hook);
    const uint32_t room = NODE_COST * uint32_t(c.room_nodes);
    // A resized block costs 64 bytes now and 64 + room afterwards.
    void* block = nullptr;
    if (!c.fresh) {
        block = pc::farmalloc(32);
        std::memset(block, 0x5A, 32);
    }
    // With its 16-byte header the reserve takes exactly room bytes, the same as the fresh request
    // below: for room_nodes 2, 112 + 16 = 128.
    if (c.hook_frees) g_reserve = pc::farmalloc(room - 16);
    auto nodes = cache(c.cached);
    exhaust();
    uint32_t blocks_before = pc::far_heap_blocks();

    void* p = c.fresh ? alloc_or_purge(uint16_t(room - 16)) : realloc_or_purge(block, uint16_t(32 + room));

    // The vectors hold addresses of buffers that may be freed by now, so they are only compared
    // and must not be dereferenced. Nodes run oldest first and the list newest first, hence the
    // reversal.
    std::vector<CachedBuffer*> newest(nodes.end() - c.kept, nodes.end());
    std::vector<CachedBuffer*> expected(newest.rbegin(), newest.rend());
    EXPECT_EQ(cached_list(), expected);
    if (c.kept == 0) {
        EXPECT_EQ(g_cached_buffers, nullptr);
    }
    std::vector<int16_t> slots;
    if (c.hook_called)
        for (int16_t s = 0; s < RELEASE_SLOTS; ++s) slots.push_back(s);
    EXPECT_EQ(g_hook_slots, slots);
    // Each purged buffer is one heap block, and so is the reserve. A fresh success adds one block
    // back; a successful resize leaves the count alone.
    int freed = c.cached - c.kept + (c.hook_frees ? 1 : 0);
    if (c.succeeds) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(pc::far_heap_blocks(), blocks_before - uint32_t(freed) + (c.fresh ? 1 : 0));
        if (!c.fresh) {
            EXPECT_EQ(static_cast<uint8_t*>(p)[31], 0x5A);
        }
    } else {
        EXPECT_EQ(p, nullptr);
        expect_memory_boxes(1);
        EXPECT_EQ(pc::far_heap_blocks(), blocks_before - uint32_t(freed));
        if (!c.fresh) {
            // The block that could not grow is still allocated and unchanged.
            auto* b = static_cast<uint8_t*>(block);
            for (int i = 0; i < 32; ++i) ASSERT_EQ(b[i], 0x5A);
            pc::farfree(block);
            EXPECT_EQ(pc::far_heap_blocks(), blocks_before - uint32_t(freed) - 1);
        }
    }
}

// Buffers beyond the newest ten go first, and the ten only when that is not enough. CacheNotEnough
// frees all 12, 12 * 64 = 768 bytes, against the 832 needed, so the slots are offered and then the
// box appears. A resize goes from the empty cache straight to the box.
INSTANTIATE_TEST_SUITE_P(
    Shortages, Purge,
    ::testing::Values(
        PurgeCase{"TwelveCachedTheTwoOldestGo", true, 12, 2, false, 10, false, true},
        PurgeCase{"ElevenCachedTheOldestGoes", true, 11, 1, false, 10, false, true},
        PurgeCase{"TwelveCachedAllNeededTakesTwoPasses", true, 12, 12, false, 0, false, true},
        PurgeCase{"ThreeCachedAllGoInOnePass", true, 3, 3, false, 0, false, true},
        PurgeCase{"EmptyListTheApplicationReleases", true, 0, 2, true, 0, true, true},
        PurgeCase{"EmptyListNothingToRelease", true, 0, 1, false, 0, true, false},
        PurgeCase{"CacheNotEnough", true, 12, 13, false, 0, true, false},
        PurgeCase{"ResizeTwelveCached", false, 12, 2, false, 10, false, true},
        PurgeCase{"ResizeEmptyListNeverAsksTheApplication", false, 0, 1, false, 0, false, false},
        PurgeCase{"ResizeCacheNotEnough", false, 12, 13, false, 0, false, false}),
    [](const ::testing::TestParamInfo<PurgeCase>& i) { return std::string(i.param.name); });

TEST_F(Memory, AllocationWithRoomTouchesNothing) {
    auto nodes = cache(12);
    set_release_handler(recording_hook);
    void* p = alloc_or_purge(1000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cached_list().size(), 12u);
    EXPECT_TRUE(g_hook_slots.empty());
    EXPECT_TRUE(seen.empty());
}

TEST_F(Memory, ReleaseHookOfEnvsetReleasesNothing) {
    for (int16_t s = 0; s < RELEASE_SLOTS; ++s) EXPECT_EQ(release_hook(s), s);
}

TEST_F(Memory, JoinStrings) {
    uint32_t left = pc::farcoreleft();
    char* s = join_strings("\xA3\xB1\xA3\xB2", "\xA3\xAF", "0123456789", static_cast<const char*>(nullptr));
    ASSERT_NE(s, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows, and \xAF would
    // swallow the 0123456789.
    EXPECT_STREQ(s, "\xA3\xB1\xA3\xB2\xA3\xAF" "0123456789");
    // 16 bytes and the terminator: two paragraphs and the header.
    EXPECT_EQ(left - pc::farcoreleft(), 48u);
    pc::farfree(s);

    uint32_t blocks = pc::far_heap_blocks();
    EXPECT_EQ(join_strings(nullptr, "x", static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(pc::far_heap_blocks(), blocks);
    EXPECT_TRUE(seen.empty());

    // More than a 16-bit block can hold: refused, never truncated.
    std::string half(40000, 'x');
    // 80000 characters and the terminator make 80001, which cut to 16 bits would be 14465: a small
    // request that could succeed and then be overrun.
    EXPECT_EQ(join_strings(half.c_str(), half.c_str(), static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(pc::far_heap_blocks(), blocks);
    expect_memory_boxes(1);

    exhaust();
    // With no cached buffers to free, even these 3 bytes fail. The count of 2 includes the box
    // from the oversized request.
    EXPECT_EQ(join_strings("a", "b", static_cast<const char*>(nullptr)), nullptr);
    expect_memory_boxes(2);
}

}  // namespace
