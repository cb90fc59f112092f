// The engine's file layer: stream-style calls over host files. Paths are
// device paths ("\SDMMC\tarvik\SPKTAB\OKMAIN.NDX"): backslashes become
// slashes, an absolute path lies below the device root (CE_ROOT), and each
// name is matched without regard to case when the exact name is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ce_types.h"

namespace talk {

struct FileBox;  // one heap box holding the host file handle

FileBox* FileOpen(const WCHAR* path, const WCHAR* mode);
FileBox* FileOpenA(const char* path, const char* mode);
int FileClose(FileBox* f);
// The bytes read (fewer at the end of the file), or -1 on a read error.
long FileRead(void* buf, size_t size, size_t count, FileBox* f);
long FileWrite(const void* buf, size_t size, size_t count, FileBox* f);
int FileSeek(FileBox* f, long offset, int origin);
long FileSize(FileBox* f);  // -1 when unknown
int FileGetWChar(FileBox* f);
int FilePutWChar(WCHAR c, FileBox* f);
int FileReadLine(char* buf, int limit, FileBox* f);
int FileReadLineBytesW(WCHAR* buf, int limit, FileBox* f);
int FileReadLineW(WCHAR* buf, int limit, FileBox* f);
int FileWriteString(const char* text, FileBox* f);
int FilePrintf(FileBox* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Host path of a device path, through the platform's mapping; empty when the
// path climbs out of its folder ("..") or cannot be converted.
std::string HostPathOf(const std::u16string& devicePath);

}  // namespace talk
