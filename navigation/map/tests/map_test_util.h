#pragma once

#include <string>
#include <vector>

#include "MapCommon.h"
#include "tiny_set.h"

namespace maptest {
// Points the program folder at a host folder.
void UseFolder(const std::string& hostDir);
// A fresh copy of the tiny set in a temporary folder (for damaging files).
std::string CopyOfTiny(const std::string& name);
// Runs the map maker for a set ("demo", "fuzz") into a new temporary folder;
// false if it failed. The folder is in dir either way.
bool MakeSet(const std::string& set, std::string& dir);
std::string Utf8(const CString& s);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b);
}  // namespace maptest
