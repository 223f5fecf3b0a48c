// Block numbers handed back and taken again on a real data file: numbers per
// second, and how often the disk is touched beside the promised bounds (one chain
// read per nine numbers taken, eight links written per ring overflow).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "runtime/freeblock.h"
#include "tests/support/temp_drive.h"

namespace {

struct DataFileOnDisk {
    test_support::TempDrive drive;
    DataFile file{};

    explicit DataFileOnDisk(uint16_t block_size) {
        pc::reset_machine();
        drive.map();
        if (::testing::Test::HasFailure()) std::abort();  // the drive could not be mapped
        file.handle = pc::dos_open("C:\\CARDS.DAT", pc::DOS_O_RDWR | pc::DOS_O_CREAT | pc::DOS_O_BINARY,
                                   pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
        if (file.handle < 0) std::abort();
        file.kind = 2;
        file.slot = 0;
        g_small_file_headers[0] = SmallFileHeader{};
        g_small_file_headers[0].block_size = block_size;
        g_current_data_file = &file;
    }
    ~DataFileOnDisk() {
        g_current_data_file = nullptr;
        pc::dos_close(file.handle);
        drive.remove();
    }
};

uint32_t disk_operations() { return pc::dos_operation_count('C'); }

// Each round gives back N numbers and takes N again: the ring overflows onto the
// chain, and the chain is read back in refills.
void BM_GiveBackAndTake(benchmark::State& state) {
    const int n = int(state.range(0));
    DataFileOnDisk disk(64);
    std::vector<uint16_t> held(static_cast<size_t>(n));
    for (uint16_t& b : held)
        if (alloc_block_no(&b, 64, BLOCK_BASE_SMALL) < 0) std::abort();

    uint64_t overflows = 0, links_written = 0, refills = 0, links_read = 0, taken = 0;
    for (auto _ : state) {
        for (uint16_t b : held) {
            uint32_t before = disk_operations();
            if (free_block_no(b) != 1) std::abort();
            uint32_t ops = disk_operations() - before;
            if (ops) {
                ++overflows;
                links_written += ops / 2;  // a seek and a write per link
            }
        }
        for (uint16_t& b : held) {
            uint32_t before = disk_operations();
            if (alloc_block_no(&b, 64, BLOCK_BASE_SMALL) != 2) std::abort();
            uint32_t ops = disk_operations() - before;
            if (ops) {
                ++refills;
                links_read += ops / 2;  // a seek and a read per link
            }
            ++taken;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
    state.counters["chain_reads_per_number"] = double(refills) / double(taken);
    state.counters["chain_reads_bound"] = 1.0 / 9.0;
    state.counters["links_read_per_number"] = double(links_read) / double(taken);
    state.counters["links_per_overflow"] = overflows ? double(links_written) / double(overflows) : 0.0;
    state.counters["links_per_overflow_bound"] = 8;
}
BENCHMARK(BM_GiveBackAndTake)->Arg(16)->Arg(100)->Arg(1000);

// Give back and take again one number at a time: the ring alone, no disk.
void BM_RingOnly(benchmark::State& state) {
    DataFileOnDisk disk(64);
    uint16_t b = 0;
    alloc_block_no(&b, 64, BLOCK_BASE_SMALL);
    uint32_t before = disk_operations();
    for (auto _ : state) {
        free_block_no(b);
        alloc_block_no(&b, 64, BLOCK_BASE_SMALL);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
    state.counters["disk_operations"] = double(disk_operations() - before);
}
BENCHMARK(BM_RingOnly);

}  // namespace

BENCHMARK_MAIN();
