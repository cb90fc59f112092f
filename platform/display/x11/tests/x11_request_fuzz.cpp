// Any bytes as the request record of another program: the first four bytes
// are the serial the client message announced, the rest the property.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../x11_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t serial;
    std::memcpy(&serial, data, 4);
    const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
    ce::x11::Request q;
    ce::x11::Decoded d = ce::x11::DecodeRequest(bytes, serial, q);
    if (d == ce::x11::Decoded::kWhole && q.text.size() > ce::x11::kMaxText) __builtin_trap();
    return 0;
}
