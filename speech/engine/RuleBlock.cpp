#include "RuleBlock.h"

#include <cstring>

namespace talk {
namespace {

struct Shape {
    int n, l, r;
};
constexpr Shape kShapes[8] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {0, 0, 2}, {0, 2, 0}, {2, 0, 0}};

struct Writer {
    uint8_t* out;
    size_t len = 0;
    bool full = false;
    void Put(const uint8_t* p, size_t n) {
        if (full || len + n > kRuleBufferSize) {
            full = true;
            return;
        }
        std::memcpy(out + len, p, n);
        len += n;
    }
    void Byte(uint8_t b) { Put(&b, 1); }
};

// Copies a group in its expanded form; 0 on a malformed group.
size_t ExpandGroup(Writer& w, const uint8_t* g, size_t avail) {
    size_t size = RuleGroupSize(g, avail);
    if (!size) return 0;
    if (g[0] & 1) {
        unsigned opt = (g[0] >> 1) & 1, p = (g[0] >> 2) & 15, x = g[0] >> 6;
        uint16_t word = uint16_t((opt << 1) | (p << 7));
        w.Byte(uint8_t(word));
        w.Byte(uint8_t(word >> 8));
        w.Byte(uint8_t(x));
        w.Put(g + 1, size - 1);
    } else {
        w.Put(g, size);
    }
    return size;
}

size_t ExpandRuleBody(Writer& w, uint8_t b0, uint8_t b1, const uint8_t* nodes, int n, const uint8_t* groups,
                      int count, size_t avail) {
    w.Byte(b0);
    w.Byte(b1);
    w.Put(nodes, size_t(n));
    size_t used = 0;
    for (int k = 0; k < count; ++k) {
        size_t s = ExpandGroup(w, groups + used, avail - used);
        if (!s) return 0;
        used += s;
    }
    return used;
}

}  // namespace

size_t RuleElementSize(const uint8_t* e, size_t avail) {
    if (avail < 1) return 0;
    size_t s = 0;
    switch (e[0] & 3) {
        case 0: case 2: s = 2; break;
        case 1:
            if (avail < 4) return 0;
            s = 2 * (size_t(e[2] & 3) + 2);
            break;
        case 3: {
            size_t l = e[0] >> 5;
            s = l == 0 ? 1 : l + 2;
            break;
        }
    }
    return s <= avail ? s : 0;
}

size_t RuleGroupSize(const uint8_t* g, size_t avail) {
    if (avail < 1) return 0;
    size_t used, elems;
    if (g[0] & 1) {
        used = 1;
        elems = size_t((g[0] >> 2) & 15) + (g[0] >> 6);
    } else {
        if (avail < 3) return 0;
        uint16_t word = uint16_t(g[0] | (g[1] << 8));
        used = 3;
        elems = size_t(word >> 7) + g[2];
    }
    for (size_t k = 0; k < elems; ++k) {
        size_t s = RuleElementSize(g + used, avail - used);
        if (!s) return 0;
        used += s;
    }
    return used;
}

size_t RuleSize(const uint8_t* r, size_t avail) {
    if (avail < 2) return 0;
    size_t n = r[0] >> 4, groups = size_t(r[1] & 15) + (r[1] >> 4);
    size_t used = 2 + n;
    if (used > avail) return 0;
    for (size_t k = 0; k < groups; ++k) {
        size_t s = RuleGroupSize(r + used, avail - used);
        if (!s) return 0;
        used += s;
    }
    return used;
}

size_t RuleBlockSize(const uint8_t* b, size_t avail) {
    if (avail < 1) return 0;
    uint8_t a = b[0];
    if (a == 0) return 1;
    if (a & 1) {
        const Shape& sh = kShapes[a >> 5];
        size_t used = 1 + size_t(sh.n);
        if (used > avail) return 0;
        for (int k = 0; k < sh.l + sh.r; ++k) {
            size_t s = RuleGroupSize(b + used, avail - used);
            if (!s) return 0;
            used += s;
        }
        return used;
    }
    if (a & 8) {
        size_t s = a >= 240 ? 2 : 1;
        return s <= avail ? s : 0;
    }
    size_t used = 1;
    for (int k = 0; k < (a >> 4); ++k) {
        if (used >= avail) return 0;
        size_t s;
        if (b[used] & 1) s = b[used] >= 254 ? 2 : 1;
        else s = RuleSize(b + used, avail - used);
        if (!s || used + s > avail) return 0;
        used += s;
    }
    return used;
}

size_t ExpandRuleBlock(uint8_t* out, const uint8_t* b, size_t size, int /*selector*/) {
    std::memset(out, 0, kRuleBufferSize);
    if (size == 0 || RuleBlockSize(b, size) != size || b[0] == 0) return 0;
    Writer w{out};
    w.Byte(0);
    uint8_t a = b[0];
    int rules = 0;
    if (a & 1) {
        const Shape& sh = kShapes[a >> 5];
        uint8_t r0 = uint8_t((((a >> 3) & 3) << 1) | (sh.n << 4));
        uint8_t r1 = uint8_t(sh.l | (sh.r << 4));
        if (ExpandRuleBody(w, r0, r1, b + 1, sh.n, b + 1 + sh.n, sh.l + sh.r, size - 1 - size_t(sh.n)) ||
            sh.l + sh.r == 0)
            rules = w.full ? 0 : 1;
    } else if (!(a & 8)) {
        size_t used = 1;
        for (int k = 0; k < (a >> 4); ++k) {
            if (b[used] & 1) {  // a shared rule: none in these tables
                used += b[used] >= 254 ? 2 : 1;
                continue;
            }
            const uint8_t* r = b + used;
            size_t rs = RuleSize(r, size - used);
            int n = r[0] >> 4, groups = (r[1] & 15) + (r[1] >> 4);
            size_t before = w.len;
            if (ExpandRuleBody(w, r[0], r[1], r + 2, n, r + 2 + n, groups, rs - 2 - size_t(n)) || groups == 0) {
                if (!w.full) ++rules;
                else w.len = before;
            }
            used += rs;
        }
    }
    if (w.full && rules == 0) return 0;
    out[0] = uint8_t((rules << 4) | (a & 6));
    return w.len;
}

}  // namespace talk
