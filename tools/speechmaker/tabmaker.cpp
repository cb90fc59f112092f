// Writes the four speech tables from the extracted readings and words.
//   tabmaker readings.txt words.txt OUTDIR
// OUTDIR receives B2P.TAB, S2P.TAB, CAMN.TAB and ENV.TAB.
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SpeechTables.h"

using namespace talk::tables;

namespace {

int Col(int t) { return t < 0x7F ? t : t - 34; }
int CellOf(uint16_t big5) {
    int l = big5 >> 8, t = big5 & 0xFF;
    return (l - (kBaseChar >> 8)) * 157 + Col(t) - Col(kBaseChar & 0xFF);
}

uint16_t Big5Of(const std::string& utf8) {
    iconv_t cd = iconv_open("CP950", "UTF-8");
    char out[8] = {};
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = sizeof out;
    char* op = out;
    iconv(cd, &in, &inLeft, &op, &outLeft);
    iconv_close(cd);
    return uint16_t((uint8_t(out[0]) << 8) | uint8_t(out[1]));
}

struct Word {
    std::vector<int> cells;
    std::vector<uint16_t> codes;
    std::vector<int> readingIdx;
    WordRecord rec;
};

void Write(const std::string& path, const std::vector<uint8_t>& data) {
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::rename(tmp.c_str(), path.c_str());
}

void U16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void U32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tabmaker readings.txt words.txt OUTDIR\n");
        return 2;
    }
    const std::string out = argv[3];
    std::vector<std::vector<uint16_t>> readings(kCellCount);
    std::vector<long> useOf(kCellCount, 0);
    {
        std::ifstream in(argv[1]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string ch, code;
            long use = 0;
            ls >> ch >> use;
            int cell = CellOf(uint16_t(std::stoul(ch, nullptr, 16)));
            if (cell < 0 || cell >= kCellCount) continue;
            while (ls >> code) readings[size_t(cell)].push_back(uint16_t(std::stoul(code, nullptr, 16)));
            if (readings[size_t(cell)].size() > 4) readings[size_t(cell)].resize(4);
            useOf[size_t(cell)] = use;
        }
    }

    // B2P.TAB
    // The reading list holds at most 4095 words: the commonest characters
    // keep all their readings, the rarest only their first.
    {
        std::vector<int> order;
        for (int c = 0; c < kCellCount; ++c)
            if (readings[size_t(c)].size() > 1) order.push_back(c);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return useOf[size_t(a)] > useOf[size_t(b)]; });
        size_t room = kMaxListIndex;
        for (int c : order) {
            auto& r = readings[size_t(c)];
            if (r.size() <= room) room -= r.size();
            else if (room >= 2) { r.resize(room); room = 0; }
            else r.resize(1);
        }
    }
    std::vector<uint16_t> table(kCellCount, 0), list;
    for (int c = 0; c < kCellCount; ++c) {
        auto& r = readings[size_t(c)];
        if (r.size() == 1) {
            table[size_t(c)] = r[0];
        } else if (r.size() > 1 && list.size() + r.size() <= kMaxListIndex) {
            table[size_t(c)] = MakeReadingRef(unsigned(r.size()), unsigned(list.size()));
            list.insert(list.end(), r.begin(), r.end());
        } else if (r.size() > 1) {
            table[size_t(c)] = r[0];
            r.resize(1);
        }
    }
    std::vector<uint8_t> b2p;
    U32(b2p, kStampB2p);
    U16(b2p, kBaseChar);
    U16(b2p, kCellCount);
    U16(b2p, 0);
    U16(b2p, uint16_t(2 * (table.size() + list.size())));
    for (uint16_t w : table) U16(b2p, w);
    for (uint16_t w : list) U16(b2p, w);
    Write(out + "/B2P.TAB", b2p);

    // CAMN.TAB: the class nodes that the tone stage and the scoring test.
    std::vector<uint8_t> camn;
    U32(camn, kStampCamn);
    U16(camn, 0);
    U16(camn, sizeof kCamnParents);
    U16(camn, 0);
    uint8_t hdr[12] = {};
    hdr[kHdrLetters] = kClassLetters;
    hdr[kHdrDefault] = kClassDefault;
    hdr[kHdrNumber] = kClassNumber;
    hdr[kHdrMultiMeasure] = kClassMultiMeasure;
    hdr[kHdrNumeral] = kClassNumeral;
    hdr[kHdrMeasure] = kClassMeasure;
    hdr[kHdrQuantity] = kClassQuantity;
    camn.insert(camn.end(), hdr, hdr + 12);
    camn.insert(camn.end(), kCamnParents, kCamnParents + sizeof kCamnParents);
    Write(out + "/CAMN.TAB", camn);

    // ENV.TAB: no context nodes.
    std::vector<uint8_t> env(15, 0);
    PutU32(env.data() + 9, kStampEnv);
    PutU16(env.data() + 13, 3);
    env.insert(env.end(), 3, 0);
    Write(out + "/ENV.TAB", env);

    // Lexicon.
    std::vector<Word> sections[4];
    // Single characters with a class: numerals and measure words, so that
    // numbers and quantities are grouped and toned as phrases.
    const char* numerals[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十",
                              "百", "千", "萬", "億", "兩", "幾", "半"};
    const char* measures[] = {"個", "元", "塊", "號", "樓", "條", "段", "巷", "弄", "公", "尺", "里",
                              "分", "秒", "點", "度", "次", "年", "月", "日", "天", "位", "張", "輛",
                              "台", "層", "米", "歲", "本", "件", "座", "家", "班", "線", "道", "站",
                              "小", "時", "週", "成", "倍", "斤", "克", "升", "份", "種", "排", "館"};
    auto addSingle = [&](const char* ch, unsigned extra) {
        int cell = CellOf(Big5Of(ch));
        if (cell < 0 || cell >= kCellCount || readings[size_t(cell)].empty()) return;
        Word w;
        w.cells = {cell};
        w.codes = {readings[size_t(cell)][0]};
        w.rec.extra = extra;
        w.rec.weightB = 8;
        w.rec.weightA = 0;
        w.rec.bucketPos = unsigned(cell % 8);
        sections[0].push_back(w);
    };
    for (auto* c : numerals) addSingle(c, 0);
    for (auto* c : measures) addSingle(c, 1);
    {
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string chars, tok;
            ls >> chars;
            Word w;
            for (size_t i = 0; i + 4 <= chars.size(); i += 4)
                w.cells.push_back(CellOf(uint16_t(std::stoul(chars.substr(i, 4), nullptr, 16))));
            size_t n = w.cells.size();
            if (n < 2 || n > 4) continue;
            for (size_t i = 0; i < n && ls >> tok; ++i) w.codes.push_back(uint16_t(std::stoul(tok, nullptr, 16)));
            long freq = 0;
            ls >> freq;
            bool ok = w.codes.size() == n;
            for (size_t i = 0; ok && i < n; ++i) {
                if (w.cells[i] < 0 || w.cells[i] >= kCellCount) { ok = false; break; }
                auto& r = readings[size_t(w.cells[i])];
                auto it = std::find(r.begin(), r.end(), w.codes[i]);
                if (it == r.end()) { ok = false; break; }
                w.readingIdx.push_back(int(it - r.begin()));
            }
            if (!ok) continue;
            unsigned weight = unsigned(std::min(100.0, 8.0 + 3.0 * std::log2(double(freq) + 1.0)));
            w.rec.weightA = weight;
            w.rec.weightB = std::min(127u, weight);
            w.rec.readingIndex = unsigned(w.readingIdx[0]);
            w.rec.bucketPos = unsigned(w.cells[0] % 8);
            for (size_t i = 1; i < n; ++i) w.rec.codes[i - 1] = uint16_t(w.cells[i] * 4 + w.readingIdx[i]);
            sections[n - 1].push_back(w);
        }
    }
    std::vector<uint8_t> main;
    std::vector<uint16_t> counts(4);
    std::vector<std::vector<uint16_t>> buckets(4);
    const unsigned nBuckets = (kCellCount + 15) / 8;
    for (int s = 0; s < 4; ++s) {
        auto& sec = sections[s];
        std::stable_sort(sec.begin(), sec.end(), [](const Word& a, const Word& b) {
            if (a.cells[0] / 8 != b.cells[0] / 8) return a.cells[0] / 8 < b.cells[0] / 8;
            if (a.cells[0] % 8 != b.cells[0] % 8) return a.cells[0] % 8 < b.cells[0] % 8;
            for (size_t i = 1; i < a.cells.size(); ++i)
                if (a.cells[i] != b.cells[i]) return a.cells[i] < b.cells[i];
            return false;
        });
        if (sec.size() > 65535) sec.resize(65535);
        counts[size_t(s)] = uint16_t(sec.size());
        size_t k = 0;
        for (unsigned b = 0; b < nBuckets; ++b) {
            while (k < sec.size() && unsigned(sec[k].cells[0] / 8) < b) ++k;
            buckets[size_t(s)].push_back(uint16_t(k));
        }
        for (auto& w : sec) {
            uint8_t rec[12];
            EncodeWordRecord(w.rec, s + 1, rec);
            main.insert(main.end(), rec, rec + kRecordSize[s]);
        }
    }
    // Extra data: entry 0 numeral class, entry 1 measure class; no prosody,
    // no rules.
    std::vector<uint8_t> extra(kExtraDirBytes, 0xFF);
    const uint8_t entries[2][3] = {{kClassNumeral, 0, 0}, {kClassMeasure, 0, 0}};
    for (int e = 0; e < 2; ++e) {
        PutU32(extra.data() + 4 * e, uint32_t(extra.size() - 0));
        extra.insert(extra.end(), entries[e], entries[e] + 3);
    }
    main.insert(main.end(), extra.begin(), extra.end());
    for (int s = 0; s < 4; ++s)
        for (uint16_t w : buckets[size_t(s)]) U16(main, w);

    std::vector<uint8_t> s2p;
    U32(s2p, kStampCamn);
    U32(s2p, kStampB2p);
    U32(s2p, kStampEnv);
    U16(s2p, 0);
    U16(s2p, 0);
    U16(s2p, 0);
    for (uint16_t c : counts) U16(s2p, c);
    U32(s2p, uint32_t(extra.size()));
    s2p.insert(s2p.end(), main.begin(), main.end());
    Write(out + "/S2P.TAB", s2p);
    std::printf("tabmaker: %zu list words, sections %u %u %u %u\n", list.size(), counts[0], counts[1],
                counts[2], counts[3]);
    return 0;
}
