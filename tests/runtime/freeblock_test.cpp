// Block numbers of a data file: the ring in memory and the free chain on disk.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/console.h"
#include "runtime/freeblock.h"
#include "tests/dos/screen_drive_fixture.h"

namespace {

constexpr const char* DATA_NAME = "C:\\CARDS.DAT";

class FreeBlocks : public ScreenDrive {
protected:
    void SetUp() override {
        ScreenDrive::SetUp();
        put("CARDS.DAT", "");
        file = DataFile{};
        file.handle = pc::dos_open(DATA_NAME, pc::DOS_O_RDWR | pc::DOS_O_BINARY);
        ASSERT_GE(file.handle, 0);
        std::memset(g_small_file_headers, 0, sizeof g_small_file_headers);
        large.assign(4, LargeFileHeader{});
        g_large_file_headers = large.data();
        g_current_data_file = &file;
        stdout_text.clear();
        pc::ConsoleDevice d;
        d.write = [this](const uint8_t* b, size_t n) { stdout_text.append(reinterpret_cast<const char*>(b), n); };
        pc::set_console_device(d);
    }
    void TearDown() override {
        g_current_data_file = nullptr;
        g_large_file_headers = nullptr;
        pc::set_console_device({});
        ScreenDrive::TearDown();
    }

public:
    SmallFileHeader& small_header() { return g_small_file_headers[file.slot]; }
    LargeFileHeader& large_header() { return large[file.slot]; }

    void make_small(uint8_t kind, uint16_t block_size, uint16_t highest) {
        file.kind = kind;
        file.slot = 3;
        small_header() = SmallFileHeader{};
        small_header().block_size = block_size;
        small_header().highest_block = highest;
    }
    void make_large(uint8_t kind, uint16_t big, uint8_t small, uint16_t highest) {
        file.kind = kind;
        file.slot = 1;
        large_header() = LargeFileHeader{};
        large_header().big_block_size = big;
        large_header().small_block_size = small;
        large_header().highest_big_block = highest;
    }

    // Size and base the caller passes for the current kind.
    uint16_t size() const {
        if (file.kind == 4) return large[file.slot].big_block_size;
        if (file.kind == 5) return large[file.slot].small_block_size;
        return g_small_file_headers[file.slot].block_size;
    }
    uint16_t base() const { return file.kind >= 4 ? BLOCK_BASE_LARGE : BLOCK_BASE_SMALL; }
    uint16_t& chain_head() {
        if (file.kind == 4) return large_header().big_free_head;
        if (file.kind == 5) return large_header().small_free_head;
        return small_header().free_head;
    }
    uint16_t& highest() { return file.kind >= 4 ? large_header().highest_big_block : small_header().highest_block; }

    int16_t alloc(uint16_t* out) { return alloc_block_no(out, size(), base()); }

    std::vector<uint16_t> ring_contents() const {
        const uint16_t* slots = file.kind == 5 ? file.small_ring : file.ring;
        uint16_t h = file.kind == 5 ? file.small_ring_head : file.ring_head;
        uint16_t t = file.kind == 5 ? file.small_ring_tail : file.ring_tail;
        std::vector<uint16_t> v;
        for (; h != t; h = uint16_t((h + 1) % FREE_RING_SIZE)) v.push_back(slots[h]);
        return v;
    }

