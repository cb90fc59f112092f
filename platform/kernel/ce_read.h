// Whole-file reads that tell a missing file from one that cannot be read,
// and the read faults tests use to play a failing storage card.
#pragma once

#include <string>

#include "base/ce_types.h"

namespace ce {

enum class ReadResult {
    kRead,     // the whole file is in out (maybe empty)
    kMissing,  // no such file
    kFailed,   // there, but not readable: a folder, a read error, larger than the limit
};

// Reads a host file whole into out (cleared first). Never throws.
CE_API ReadResult ReadHostFile(const std::string& hostPath, std::string& out, size_t limit = size_t(1) << 31);

// A failing card, for tests: every read of the named host file fails with an
// I/O error, through ReadFile, CFile and ReadHostFile alike, while its open and
// its size still succeed. Off unless a test turns it on: in its own process
// with SetFailingReads (empty = off), or for a program it starts with the
// environment variable CE_FAIL_READS set to the host path.
CE_API void SetFailingReads(const std::string& hostPath);
// Whether reads of hostPath fail now (the hook above).
CE_API bool ReadsFail(const std::string& hostPath);

// Memory files, for fuzzers: a read-only open of the named host path (a file
// that exists there) reads these bytes instead, through every file API. Each
// open gets a fresh copy, so a reader never sees a later input.
CE_API void SetMemoryFile(const std::string& hostPath, std::string bytes);
CE_API void ClearMemoryFiles();
// A descriptor (a memory file descriptor holding the bytes) for a read-only
// open of hostPath when a memory file stands for it, else -1.
CE_API int OpenMemoryFile(const std::string& hostPath);

}  // namespace ce
