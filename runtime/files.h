// File operations that report their own failures in the message box and return
// a negative value; callers only test the sign.
#pragma once
#include <cstdint>

// Open flags the system passes.
constexpr uint16_t FILE_READ_WRITE = 0x0002;
constexpr uint16_t FILE_CREATE = 0x0100;
constexpr uint16_t FILE_BINARY = 0x8000;
constexpr uint16_t FILE_OPEN_FLAGS = FILE_BINARY | FILE_READ_WRITE;                // 8002h
constexpr uint16_t FILE_CREATE_FLAGS = FILE_BINARY | FILE_CREATE | FILE_READ_WRITE;  // 8102h

// Opens an existing file without truncating it, or creates it empty.
// ENOENT/EACCES: message 7, -1; otherwise message 14, -2.
int16_t create_file_checked(const char* name);
// ENOENT/EACCES: message 7, -1; EMFILE: message 1, -2; otherwise message 14, -2.
int16_t open_file_checked(const char* name, uint16_t flags);
// Message 14, -1.
int16_t close_file_checked(int16_t handle);
// What was written through the handle reaches the disk; message 14, -1.
int16_t commit_file_checked(int16_t handle);
// Bytes read (0 at the end); message 14, -1.
int16_t read_file_checked(int16_t handle, void* buf, uint16_t count);
// Bytes written, fewer when the disk fills; nothing written: message 5, -1;
// other failures: message 14, -2.
int16_t write_file_checked(int16_t handle, const void* buf, uint16_t count);
// The new position; bad handle: message 14, -1; otherwise message 1, -2.
int32_t seek_file_checked(int16_t handle, int32_t offset, int16_t origin);
