/*
 * Turns 32-bit premultiplied pictures into uncompressed bitmaps of 4, 8 or 24 bits, into bitmap
 * files and into icons. For a bitmap each pixel is first judged see-through or drawn; at the
 * palette depths the drawn colours are counted, cut down to a palette, and each pixel is then
 * matched to its nearest entry. The bitmap file is the same data behind a file header. Icons skip
 * the key colour and the palette: they keep the alpha channel and add a one-bit mask. Rows are
 * written bottom first and numbers low byte first, and no state outlives a call.
 */
#include "dib.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace skinart {
namespace {

// Shifting instead of copying memory gives low byte first on any machine: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One channel of a premultiplied pixel with coverage a, back to its own value.
uint8_t Straight(unsigned c, unsigned a) { return a ? uint8_t(std::min(255u, (c * 255 + a / 2) / a)) : uint8_t(0); }

// Packs a colour as 0xRRGGBB. It serves as equality test, histogram key and sort order, and
// EncodeDib unpacks it again with the same shifts.
uint32_t Key(Rgb c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// Colour of one pixel, or nothing (teal) when it is mostly see-through. A
// drawn colour that happens to equal teal is moved one step off it, so that
// only see-through parts carry the key colour.
bool PixelAt(const Picture& p, int x, int y, Rgb& out) {
    uint32_t v;
    std::memcpy(&v, p.data + size_t(y) * p.stride + size_t(x) * 4, 4);
    unsigned a = v >> 24;
    // Alpha 127 is see-through, 128 is drawn. On false, out keeps what the caller put there, which
    // the 24-bit path relies on.
    if (a < 128) return false;
    // Undoes the premultiplication with rounding: 64 at alpha 128 gives (64 * 255 + 64) / 128 =
    // 128. A channel larger than its alpha would pass 255 and is capped there.
    out = Rgb{Straight((v >> 16) & 255, a), Straight((v >> 8) & 255, a), Straight(v & 255, a)};
    if (Key(out) == Key(kTeal)) out.b = 129;
    return true;
}

struct Weighted {
    Rgb c;
    uint32_t n;
};

// Median cut: split the box with the widest channel range at its weighted
// median until there are `count` boxes; each box gives its weighted mean.
std::vector<Rgb> MedianCut(std::vector<Weighted> colours, size_t count) {
    // A half-open range of indices into colours. The boxes never overlap, so sorting inside one
    // leaves the others as they are.
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes;
    if (!colours.empty()) boxes.push_back({0, colours.size()});
    auto range = [&](const Box& b, int& channel) {
        uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (size_t i = b.begin; i < b.end; ++i) {
            const uint8_t ch[3] = {colours[i].c.r, colours[i].c.g, colours[i].c.b};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], ch[k]), hi[k] = std::max(hi[k], ch[k]);
        }
        int best = 0;
        channel = 0;
        // The strict comparison lets the earlier channel win a tie, red before green before blue;
        // the choice of box below settles ties the same way.
        for (int k = 0; k < 3; ++k)
            if (hi[k] - lo[k] > best) best = hi[k] - lo[k], channel = k;
        return best;
    };
    while (boxes.size() < count) {
        int bestRange = 0, bestChannel = 0;
        size_t bestBox = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int ch;
            int r = range(boxes[i], ch);
            if (r > bestRange) bestRange = r, bestChannel = ch, bestBox = i;
        }
        // No box has two differing colours left, or there were no colours at all. The palette then
        // comes out shorter than count.
        if (bestBox == boxes.size()) break;
        Box b = boxes[bestBox];
        auto get = [bestChannel](const Weighted& w) {
            return bestChannel == 0 ? w.c.r : bestChannel == 1 ? w.c.g : w.c.b;
        };
        std::sort(colours.begin() + long(b.begin), colours.begin() + long(b.end),
                  [&](const Weighted& x, const Weighted& y) { return get(x) < get(y); });
        uint64_t total = 0;
        for (size_t i = b.begin; i < b.end; ++i) total += colours[i].n;
        uint64_t acc = 0;
        size_t mid = b.begin + 1;
        // Stops before the last entry so that both halves keep at least one colour. Weights 5, 1,
        // 1 split after the first (5 * 2 >= 7); weights 1, 1, 6 never reach half in the loop and
        // split after the second.
        for (size_t i = b.begin; i < b.end - 1; ++i) {
            acc += colours[i].n;
            mid = i + 1;
            if (acc * 2 >= total) break;
        }
        boxes[bestBox] = {b.begin, mid};
        boxes.push_back({mid, b.end});
    }
    std::vector<Rgb> palette;
    for (const Box& b : boxes) {
        uint64_t s[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            s[0] += uint64_t(colours[i].c.r) * colours[i].n;
            s[1] += uint64_t(colours[i].c.g) * colours[i].n;
            s[2] += uint64_t(colours[i].c.b) * colours[i].n;
            n += colours[i].n;
        }
        // n is not zero, since no box is empty and each colour was counted at least once. Adding n
        // / 2 rounds to the nearest value.
        Rgb c{uint8_t((s[0] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[2] + n / 2) / n)};
        // A mean can land on the key colour although none of the colours averaged has it, so the
        // step PixelAt makes is needed here again.
        if (Key(c) == Key(kTeal)) c.b = 129;
        palette.push_back(c);
    }
    return palette;
}

}  // namespace

