// The free-block allocator under arbitrary alloc/free/spill sequences, with disk
// faults now and then. Three kinds of run:
// - a damaged file: any kind, header values and data bytes; nothing crashes and
//   every result is one the allocator promises;
// - a damaged free chain under a sound header: whatever the chain on disk says,
//   no number is handed out while the caller holds it;
// - a sound file that starts empty: every number handed out is one nobody holds,
//   and at the end each number up to the highest is held by exactly one of the
//   caller, the ring in memory and the free chain on disk; none lost, none twice.
#include <algorithm>
#include <bitset>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/farheap.h"
#include "runtime/freeblock.h"

namespace {

constexpr const char* DATA_NAME = "C:\\CARDS.DAT";
constexpr size_t MAX_OPS = 200;

DataFile g_file;
std::vector<LargeFileHeader> g_large(4);
// The data file on the host, open for the life of the process: a run empties it,
// lays bytes in it, marks blocks and reads it back through this descriptor.
int g_host = -1;

// One bit per block number, all clear between runs.
using Blocks = std::bitset<0x10000>;

struct Numbers {
    uint16_t* highest;  // nullptr for the small blocks of kind 5
    uint16_t* free_head;
    uint16_t size, base;
    uint32_t per_big = 1;  // small blocks in a big one (kind 5)
};

Numbers numbers_of(DataFile& f) {
    if (f.kind == 2 || f.kind == 3) {
        SmallFileHeader& h = g_small_file_headers[f.slot];
        return {&h.highest_block, &h.free_head, h.block_size, BLOCK_BASE_SMALL};
    }
    LargeFileHeader& h = g_large[f.slot];
    if (f.kind == 4) return {&h.highest_big_block, &h.big_free_head, h.big_block_size, BLOCK_BASE_LARGE};
    return {&h.highest_big_block, &h.small_free_head, h.small_block_size, BLOCK_BASE_LARGE,
            uint32_t(h.big_block_size / h.small_block_size)};
}

std::vector<uint16_t> ring_of(const DataFile& f) {
    const uint16_t* slots = f.kind == 5 ? f.small_ring : f.ring;
    uint16_t h = f.kind == 5 ? f.small_ring_head : f.ring_head, t = f.kind == 5 ? f.small_ring_tail : f.ring_tail;
    std::vector<uint16_t> r;
    for (; h != t; h = uint16_t((h + 1) % FREE_RING_SIZE)) r.push_back(slots[h]);
    return r;
}

// The free chain as the file holds it, read on the host; false when it is broken.
bool chain_on_disk(const std::string& file, const Numbers& n, size_t limit, std::vector<uint16_t>& out) {
    for (uint16_t b = *n.free_head; b != 0; ) {
        if (out.size() > limit) return false;  // a loop
        out.push_back(b);
        size_t at = n.base + size_t(b - 1) * n.size;
        if (at + 6 > file.size()) return false;
        auto w = [&](size_t i) { return uint16_t(uint8_t(file[at + i]) | uint8_t(file[at + i + 1]) << 8); };
        if (w(0) != 0xFFFF || w(2) != 0xFFFF) return false;
        b = w(4);
    }
    return true;
}

// One fault now and then, somewhere in the run: every failed call shows a box.
void maybe_fault(FuzzedDataProvider& in) {
    if (in.ConsumeIntegral<uint8_t>() >= 64) return;
    pc::DosFault f;
    f.kind = in.ConsumeBool() ? pc::DosFaultKind::DiskFull : pc::DosFaultKind::GeneralFailure;
    f.after = in.ConsumeIntegralInRange<uint32_t>(0, 60);
    f.count = in.ConsumeIntegralInRange<int32_t>(1, 3);
    pc::dos_inject_fault(f);
}

void damaged_run(FuzzedDataProvider& in) {
    g_file.kind = in.ConsumeIntegral<uint8_t>() % 7;
    g_file.slot = in.ConsumeIntegral<uint8_t>();
    if (g_file.kind >= 4) g_file.slot %= uint8_t(g_large.size());
    auto& sh = g_small_file_headers[g_file.slot];
    in.ConsumeData(&sh, sizeof sh);
    LargeFileHeader& lh = g_large[g_file.slot % g_large.size()];
    lh.big_block_size = in.ConsumeIntegral<uint16_t>();
    lh.small_block_size = in.ConsumeIntegral<uint8_t>();
    lh.highest_big_block = in.ConsumeIntegral<uint16_t>();
    lh.big_free_head = in.ConsumeIntegral<uint16_t>();
    lh.small_free_head = in.ConsumeIntegral<uint16_t>();
    std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 4096));
    if (pc::dos_write(g_file.handle, bytes.data(), uint16_t(bytes.size())) != int16_t(bytes.size()))
        fuzz::fail("the data file cannot be written");
    maybe_fault(in);
    for (size_t op = 0; op < MAX_OPS && in.remaining_bytes() > 0; ++op) {
        uint16_t out = 0, size = in.ConsumeIntegral<uint16_t>(), base = in.ConsumeBool() ? BLOCK_BASE_SMALL : BLOCK_BASE_LARGE;
        switch (in.ConsumeIntegral<uint8_t>() % 4) {
        case 0: {
            int16_t r = alloc_block_no(&out, size, base);
            FUZZ_CHECK(r == 1 || r == 2 || r == -1 || r == -2 || r == -3, "alloc returned %d", r);
            if (g_file.kind >= 2 && g_file.kind <= 5 && r > 0)
                FUZZ_CHECK(out != 0, "alloc handed out block 0, which means no block");
            break;
        }
        case 1: {
            int16_t r = free_block_no(in.ConsumeIntegral<uint16_t>());
            FUZZ_CHECK(r >= -3 && r <= 1, "free returned %d", r);
            break;
        }
        case 2: {
            int16_t r = spill_free_block_no();
            FUZZ_CHECK(r >= -3 && r <= 1, "spill returned %d", r);
            break;
        }
        default: block_no_in_ring(in.ConsumeIntegral<uint16_t>()); break;
        }
    }
}