    // The 6 bytes at the start of block n, straight from the host file.
    std::string link_bytes(uint16_t n) {
        std::string all = get("CARDS.DAT");
        size_t at = base() + size_t(n - 1) * size();
        return at + 6 <= all.size() ? all.substr(at, 6) : std::string();
    }
    // The three words at the start of block n in the file's bytes; blocks in use
    // around it hold 55h bytes.
    void put_link(std::string& all, uint16_t n, uint16_t mark1, uint16_t mark2, uint16_t next) {
        size_t at = base() + size_t(n - 1) * size();
        if (all.size() < at + std::max<size_t>(size(), 6)) all.resize(at + std::max<size_t>(size(), 6), '\x55');
        const char link[6] = {char(mark1), char(mark1 >> 8), char(mark2), char(mark2 >> 8), char(next), char(next >> 8)};
        all.replace(at, 6, link, 6);
    }
    // Writes a chain of the given blocks (in order) and makes it the file's chain.
    void write_chain(const std::vector<uint16_t>& blocks) {
        std::string all = get("CARDS.DAT");
        for (size_t i = 0; i < blocks.size(); ++i)
            put_link(all, blocks[i], 0xFFFF, 0xFFFF, i + 1 < blocks.size() ? blocks[i + 1] : 0);
        put("CARDS.DAT", all);
        chain_head() = blocks.empty() ? 0 : blocks[0];
    }
    // The chain on disk, checked link by link; fails the test when it is broken.
    std::vector<uint16_t> read_chain() {
        std::vector<uint16_t> v;
        for (uint16_t n = chain_head(); n != 0;) {
            std::string link = link_bytes(n);
            if (link.size() != 6 || link.substr(0, 4) != "\xFF\xFF\xFF\xFF") {
                ADD_FAILURE() << "block " << n << " on the chain has no free link";
                break;
            }
            if (v.size() > 70000) {
                ADD_FAILURE() << "the chain runs in a circle";
                break;
            }
            v.push_back(n);
            n = uint16_t(uint8_t(link[4]) | uint8_t(link[5]) << 8);
        }
        return v;
    }
    uint32_t disk_operations() { return pc::dos_operation_count('C'); }

