// The dialog templates of the console, in the library's own resources.
#pragma once

namespace talk {

// A text file to work on: its path and the byte-order mark of a copy.
inline constexpr int kDialogTextFile = 200;
// The two pages of the file tools' sheet and wizard: source and output.
inline constexpr int kPageSource = 201;
inline constexpr int kPageOutput = 202;
// Controls of the templates.
inline constexpr int kIdPath = 1001;
inline constexpr int kIdBrowse = 1002;
inline constexpr int kIdByteOrderMark = 1003;
inline constexpr int kIdExtension = 1004;

bool ConsoleResourcesRegistered();

}  // namespace talk