// A sound header of kind 2 to 5 with `highest` blocks (big blocks for kind 5)
// handed out; blocks hold a link of six bytes at least.
Numbers sound_header(FuzzedDataProvider& in, uint16_t highest) {
    g_file.kind = uint8_t(2 + in.ConsumeIntegral<uint8_t>() % 4);
    g_file.slot = in.ConsumeIntegral<uint8_t>() % uint8_t(g_large.size());
    uint16_t big = in.ConsumeIntegralInRange<uint16_t>(6, 600);
    if (g_file.kind <= 3) {
        g_small_file_headers[g_file.slot] = SmallFileHeader{big, highest, 0, 0, {}};
    } else {
        LargeFileHeader& h = g_large[g_file.slot];
        h = LargeFileHeader{};
        h.big_block_size = big;
        h.small_block_size = uint8_t(in.ConsumeIntegralInRange<uint16_t>(6, std::min<uint16_t>(big, 255)));
        h.highest_big_block = highest;
    }
    return numbers_of(g_file);
}

// The caller of a sound-header run: holds numbers and takes and gives them back
// at random. Every number it gets must be one it does not hold.
struct Caller {
    Numbers n;
    // Whether the caller overwrites the free marks of each block it gets, in the
    // data file on the host.
    bool marks = false;
    std::vector<uint16_t> order;  // held numbers, in the order taken, for picking one to give back
    Blocks& held = held_blocks();  // the same numbers, to look one up at once

    static Blocks& held_blocks() {
        static Blocks b;
        return b;
    }

    ~Caller() {
        for (uint16_t b : order) held.reset(b);
    }

    uint32_t universe() const { return uint32_t(*n.highest) * n.per_big; }

    void hold(uint16_t b) {
        held.set(b);
        order.push_back(b);
    }

    void take(uint16_t out) {
        FUZZ_CHECK(out != 0 && out <= universe(), "block %u handed out, highest is %u", out, universe());
        FUZZ_CHECK(!held[out], "block %u handed out while it is held", out);
        hold(out);
        if (marks && ::pwrite(g_host, "\0\0", 2, off_t(n.base + size_t(out - 1) * n.size)) != 2)
            fuzz::fail("block %u cannot be marked in use", out);
    }

    // damage: whether a damaged file may be reported (-3).
    void run(FuzzedDataProvider& in, bool damage) {
        order.reserve(order.size() + MAX_OPS);  // each step takes one number at most
        for (size_t op = 0; op < MAX_OPS && in.remaining_bytes() > 0; ++op) {
            uint8_t what = in.ConsumeIntegral<uint8_t>() % 8;
            if (what < 4 || order.empty()) {
                uint16_t out = 0;
                int16_t r = alloc_block_no(&out, n.size, n.base);
                FUZZ_CHECK(r == 1 || r == 2 || r == -2 || (damage && r == -3), "alloc returned %d", r);
                if (r > 0) take(out);
            } else if (what < 7) {
                size_t i = in.ConsumeIntegralInRange<size_t>(0, order.size() - 1);
                int16_t r = free_block_no(order[i]);
                FUZZ_CHECK(r == 1 || r == -2, "free returned %d", r);
                if (r == 1) {
                    held.reset(order[i]);
                    order.erase(order.begin() + long(i));
                }
            } else {
                int16_t r = spill_free_block_no();
                FUZZ_CHECK(r == 1 || r == 0 || r == -2, "spill returned %d", r);
            }
        }
        pc::dos_clear_faults();
    }
};

// Whether block b starts with the two free marks in the file's bytes.
bool looks_free(const std::string& file, const Numbers& n, uint16_t b) {
    size_t at = n.base + size_t(b - 1) * n.size;
    return at + 4 <= file.size() && file.compare(at, 4, "\xFF\xFF\xFF\xFF") == 0;
}

