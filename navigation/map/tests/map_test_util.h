#pragma once

#include <string>
#include <vector>

#include "MapCommon.h"

namespace maptest {
// Folder of the tiny set (made by the maker at build time).
std::string TinyDir();
// Points the program folder at a host folder.
void UseFolder(const std::string& hostDir);
// Lines of the answers file that start with key, split at blanks.
std::vector<std::vector<std::string>> Answers(const std::string& key);
// A fresh copy of the tiny set in a temporary folder (for damaging files).
std::string CopyOfTiny(const std::string& name);
std::string Utf8(const CString& s);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b);
}  // namespace maptest
