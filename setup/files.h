// File steps setup shares.
#pragma once

// True also when a drive error kept the look from telling.
bool file_exists(const char* name);
