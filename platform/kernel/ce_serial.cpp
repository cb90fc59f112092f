#include <string_view>

#include "ce_file.h"

namespace ce::kernel {

bool IsSerialName(std::u16string_view name) {
    // "COM1:" .. "COM10:", the device's names for its serial ports.
    if (name.size() < 5 || name.size() > 6) return false;
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    return up(name[0]) == u'C' && up(name[1]) == u'O' && up(name[2]) == u'M' && name.back() == u':';
}

HANDLE OpenSerialPort(std::u16string_view, DWORD) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

}  // namespace ce::kernel
