#pragma once

#include <cstdio>
#include <string>

#include "base/ce_types.h"

// "$" + body + "*" + checksum, as a receiver sends it.
inline std::string Nmea(const std::string& body) {
    unsigned x = 0;
    for (char c : body) x ^= uint8_t(c);
    char t[4];
    std::snprintf(t, sizeof t, "%02X", x);
    return "$" + body + "*" + t;
}

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
