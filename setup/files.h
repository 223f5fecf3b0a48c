// File steps setup shares.
#pragma once
#include <cstdint>

// True also when a drive error kept the look from telling.
bool file_exists(const char* name);

// A dos_replace_blocker verdict, with 0 (nothing known) where the drive failed to tell.
int16_t known_blocker(int16_t verdict);
// What holds the name is no file of the drive (a folder, a device, a link that
// leads out of it or to no file): neither a missing file nor one to read.
bool holds_no_file(int16_t verdict);