std::vector<uint8_t> EncodeDib(const Picture& p, int bpp) {
    if (bpp != 4 && bpp != 8 && bpp != 24) throw std::runtime_error("unsupported depth");
    const int w = p.width, h = p.height;
    // Rows are padded to whole 32-bit units: 5 pixels take 4 bytes at 4 bits, and 16 bytes at 24
    // bits, of which 15 are used.
    const uint32_t rowBytes = ((uint32_t(w) * uint32_t(bpp) + 31) / 32) * 4;
    const uint32_t paletteSize = bpp == 24 ? 0 : (1u << bpp);
    std::vector<uint8_t> out;
    out.reserve(40 + paletteSize * 4 + rowBytes * uint32_t(h));
    Put32(out, 40);
    Put32(out, uint32_t(w));
    // A positive height declares the rows bottom up, so the pixel loops must run from h - 1 down
    // to 0.
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, uint16_t(bpp));
    Put32(out, 0);  // uncompressed
    Put32(out, rowBytes * uint32_t(h));
    Put32(out, 3780);  // 96 dots an inch
    Put32(out, 3780);
    Put32(out, paletteSize);
    Put32(out, 0);

    if (bpp == 24) {
        for (int y = h - 1; y >= 0; --y) {
            size_t start = out.size();
            for (int x = 0; x < w; ++x) {
                // Stays teal when PixelAt finds the pixel see-through, which is why its result can
                // be ignored.
                Rgb c = kTeal;
                PixelAt(p, x, y, c);
                out.push_back(c.b);
                out.push_back(c.g);
                out.push_back(c.r);
            }
            while (out.size() - start < rowBytes) out.push_back(0);
        }
        return out;
    }

    std::unordered_map<uint32_t, uint32_t> histogram;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c;
            if (PixelAt(p, x, y, c)) ++histogram[Key(c)];
        }
    std::vector<Weighted> colours;
    colours.reserve(histogram.size());
    for (auto& [k, n] : histogram) colours.push_back({Rgb{uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)}, n});
    // A stable order keeps the output the same from build to build.
    std::sort(colours.begin(), colours.end(), [](const Weighted& a, const Weighted& b) { return Key(a.c) < Key(b.c); });
    // One entry is held back for teal, leaving 15 or 255 for drawn colours. Teal then goes in
    // front, so index 0 means see-through.
    std::vector<Rgb> palette = MedianCut(std::move(colours), paletteSize - 1);
    palette.insert(palette.begin(), kTeal);
    // The header has promised paletteSize entries, so a short palette is filled up with black;
    // otherwise the pixels would start too early.
    palette.resize(paletteSize, Rgb{0, 0, 0});
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }

    std::unordered_map<uint32_t, uint8_t> nearest;
    // Searches once for each distinct colour and remembers the answer.
    auto indexOf = [&](Rgb c) -> uint8_t {
        auto it = nearest.find(Key(c));
        if (it != nearest.end()) return it->second;
        int best = 1;
        long bestD = -1;
        // Starts at 1 so that a drawn pixel never gets the see-through index.
        for (uint32_t i = 1; i < paletteSize; ++i) {
            long dr = long(c.r) - palette[i].r, dg = long(c.g) - palette[i].g, db = long(c.b) - palette[i].b;
            // Squared distance with green weighing most: a difference of 10 costs 300 in red, 400
            // in green and 200 in blue.
            long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (bestD < 0 || d < bestD) bestD = d, best = int(i);
        }
        nearest.emplace(Key(c), uint8_t(best));
        return uint8_t(best);
    };
    for (int y = h - 1; y >= 0; --y) {
        size_t start = out.size();
        uint8_t pending = 0;
        for (int x = 0; x < w; ++x) {
            Rgb c;
            uint8_t idx = PixelAt(p, x, y, c) ? indexOf(c) : 0;
            if (bpp == 8) {
                out.push_back(idx);
            } else if (x % 2 == 0) {
                // Two pixels share a byte, the left one in the high half: indices 3 and 10 give
                // 0x3A. With an odd width the last pixel has no partner, so its byte is written at
                // once.
                pending = uint8_t(idx << 4);
                if (x == w - 1) out.push_back(pending);
            } else {
                out.push_back(uint8_t(pending | idx));
            }
        }
        while (out.size() - start < rowBytes) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodeBmpFile(const Picture& p, int bpp) {
    std::vector<uint8_t> dib = EncodeDib(p, bpp);
    const uint32_t paletteBytes = bpp == 24 ? 0 : (4u << bpp);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(14 + dib.size()));
    Put32(out, 0);
    // Where the pixels start, past both headers and the palette of 4 bytes an entry: 54 at 24
    // bits, 118 at 4 bits, 1078 at 8 bits.
    Put32(out, 14 + 40 + paletteBytes);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

std::vector<uint8_t> EncodeIcon(const std::vector<Picture>& pictures) {
    // The directory holds the number of pictures in 16 bits.
    if (pictures.empty() || pictures.size() > 0xFFFF) throw std::runtime_error("an icon needs pictures");
    std::vector<std::vector<uint8_t>> images;
    for (const Picture& p : pictures) {
        if (p.width <= 0 || p.height <= 0 || p.width > 256 || p.height > 256)
            throw std::runtime_error("icon picture of a size a directory cannot name");
        const uint32_t w = uint32_t(p.width), h = uint32_t(p.height), maskStride = ((w + 31) / 32) * 4;
        std::vector<uint8_t> out;
        Put32(out, 40);
        Put32(out, w);
        Put32(out, 2 * h);  // the colour rows and the mask rows
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, 0);
        Put32(out, (w * 4 + maskStride) * h);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        // One bit a pixel, rows padded like the colour rows: a width of 48 takes 8 bytes. Zero
        // bits mean drawn.
        std::vector<uint8_t> mask(size_t(maskStride) * h, 0);
        for (int y = p.height - 1; y >= 0; --y) {
            for (int x = 0; x < p.width; ++x) {
                uint32_t v;
                std::memcpy(&v, p.data + size_t(y) * p.stride + size_t(x) * 4, 4);
                unsigned a = v >> 24;
                out.push_back(Straight(v & 255, a));
                out.push_back(Straight((v >> 8) & 255, a));
                out.push_back(Straight((v >> 16) & 255, a));
                out.push_back(uint8_t(a));
                // The mask runs bottom up as well, hence the flipped row, and the leftmost pixel
                // is the highest bit: x = 10 sets 0x20 in byte 1. The cut-off is the one PixelAt
                // uses.
                if (a < 128) mask[size_t(p.height - 1 - y) * maskStride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), mask.begin(), mask.end());
        images.push_back(std::move(out));
    }
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);  // an icon, not a cursor
    Put16(file, uint16_t(pictures.size()));
    // The first image follows the 6-byte header and 16 bytes for each directory entry, so with two
    // pictures it starts at 38.
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        file.push_back(uint8_t(pictures[i].width % 256));  // 0 stands for 256
        file.push_back(uint8_t(pictures[i].height % 256));
        file.push_back(0);  // no palette
        file.push_back(0);
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, uint32_t(images[i].size()));
        Put32(file, offset);
        offset += uint32_t(images[i].size());
    }
    // The images must follow in directory order, because the offsets above were added up that way.
    for (const auto& img : images) file.insert(file.end(), img.begin(), img.end());
    return file;
}

}  // namespace skinart
