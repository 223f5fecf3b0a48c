/*
 * Builds the emulated machine from a profile, runs a program on it and turns the way the program
 * ends into an exit code. boot_machine comes first; apply_faults follows once the boot has done
 * its own file work, and takes each drive's operation count as the zero point. run_program then
 * calls the program's main, and on its return the report prints what was counted since.
 */
#include "host/boot.h"

#include <array>
#include <cstdio>
#include <string>

#include "pc/dos_host.h"
#include "pc/farheap.h"
#include "pc/machine.h"

namespace host {

namespace {

// ZEBPC_COUNTS: operations counted from where the faults start counting.
bool s_report_counts = false;
std::array<uint32_t, 26> s_counted_from{};

// Printed however the run ends, so that a fault test can size its matrix.
struct CountsReport {
    // Runs as run_program returns; drives without operations since the baseline are left out of
    // the line.
    ~CountsReport() {
        if (!s_report_counts) return;
        std::string line = "zebpc: operations";
        for (int d = 0; d < 26; ++d) {
            uint32_t n = pc::dos_operation_count(char('A' + d)) - s_counted_from[size_t(d)];
            if (n) line += " " + std::string(1, char('A' + d)) + "=" + std::to_string(n);
        }
        line += "\nzebpc: heap peaks";
        for (uint32_t need : pc::far_heap_peaks()) line += " " + std::to_string(need);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
};

}  // namespace

std::string boot_machine(const Profile& p) {
    pc::MachineConfig cfg;
    cfg.far_heap_bytes = p.heap;
    pc::reset_machine(cfg);
    for (const auto& [letter, folder] : p.drives) {
        if (!pc::dos_map_drive(letter, folder))
            return "ZEBPC_DRIVES: drive " + std::string(1, letter) + ": cannot be mapped to " + folder;
    }
    // A profile that names no C gets a machine without one, whatever the reset left mapped.
    if (!p.drives.count('C')) pc::dos_unmap_drive('C');
    // Has to follow the mapping, since the directory is looked up on the drives just mapped.
    if (!pc::dos_set_current_dir(p.cwd)) return "ZEBPC_CWD: " + p.cwd + " does not exist";
    pc::dos_clear_environment();
    pc::dos_set_environment("PATH", p.path);
    if (p.date) {
        pc::dos_set_fixed_date(p.date->year, p.date->month, p.date->day);
    } else {
        pc::dos_use_host_date();
    }
    return "";
}

void apply_faults(const Profile& p) {
    s_report_counts = p.counts;
    for (int d = 0; d < 26; ++d) s_counted_from[size_t(d)] = pc::dos_operation_count(char('A' + d));
    for (const pc::DosFault& f : p.faults) pc::dos_inject_fault(f);
}

int run_program(const char* name, const std::function<int()>& program_main) {
    // Declared outside the try, so that its destructor prints after a handler's own message.
    CountsReport report;
    try {
        return program_main();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    } catch (const pc::PowerOff&) {
        return 0;
    } catch (const pc::MachineReset&) {
        std::fprintf(stderr, "%s: the machine was restarted (Ctrl+Alt+Del)\n", name);
        return 0;
    } catch (const pc::MachineFault& e) {
        std::fprintf(stderr, "%s: the emulated machine stopped: %s\n", name, e.what());
        return 70;
    }
}

}  // namespace host