    DataFile file;
    std::vector<LargeFileHeader> large;
    std::string stdout_text;
};

TEST_F(FreeBlocks, GrowsTheFileWithoutDiskAccess) {
    make_small(2, 64, 41);
    uint32_t ops = disk_operations();
    uint16_t n = 0;
    EXPECT_EQ(alloc(&n), 1);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(highest(), 42);
    EXPECT_EQ(disk_operations(), ops);
}

TEST_F(FreeBlocks, RefillReadsNineLinksAtATime) {
    make_small(3, 32, 40);
    const std::vector<uint16_t> chain = {7, 30, 2, 19, 11, 5, 40, 23, 8, 13, 1, 36};
    write_chain(chain);
    std::vector<uint16_t> got;
    std::vector<uint32_t> ops;
    for (int i = 0; i < 12; ++i) {
        uint32_t before = disk_operations();
        uint16_t n = 0;
        EXPECT_EQ(alloc(&n), 2);
        got.push_back(n);
        ops.push_back(disk_operations() - before);
    }
    EXPECT_EQ(got, chain);
    EXPECT_EQ(ops[0], 18u) << "nine seeks and nine reads";
    for (int i = 1; i < 9; ++i) EXPECT_EQ(ops[size_t(i)], 0u);
    EXPECT_EQ(ops[9], 6u) << "the remaining three links";
    EXPECT_EQ(chain_head(), 0);
    uint16_t n = 0;
    EXPECT_EQ(alloc(&n), 1);
    EXPECT_EQ(n, 41);
}

TEST_F(FreeBlocks, SeventeenthFreeSpillsTheEightOldest) {
    make_small(2, 16, 100);
    write_chain({50});
    uint32_t ops = disk_operations();
    for (uint16_t i = 1; i <= 16; ++i) EXPECT_EQ(free_block_no(uint16_t(60 + i)), 1);
    EXPECT_EQ(disk_operations(), ops) << "freeing costs nothing until the ring is full";
    EXPECT_EQ(free_block_no(77), 1);
    EXPECT_EQ(ring_contents().size(), 9u);
    EXPECT_EQ(chain_head(), 68) << "the eighth number freed";
    EXPECT_EQ(disk_operations() - ops, 16u) << "eight seeks and eight writes";
    EXPECT_EQ(link_bytes(61), std::string("\xFF\xFF\xFF\xFF\x32\x00", 6)) << "the first spilled points at the old head";
    EXPECT_EQ(link_bytes(62), std::string("\xFF\xFF\xFF\xFF\x3D\x00", 6));
    EXPECT_EQ(read_chain(), (std::vector<uint16_t>{68, 67, 66, 65, 64, 63, 62, 61, 50}));
}

TEST_F(FreeBlocks, RingMembership) {
    make_small(2, 16, 10);
    EXPECT_EQ(free_block_no(4), 1);
    EXPECT_EQ(block_no_in_ring(4), 1);
    EXPECT_EQ(block_no_in_ring(5), 0);
    uint16_t n = 0;
    EXPECT_EQ(alloc(&n), 2);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(block_no_in_ring(4), 0);
    file.kind = 5;
    file.slot = 0;
    free_block_no(9);
    EXPECT_EQ(block_no_in_ring(9), 1) << "kind 5 looks in the small ring";
    file.kind = 4;
    EXPECT_EQ(block_no_in_ring(9), 0);
}

TEST_F(FreeBlocks, NoNumberBeyondFFFFh) {
    for (uint8_t kind : {2, 3, 4}) {
        SCOPED_TRACE(int(kind));
        stdout_text.clear();
        if (kind == 4)
            make_large(4, 512, 64, 0xFFFF);
        else
            make_small(kind, 16, 0xFFFF);
        uint16_t n = 0x1234;
        EXPECT_EQ(alloc(&n), -1);
        EXPECT_EQ(n, 0x1234);
        EXPECT_EQ(highest(), 0xFFFF);
        EXPECT_EQ(stdout_text, "\n MaxBlkNo > 0xFFFF!");
    }
    // Kind 5: a big block whose small numbers would pass FFFFh is not cut.
    make_large(5, 512, 64, 0x1FFF);  // big block 2000h would end at 10000h
    stdout_text.clear();
    uint16_t n = 0x1234;
    EXPECT_EQ(alloc(&n), -1);
    EXPECT_EQ(n, 0x1234);
    EXPECT_EQ(large_header().highest_big_block, 0x1FFF);
    EXPECT_TRUE(ring_contents().empty());
    EXPECT_EQ(stdout_text, "\n MaxBlkNo > 0xFFFF!");
    large_header().highest_big_block = 0x1FFE;  // the last big block that fits
    EXPECT_EQ(alloc(&n), 2);
    EXPECT_EQ(n, 0xFFF1);
    EXPECT_EQ(ring_contents().back(), 0xFFF8);
}

TEST_F(FreeBlocks, KindFiveCutsABigBlock) {
    make_large(5, 512, 64, 2);
    uint16_t n = 0;
    EXPECT_EQ(alloc(&n), 2);
    EXPECT_EQ(n, 17);
    EXPECT_EQ(ring_contents(), (std::vector<uint16_t>{18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(large_header().highest_big_block, 3);
}

// The other small blocks of a cut big block are freed one by one in rising
// order, as the other programs of the card system do, so that where the ring
// overflows the ring, the chain and the bytes on disk are the same as theirs.
TEST_F(FreeBlocks, CutFreesTheSmallBlocksOneByOne) {
    struct Case {
        uint16_t big;
        uint8_t small;
        uint16_t highest;  // big blocks before the cut
        uint16_t ring_at;  // where the empty small ring's head and tail stand
        uint16_t past = 0;  // bytes the file holds past the big blocks in use
    };
    const Case cases[] = {
        {512, 64, 2, 0},  {136, 8, 3, 0},  {144, 8, 3, 0},   {144, 8, 1, 9},   {192, 8, 2, 16},
        {200, 8, 0, 0},   {512, 16, 4, 0}, {512, 16, 4, 13}, {264, 8, 5, 0},   {600, 6, 1, 4},
        {2040, 8, 7, 3},  {2040, 8, 1, 0, 2040}, {2040, 8, 1, 0, 1000}, {600, 7, 2, 5, 333},
        {30000, 10, 0, 0, 9000}, {32767, 6, 0, 0}, {32000, 255, 1, 0, 20000},
    };
    for (const Case& c : cases) {
        const uint16_t k = uint16_t(c.big / c.small);
        SCOPED_TRACE("k " + std::to_string(k) + ", ring at " + std::to_string(c.ring_at) + ", " +
                     std::to_string(c.past) + " bytes past");
        make_large(5, c.big, c.small, c.highest);
        file.small_ring_head = file.small_ring_tail = c.ring_at;
        // Bytes between the links of the cut block, where the file has any, keep
        // what they held.
        std::string disk(BLOCK_BASE_LARGE + size_t(c.highest) * c.big + c.past, '\x55');
        for (size_t i = BLOCK_BASE_LARGE + size_t(c.highest) * c.big; i < disk.size(); ++i) disk[i] = char(i * 7);
        put("CARDS.DAT", disk);

        // The model: free_block_no for each of them, spilling eight when full;
        // a link written past the end leaves zeros before it, as DOS does.
        uint16_t slots[FREE_RING_SIZE] = {}, head = c.ring_at, tail = c.ring_at, chain = 0;
        auto next = [](uint16_t i) { return uint16_t((i + 1) % FREE_RING_SIZE); };
        auto spill = [&](uint16_t m) {
            size_t at = BLOCK_BASE_LARGE + size_t(m - 1) * c.small;
            if (disk.size() < at + 6) disk.resize(at + 6, '\0');
            const char link[6] = {'\xFF', '\xFF', '\xFF', '\xFF', char(chain), char(chain >> 8)};
            disk.replace(at, 6, link, 6);
            chain = m;
        };
        const uint16_t first = uint16_t(c.highest * k + 1);
        for (uint16_t m = uint16_t(first + 1); m < first + k; ++m) {
            if (next(tail) == head) {
                for (int i = 0; i < 8; ++i, head = next(head)) spill(slots[head]);
            }
            slots[tail] = m;
            tail = next(tail);
        }
        std::vector<uint16_t> ring;
        for (uint16_t i = head; i != tail; i = next(i)) ring.push_back(slots[i]);

        uint16_t n = 0;
        ASSERT_EQ(alloc(&n), 2);
        EXPECT_EQ(n, first);
        EXPECT_EQ(large_header().highest_big_block, c.highest + 1);
        EXPECT_EQ(ring_contents(), ring);
        EXPECT_EQ(file.small_ring_head, head);
        EXPECT_EQ(file.small_ring_tail, tail);
        EXPECT_EQ(chain_head(), chain);
        EXPECT_EQ(get("CARDS.DAT"), disk) << "the bytes on disk";
        EXPECT_TRUE(seen.empty());
    }
}

TEST_F(FreeBlocks, KindOneAndUnknownKinds) {
    file.kind = 1;
    uint16_t n = 0x4242;
    EXPECT_EQ(alloc_block_no(&n, 16, 12), 2);
    EXPECT_EQ(n, 0x4242);
    EXPECT_EQ(spill_free_block_no(), 1);
    for (uint8_t kind : {0, 6, 200}) {
        file.kind = kind;
        EXPECT_EQ(alloc_block_no(&n, 16, 12), 2);
        EXPECT_EQ(n, 0x4242);
        EXPECT_EQ(spill_free_block_no(), -3);
        EXPECT_EQ(block_no_in_ring(0x4242), 0);
    }
    g_current_data_file = nullptr;
    EXPECT_EQ(free_block_no(3), -100);
}

TEST_F(FreeBlocks, FailedRefillKeepsWhatItRead) {
    make_small(2, 16, 30);
    write_chain({3, 9, 4, 12, 20, 6});
    // Links 1 to 3 are read (two operations each), the seek to the fourth fails.
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, 6, 1});
    uint16_t n = 0;
    EXPECT_EQ(alloc(&n), -2);
    EXPECT_EQ(seen.size(), 1u) << "one message box";
    EXPECT_EQ(ring_contents(), (std::vector<uint16_t>{3, 9, 4}));
    EXPECT_EQ(chain_head(), 12) << "the first block not yet taken";
    std::vector<uint16_t> got;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(alloc(&n), 2);
        got.push_back(n);
    }
    EXPECT_EQ(got, (std::vector<uint16_t>{3, 9, 4, 12, 20, 6}));
}

// A damaged chain is found by its first refill: the box says the data file is
// damaged, the sound numbers read before the damage wait in the ring, and the
// chain is dropped from there on. Nothing is handed out twice, no block in use at
// all, and the calls after it work.
TEST_F(FreeBlocks, DamagedChainIsCutWhereTheDamageBegins) {
    struct Link {
        uint16_t block, mark1, mark2, next;
    };
    struct Case {
        const char* what;
        uint16_t size;  // of the blocks on the chain
        uint16_t head;
        std::vector<Link> links;  // over blocks 1 to 32, all of them in use
        uint16_t file_ends_in;    // the file ends 3 bytes into this block; 0: after block 32
        std::vector<uint16_t> kept;
    };
    constexpr uint16_t F = 0xFFFF;
    const Case cases[] = {
        {"self-loop", 16, 5, {{5, F, F, 5}}, 0, {5}},
        {"cycle of two", 16, 5, {{5, F, F, 9}, {9, F, F, 5}}, 0, {5, 9}},
        {"cycle back into the middle", 16, 3, {{3, F, F, 7}, {7, F, F, 12}, {12, F, F, 7}}, 0, {3, 7, 12}},
        {"link into a block in use", 16, 5, {{5, F, F, 20}}, 0, {5}},
        {"head in use", 16, 20, {}, 0, {}},
        {"second mark missing", 16, 5, {{5, F, F, 9}, {9, F, 0x1234, 0}}, 0, {5}},
        {"first mark missing", 16, 5, {{5, 0, F, 0}}, 0, {}},
        {"link above the highest block", 16, 5, {{5, F, F, 33}}, 0, {5}},
        {"head above the highest block", 16, 40, {}, 0, {}},
        {"link past the end of the file", 16, 5, {{5, F, F, 31}, {31, F, F, 0}}, 31, {5}},
        {"block size 0", 0, 5, {{5, F, F, 5}}, 0, {}},
        {"block size 5", 5, 5, {{5, F, F, 6}, {6, F, F, 0}}, 0, {}},
    };
    for (uint8_t kind : {2, 4, 5}) {
        for (const Case& c : cases) {
            if (kind == 5 && c.size < 6) continue;  // a header that cuts no big block either (below)
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            // 32 blocks handed out, and for kind 5 four small blocks in each big one.
            if (kind == 5)
                make_large(5, uint16_t(4 * c.size), uint8_t(c.size), 8);
            else if (kind == 4)
                make_large(4, c.size, 8, 32);
            else
                make_small(2, c.size, 32);
            file.ring_head = file.ring_tail = file.small_ring_head = file.small_ring_tail = 0;
            seen.clear();
            std::string all(base() + 32 * size_t(c.size), '\x55');
            for (const Link& l : c.links) put_link(all, l.block, l.mark1, l.mark2, l.next);
            if (c.file_ends_in) all.resize(base() + size_t(c.file_ends_in - 1) * c.size + 3);
            put("CARDS.DAT", all);
            chain_head() = c.head;

            uint16_t n = 0;
            EXPECT_EQ(alloc(&n), -3);
            EXPECT_EQ(shown(), std::vector<int16_t>{ERR_BAD_DATA_FILE});
            EXPECT_EQ(chain_head(), 0);
            EXPECT_EQ(ring_contents(), c.kept);
            std::vector<uint16_t> handed;
            for (size_t i = 0; i <= c.kept.size(); ++i) {
                ASSERT_GT(alloc(&n), 0);
                handed.push_back(n);
            }
            std::vector<uint16_t> expected = c.kept;
            expected.push_back(33);
            EXPECT_EQ(handed, expected) << "the sound numbers, then a new block";
            EXPECT_EQ(seen.size(), 1u) << "one box for the damage";
        }
    }
}

TEST_F(FreeBlocks, FailedSpillLosesNothing) {
    make_small(2, 16, 100);
    for (uint16_t i = 1; i <= 16; ++i) free_block_no(i);
    pc::dos_inject_fault({'C', pc::DosFaultKind::DiskFull, 0, -1});
    EXPECT_EQ(free_block_no(17), -2) << "the ring is still full: 17 is not taken";
    std::vector<uint16_t> sixteen;
    for (uint16_t i = 1; i <= 16; ++i) sixteen.push_back(i);
    EXPECT_EQ(ring_contents(), sixteen);
    EXPECT_EQ(chain_head(), 0);
    pc::dos_clear_faults();
    EXPECT_EQ(free_block_no(17), 1);
    EXPECT_EQ(read_chain(), (std::vector<uint16_t>{8, 7, 6, 5, 4, 3, 2, 1}));

    // A spill that fails half way: the numbers written before stay on the chain.
    make_small(2, 16, 100);
    file.ring_head = file.ring_tail = 0;
    write_chain({});
    for (uint16_t i = 1; i <= 16; ++i) free_block_no(i);
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, 5, 1});  // third seek fails
    EXPECT_EQ(free_block_no(17), 1);
    // 3 stayed at the head of the ring and went out with the next spill.
    EXPECT_EQ(read_chain(), (std::vector<uint16_t>{7, 6, 5, 4, 3, 2, 1}));
    std::vector<uint16_t> ring = ring_contents();
    EXPECT_EQ(ring.front(), 8);
    EXPECT_EQ(ring.size(), 10u);
}

