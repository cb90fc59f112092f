// Device paths. The programs keep the device's backslash paths
// ("\SDMMC\tarvik\Config.ini"); they become host paths only here, at the file
// boundary: below the device root (CE_ROOT, unset = "/"), backslashes as
// slashes, and each name matched without regard to case when the exact name
// does not exist, as the device's file system ignores case.
#pragma once

#include <string>

#include "base/ce_types.h"

namespace ce {

// The host folder that stands for the device's "\" (no trailing slash, ""
// for "/").
CE_API std::string DeviceRoot();

// Maps a device path to a host path. Fails (ERROR_BAD_PATHNAME / false) for
// a path that climbs with "..", a drive letter, or an empty path. Names that
// do not exist yet (a file about to be created) are kept as given.
CE_API bool HostPath(std::u16string_view devicePath, std::string& hostPath);
CE_API bool HostPath(std::string_view devicePathUtf8, std::string& hostPath);

// The device path for a host path: below the root it is "\" + the rest with
// backslashes; elsewhere the host path itself with backslashes.
CE_API std::u16string DevicePath(const std::string& hostPath);

// A name from outside input (a data file, a serial line, a message) that is
// meant to stay inside a folder: no "..", no absolute part, no drive.
CE_API bool IsSafeRelativePath(std::u16string_view name);
// Joins a folder (device path) and such a name; false when the name is unsafe.
CE_API bool JoinSafe(std::u16string_view folder, std::u16string_view name, std::u16string& out);

// Replaces a whole file so that a power loss leaves the old bytes or the new
// ones, never half: writes a new file beside it, syncs it, renames it over
// the old one and syncs the folder. Device path.
CE_API bool ReplaceFileContents(std::u16string_view devicePath, const void* data, size_t size);
// The same with a host path.
CE_API bool ReplaceHostFileContents(const std::string& hostPath, const void* data, size_t size);

// Whether only its owner can change a host file that says what runs or what
// is opened (a program, the platform settings): owned by root or by the user
// running, writable by no group or other user, in a folder that no one else
// can rename files in. False with the reason in why; a missing file is false
// too ("missing").
CE_API bool OnlyOwnerCanWrite(const std::string& hostPath, std::string* why = nullptr);

}  // namespace ce