// Any data bytes with a chain head anywhere, under a sound header. The caller
// holds every block that does not start with the free marks, and marks each block
// it gets as in use, as the layer above does by writing it. The big blocks of
// kind 5 have no chain here: a free-looking big block whose small blocks are in
// use is damage that no cheap check can see.
void damaged_chain_run(FuzzedDataProvider& in) {
    Caller c{sound_header(in, in.ConsumeIntegralInRange<uint16_t>(0, 60)), true};
    *c.n.free_head = in.ConsumeIntegralInRange<uint16_t>(0, uint16_t(c.universe() + 3));
    std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 8192));
    if (::pwrite(g_host, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) fuzz::fail("the data file cannot be written");
    for (uint32_t b = 1; b <= c.universe(); ++b)
        if (!looks_free(bytes, c.n, uint16_t(b))) c.hold(uint16_t(b));
    maybe_fault(in);
    c.run(in, true);
    // Without faults every number still waiting comes out, each once, until the
    // file grows.
    for (uint32_t i = 0, most = c.universe() + 2 * FREE_RING_SIZE; i < most; ++i) {
        uint16_t out = 0, highest = *c.n.highest;
        int16_t r = alloc_block_no(&out, c.n.size, c.n.base);
        FUZZ_CHECK(r == 1 || r == 2 || r == -3, "alloc returned %d without faults", r);
        if (r < 0) continue;
        c.take(out);
        if (*c.n.highest != highest) return;
    }
    fuzz::fail("the numbers waiting never ran out");
}

// The whole data file, read on the host into room kept from run to run.
const std::string& data_on_disk() {
    static std::string disk;
    struct stat st;
    if (::fstat(g_host, &st) != 0) fuzz::fail("the data file cannot be looked at");
    disk.resize(size_t(st.st_size));
    if (::pread(g_host, disk.data(), disk.size(), 0) != ssize_t(disk.size())) fuzz::fail("the data file cannot be read");
    return disk;
}

void sound_run(FuzzedDataProvider& in) {
    Caller c{sound_header(in, 0)};
    maybe_fault(in);
    c.run(in, false);
    std::vector<uint16_t> chain;
    FUZZ_CHECK(chain_on_disk(data_on_disk(), c.n, c.universe(), chain), "the free chain on disk is broken");
    // Each number up to the highest is held by one of the caller, the ring and the
    // chain, and nothing else is anywhere: the caller's are all up to the highest.
    std::vector<uint16_t> waiting = ring_of(g_file);
    waiting.insert(waiting.end(), chain.begin(), chain.end());
    static Blocks seen;
    size_t in_range = c.order.size();
    for (uint16_t b : waiting) {
        FUZZ_CHECK(!c.held[b] && !seen[b], "block %u is there twice", b);
        seen.set(b);
        in_range += b != 0 && b <= c.universe();
    }
    for (uint16_t b : waiting) seen.reset(b);
    const size_t all = c.order.size() + waiting.size();
    FUZZ_CHECK(all == c.universe() && in_range == all, "%zu blocks accounted for of %u: some were lost", all, c.universe());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The data file is opened once, on the host and in DOS; each run starts with
    // it empty and the handle at its start, as a fresh open leaves them.
    static const int16_t handle = [] {
        fuzz::boot_text_screen();
        std::string d = fuzz::fresh_folder("c");
        if (!pc::dos_map_drive('C', d)) fuzz::fail("drive C cannot be mapped");
        fuzz::write_file(d + "/CARDS.DAT", "");
        g_host = ::open((d + "/CARDS.DAT").c_str(), O_RDWR | O_CLOEXEC);
        if (g_host < 0) fuzz::fail("the data file cannot be opened on the host");
        int16_t h = pc::dos_open(DATA_NAME, pc::DOS_O_RDWR | pc::DOS_O_BINARY);
        if (h < 0) fuzz::fail("the data file does not open");
        return h;
    }();
    // A damaged file may show a box at every call, and a free that finds the ring
    // full tries eight spills, each of which may show one.
    fuzz::answer_with(pc::Key::Enter, 8 * MAX_OPS);
    pc::dos_clear_faults();
    if (::ftruncate(g_host, 0) != 0) fuzz::fail("the data file cannot be emptied");
    if (pc::dos_lseek(handle, 0, pc::DOS_SEEK_SET) != 0) fuzz::fail("the data file cannot be rewound");
    g_file = DataFile{};
    g_file.handle = handle;
    std::memset(g_small_file_headers, 0, sizeof g_small_file_headers);
    g_large.assign(4, LargeFileHeader{});
    g_large_file_headers = g_large.data();
    g_current_data_file = &g_file;

    FuzzedDataProvider in(data, size);
    uint8_t mode = in.ConsumeIntegral<uint8_t>();
    if (mode & 1)
        sound_run(in);
    else if (mode & 2)
        damaged_chain_run(in);
    else
        damaged_run(in);

    pc::dos_clear_faults();
    g_current_data_file = nullptr;
    return 0;
}