// A cut writes the links of neighbouring small blocks a span at a time: a big
// block of thousands of small ones costs a few disk accesses, not two a link.
TEST_F(FreeBlocks, CutWritesItsLinksInFewAccesses) {
    struct Case {
        uint16_t big;
        uint8_t small;
        uint32_t most;  // disk accesses at most: four for each 4 KB the links span
    };
    const Case cases[] = {{512, 16, 4}, {2040, 8, 4}, {32767, 6, 4 * 8}, {32000, 255, 4 * 8}, {30000, 10, 4 * 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.big) + " / " + std::to_string(c.small));
        make_large(5, c.big, c.small, 1);
        file.small_ring_head = file.small_ring_tail = 0;
        uint32_t before = disk_operations();
        uint16_t n = 0;
        ASSERT_EQ(alloc(&n), 2);
        EXPECT_LE(disk_operations() - before, c.most);
    }
}

TEST_F(FreeBlocks, FailedCutChangesNothing) {
    // k = 32: two spills of eight links, written in one span: its read, the seek
    // back or its write fails. With k = 2000 the links span three pieces of 4 KB:
    // the third piece fails after the first two are written.
    struct Case {
        uint16_t big;
        uint8_t small;
        pc::DosFaultKind kind;
        uint32_t after;
    };
    const Case cases[] = {
        {512, 16, pc::DosFaultKind::GeneralFailure, 0}, {512, 16, pc::DosFaultKind::GeneralFailure, 1},
        {512, 16, pc::DosFaultKind::GeneralFailure, 2}, {512, 16, pc::DosFaultKind::DiskFull, 0},
        {512, 16, pc::DosFaultKind::DiskFull, 3},       {12000, 6, pc::DosFaultKind::DiskFull, 11},
        {12000, 6, pc::DosFaultKind::GeneralFailure, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.big) + " / " + std::to_string(c.small) + " after " + std::to_string(c.after));
        const uint16_t k = uint16_t(c.big / c.small);
        make_large(5, c.big, c.small, 4);
        file.small_ring_head = file.small_ring_tail = 6;
        pc::dos_inject_fault({'C', c.kind, c.after, c.kind == pc::DosFaultKind::DiskFull ? -1 : 1});
        uint16_t n = 0;
        EXPECT_EQ(alloc(&n), -2);
        EXPECT_EQ(large_header().highest_big_block, 4);
        EXPECT_EQ(large_header().small_free_head, 0);
        EXPECT_EQ(file.small_ring_head, 6);
        EXPECT_EQ(file.small_ring_tail, 6);
        pc::dos_clear_faults();
        EXPECT_EQ(alloc(&n), 2);
        EXPECT_EQ(n, 4 * k + 1);
    }
}

