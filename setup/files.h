// File steps setup shares: new contents are written complete to a scratch file
// first and then take the old file's place, so a failure never leaves half a file.
#pragma once

// True also when a drive error kept the look from telling.
bool file_exists(const char* name);
// The scratch file becomes `target` (replacing it). false when it could not;
// the scratch file then still holds the new contents.
bool replace_file(const char* scratch, const char* target);
// Deletes the file tmp that takes the copy command's messages.
void remove_tmp();
