#include "x11_request.h"

namespace ce::x11 {

uint32_t Reader::U32() {
    if (!ok || i > b.size() || b.size() - i < 4) return ok = false, 0;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(static_cast<unsigned char>(b[i + k])) << (8 * k);
    i += 4;
    return v;
}

uint64_t Reader::U64() {
    uint64_t lo = U32();
    return lo | (uint64_t(U32()) << 32);
}

std::u16string Reader::Text() {
    uint32_t n = U32();
    if (!ok || n > kMaxText || (b.size() - i) / 2 < n) return ok = false, std::u16string();
    std::u16string s(n, u'\0');
    for (uint32_t k = 0; k < n; ++k)
        s[k] = static_cast<char16_t>(static_cast<unsigned char>(b[i + 2 * k]) |
                                     (static_cast<unsigned char>(b[i + 2 * k + 1]) << 8));
    i += 2 * size_t(n);
    return s;
}

Decoded DecodeRequest(const std::string& bytes, uint32_t serial, Request& q) {
    q = Request{};
    Reader r{bytes};
    if (r.U32() != serial || !r.ok) return Decoded::kStale;
    q.op = r.U32();
    switch (q.op) {
    case kOpForeground: break;
    case kOpActivate:
        q.window = r.U32();
        q.how = r.U32();
        break;
    case kOpPost:
        q.window = r.U32();
        q.msg = r.U32();
        q.wp = r.U64();
        q.lp = r.U64();
        break;
    case kOpSetText:
        q.window = r.U32();
        q.text = r.Text();
        break;
    case kOpGetText:
    case kOpAlive: q.window = r.U32(); break;
    case kOpKey:
        q.vk = r.U32();
        q.down = r.U32();
        break;
    default: return Decoded::kBroken;
    }
    return r.ok ? Decoded::kWhole : Decoded::kBroken;
}

}  // namespace ce::x11