TEST_F(FreeBlocks, BadKindFiveHeaderIsRefused) {
    make_large(5, 32, 64, 0);  // small blocks bigger than big ones
    uint16_t n = 0;
    EXPECT_EQ(alloc(&n), -3);
    EXPECT_EQ(large_header().highest_big_block, 0);
    make_large(5, 32, 0, 0);
    EXPECT_EQ(alloc(&n), -3);
    make_large(5, 40, 5, 0);  // too small to hold a free link
    EXPECT_EQ(alloc(&n), -3);
    EXPECT_EQ(large_header().highest_big_block, 0);
    EXPECT_TRUE(ring_contents().empty());
    EXPECT_EQ(shown(), std::vector<int16_t>(3, ERR_BAD_DATA_FILE));
}

// Blocks smaller than a free link would have their links written over each
// other: a full ring stays in memory, with one box for the refusal.
TEST_F(FreeBlocks, NoSpillIntoBlocksSmallerThanALink) {
    for (uint16_t size : {0, 5}) {
        SCOPED_TRACE(size);
        make_small(2, size, 100);
        file.ring_head = file.ring_tail = 0;
        seen.clear();
        std::vector<uint16_t> sixteen;
        for (uint16_t i = 1; i <= 16; ++i) {
            EXPECT_EQ(free_block_no(i), 1);
            sixteen.push_back(i);
        }
        uint32_t ops = disk_operations();
        EXPECT_EQ(free_block_no(17), -3);
        EXPECT_EQ(spill_free_block_no(), -3);
        EXPECT_EQ(disk_operations(), ops);
        EXPECT_EQ(ring_contents(), sixteen);
        EXPECT_EQ(chain_head(), 0);
        EXPECT_EQ(shown(), std::vector<int16_t>(2, ERR_BAD_DATA_FILE));
    }
}

