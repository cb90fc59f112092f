// What another program of the display asks of this one: the request record
// it leaves in its mailbox's request property (little-endian: the serial, the
// operation, its arguments), read apart from any X connection so that every
// length is checked in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ce::x11 {

enum Op : uint32_t { kOpForeground = 1, kOpActivate, kOpPost, kOpSetText, kOpGetText, kOpKey, kOpAlive };
constexpr size_t kMaxText = 4096;  // characters of a window text carried over

// The little-endian reader of a record; once a field runs past the end, it
// and every later one read as 0 and ok stays false.
struct Reader {
    const std::string& b;
    size_t i = 0;
    bool ok = true;
    uint32_t U32();
    uint64_t U64();
    std::u16string Text();  // a count, then that many UTF-16 units (at most kMaxText)
};

struct Request {
    uint32_t op = 0;
    uint32_t window = 0;      // the window's handle in this process (32 bits)
    uint32_t how = 0;         // kOpActivate
    uint32_t msg = 0;         // kOpPost
    uint64_t wp = 0, lp = 0;  // kOpPost
    std::u16string text;      // kOpSetText
    uint32_t vk = 0, down = 0;  // kOpKey
};

enum class Decoded {
    kStale,   // not the request announced (another serial, or none): no answer
    kBroken,  // the announced one, but cut short or of no known operation: refused
    kWhole,
};
Decoded DecodeRequest(const std::string& bytes, uint32_t serial, Request& out);

}  // namespace ce::x11
