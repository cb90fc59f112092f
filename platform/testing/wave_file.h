// A short 8-bit mono wave file, enough for the sound log to note a play.
#pragma once

#include <cstdint>
#include <string>

namespace ce::testing {

inline std::string ShortWave() {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data(80, char(0x80));
    return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) +
           u16(1) + u16(8) + "data" + u32(uint32_t(data.size())) + data;
}

}  // namespace ce::testing