// A long random run against a model of which numbers the program holds, with
// disk faults now and then; after every step the ring and the chain on disk hold
// exactly the numbers given back.
void random_run(FreeBlocks& t, uint32_t seed, int steps) {
    std::mt19937 rng(seed);
    std::set<uint16_t> held, free_set;
    std::vector<uint16_t> held_list;
    int faults = 0, failures = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (rng() % 40 == 0) {
            pc::DosFault f;
            f.kind = rng() % 2 ? pc::DosFaultKind::DiskFull : pc::DosFaultKind::GeneralFailure;
            f.after = rng() % 12;
            f.count = 1;
            pc::dos_inject_fault(f);
            ++faults;
        }
        // Phases that mostly take and mostly give back, so that both the ring
        // overflows and the chain is read back.
        uint32_t take_percent = (step / 200) % 2 ? 30 : 70;
        bool do_alloc = held_list.empty() || rng() % 100 < take_percent;
        if (do_alloc) {
            uint16_t n = 0;
            uint16_t big_before = t.file.kind == 5 ? t.large_header().highest_big_block : 0;
            int16_t r = t.alloc(&n);
            if (r < 0) {
                ++failures;
            } else {
                if (t.file.kind == 5 && t.large_header().highest_big_block != big_before) {
                    // A big block was cut: its other small blocks now wait.
                    uint16_t k = uint16_t(t.large_header().big_block_size / t.large_header().small_block_size);
                    uint16_t first = uint16_t((t.large_header().highest_big_block - 1) * k + 1);
                    ASSERT_EQ(n, first);
                    for (uint16_t m = uint16_t(first + 1); m < first + k; ++m) free_set.insert(m);
                    free_set.insert(n);
                }
                ASSERT_NE(n, 0);
                ASSERT_FALSE(held.count(n)) << n << " handed out twice";
                if (r == 2) {
                    ASSERT_TRUE(free_set.count(n)) << n << " was never freed";
                }
                free_set.erase(n);
                held.insert(n);
                held_list.push_back(n);
            }
        } else {
            size_t i = rng() % held_list.size();
            uint16_t n = held_list[i];
            int16_t r = free_block_no(n);
            if (r == 1) {
                held.erase(n);
                held_list.erase(held_list.begin() + long(i));
                free_set.insert(n);
            } else {
                ASSERT_EQ(r, -2);
                ++failures;  // still the program's; it may try again
            }
        }
        std::vector<uint16_t> waiting = t.ring_contents();
        std::vector<uint16_t> chain = t.read_chain();
        waiting.insert(waiting.end(), chain.begin(), chain.end());
        std::multiset<uint16_t> all(waiting.begin(), waiting.end());
        ASSERT_EQ(all.size(), std::set<uint16_t>(all.begin(), all.end()).size()) << "a number waits twice";
        ASSERT_EQ(std::set<uint16_t>(all.begin(), all.end()), free_set) << "ring and chain lost or gained numbers";
        for (uint16_t n : held) ASSERT_FALSE(all.count(n));
    }
    EXPECT_GT(faults, 3);
    EXPECT_GT(failures, 0);
    pc::dos_clear_faults();
    // Every number given back comes out again before the file grows.
    std::set<uint16_t> back;
    for (;;) {
        uint16_t n = 0;
        int16_t r = t.alloc(&n);
        ASSERT_GT(r, 0);
        if (r == 1 || !free_set.count(n)) break;  // grown, or a new big block cut
        back.insert(n);
        if (back.size() > free_set.size()) break;
    }
    EXPECT_EQ(back, free_set);
}

TEST_F(FreeBlocks, RandomRunKindTwo) {
    make_small(2, 24, 0);
    random_run(*this, 1, 1500);
}

TEST_F(FreeBlocks, RandomRunKindFour) {
    make_large(4, 40, 8, 0);
    random_run(*this, 2, 1500);
}

TEST_F(FreeBlocks, RandomRunKindFive) {
    make_large(5, 64, 8, 0);
    random_run(*this, 3, 1500);
}

}  // namespace
