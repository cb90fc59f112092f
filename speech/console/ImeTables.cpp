#include "ImeTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileIO.h"
#include "PtrArray.h"
#include "base/ce_text.h"

namespace talk {
namespace {

// ---- Big5 texts of the tools, converted once from UTF-16 ------------------
std::string Big5Of(const char16_t* text) { return ce::ToBig5(text); }

uint16_t CodeAt(const std::string& s, size_t i) {
    return uint16_t((uint8_t(s[2 * i]) << 8) | uint8_t(s[2 * i + 1]));
}

// Each ASCII mark from '!' to '~' (letters and digits aside) with one
// full-width mark of its own, so that the way back is unique.
constexpr char kMarks[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
const char16_t kFullMarks[] = u"！”＃＄％＆’（）＊＋，─‧／：；〈＝〉？＠【＼】︿﹍‘｛｜｝～";
const char16_t kFullAlnum[] =
    u"０１２３４５６７８９ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ";
constexpr char kAlnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

const std::string& FullMarks() {
    static const std::string s = Big5Of(kFullMarks);
    return s;
}
const std::string& FullAlnum() {
    static const std::string s = Big5Of(kFullAlnum);
    return s;
}

const char16_t kRadicalsByKey[] = u"手田水口廿卜山戈人心日尸木火土竹十大中難金女月弓一";
constexpr char kKeysOfRadicals[] = "QWERTYUIOPASDFGHJKLXCVBNM";
const char16_t kRadicalsAtoY[] = u"日月金木水火土竹戈十大中一弓人心手口尸廿山女田難卜";

const std::string& RadicalsByKey() {
    static const std::string s = Big5Of(kRadicalsByKey);
    return s;
}
const std::string& RadicalsAtoY() {
    static const std::string s = Big5Of(kRadicalsAtoY);
    return s;
}

// Bounded output of the text tools: what does not fit is dropped, and the
// text is always terminated.
struct Out {
    char* p;
    size_t size, n = 0;
    Out(char* out, size_t sz) : p(out), size(sz) {
        if (size) p[0] = 0;
    }
    void Put(char c) {
        if (size && n + 1 < size) p[n++] = c, p[n] = 0;
    }
    void Put(const char* s) {
        while (*s) Put(*s++);
    }
    void TrimBlanks() {
        while (n > 0 && p[n - 1] == ' ') p[--n] = 0;
    }
};

// Reads the next line of at most `limit` bytes into buf (limit + 1 bytes),
// without its line end; a longer line is passed over whole. False at the
// end of the file.
bool ReadTableLine(FileBox* f, char* buf, int limit) {
    for (;;) {
        int n = FileReadLine(buf, limit, f);
        if (n < 0) return false;
        if (n == limit && buf[n - 1] != '\n') {
            char rest[64];
            int m;
            while ((m = FileReadLine(rest, int(sizeof rest) - 1, f)) > 0 && rest[m - 1] != '\n') {
            }
            if (m < 0 || rest[m - 1] == '\n') continue;
        }
        while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
        return true;
    }
}

// Blank-separated fields of a line (blanks and tabs).
int SplitFields(char* line, char** fields, int max) {
    int n = 0;
    char* p = line;
    while (*p && n < max) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        fields[n++] = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        if (*p) *p++ = 0;
    }
    return n;
}

bool ParseHex16(const char* s, uint16_t* out) {
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    if (!*s) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s, &end, 16);
    if (*end || v > 0xFFFF) return false;
    *out = uint16_t(v);
    return true;
}

FileBox* OpenText(const char16_t* path) { return path && *path ? FileOpen(path, u"r") : nullptr; }

constexpr int kLineLimit = 80;

template <typename T>
T* AllocArray(size_t n) {
    return static_cast<T*>(HeapAllocZero(n * sizeof(T)));
}

void CopyKey(uint8_t key[6], const char* field) {
    std::memset(key, 0, 6);
    for (int i = 0; i < 6 && field[i]; ++i) key[i] = uint8_t(field[i]);
}

int CompareKey(const uint8_t a[6], const uint8_t b[6]) { return std::memcmp(a, b, 6); }

// The two-byte characters of a text with their indexes; single bytes as -1.
template <typename Fn>
void ForEachCharacter(const char* text, Fn fn) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        if (*p & 0x80) {
            if (!p[1]) return;  // a lead byte without its trail byte
            fn(p[0], p[1]);
            p += 2;
        } else {
            fn(p[0], uint8_t(0));
            ++p;
        }
    }
}

void MapText(const CodeTable& table, const char* text, char* out, size_t size, int (*index)(uint8_t, uint8_t)) {
    Out o(out, size);
    ForEachCharacter(text, [&](uint8_t a, uint8_t b) {
        if (!b) {
            o.Put(char(a));
            return;
        }
        int i = index(a, b);
        uint16_t code = (i >= 0 && i < table.count && i < table.capacity && table.codes) ? table.codes[i] : 0;
        if (!code) code = uint16_t(a << 8 | b);
        if (o.n + 2 < o.size) {
            o.Put(char(code >> 8));
            o.Put(char(code & 0xFF));
        }
    });
}

int LoadMapping(CodeTable* first, CodeTable* second, int firstField, const char16_t* path) {
    FileBox* f = OpenText(path);
    if (!f) return -1;
    char line[kLineLimit + 1];
    int n = 0;
    if (first) first->count = 0;
    if (second) second->count = 0;
    auto room = [](CodeTable* t, int i) { return !t || (t->codes && i < t->capacity); };
    while (room(first, n) && room(second, n) && ReadTableLine(f, line, kLineLimit)) {
        char* fields[4];
        int k = SplitFields(line, fields, 4);
        uint16_t v = 0;
        if (first) first->codes[n] = k > firstField && ParseHex16(fields[firstField], &v) ? v : 0;
        if (second) second->codes[n] = k > 1 && ParseHex16(fields[1], &v) ? v : 0;
        ++n;
        if (first) first->count = n;
        if (second) second->count = n;
    }
    FileClose(f);
    return n;
}

}  // namespace

// ---- indexes --------------------------------------------------------------
int Big5Index(uint8_t lead, uint8_t trail) {
    if (lead < 0xA1 || lead > 0xFE) return -1;
    int t;
    if (trail >= 0x40 && trail <= 0x7E) t = trail - 0x40;
    else if (trail >= 0xA1 && trail <= 0xFE) t = trail - 0x62;
    else return -1;
    return (lead - 0xA1) * 157 + t;
}

int CommonIndex(uint8_t lead, uint8_t trail) {
    if (lead < 0xA4) return -1;
    int i = Big5Index(lead, trail);
    return i < 0 ? -1 : i - 3 * 157;
}

uint16_t CommonToBig5(int index) {
    if (index < 0 || index >= kBig5Count - 3 * 157) return 0;
    int lead = 0xA4 + index / 157, rem = index % 157;
    int trail = rem < 63 ? 0x40 + rem : 0x62 + rem;
    return uint16_t(lead << 8 | trail);
}

int GbIndex(uint8_t lead, uint8_t trail) {
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return -1;
    int i = (lead - 0xA1) * 94 + (trail - 0xA1);
    if ((lead << 8 | trail) >= 0xB0A1) i -= 581;
    return i;
}

// ---- Pinyin -----------------------------------------------------------------
int SyllableToPinyin(uint16_t code, char* out, size_t size) {
    static const char* const kInitials[22] = {"",  "b", "p", "m", "f",  "d",  "t",  "n", "l", "g", "k",
                                              "h", "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"};
    // By final (1..13) for each medial, with and without an initial; null:
    // the medial does not take that final.
    static const char* const kAfterInitial[4][14] = {
        {nullptr, "a", "o", "e", "e", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er"},
        {nullptr, "ia", "io", nullptr, "ie", "iai", nullptr, "iao", "iu", "ian", "in", "iang", "ing", nullptr},
        {nullptr, "ua", "uo", nullptr, nullptr, "uai", "ui", nullptr, nullptr, "uan", "un", "uang", "ong", nullptr},
        {nullptr, nullptr, nullptr, nullptr, "ue", nullptr, nullptr, nullptr, nullptr, "uan", "un", nullptr, "iong",
         nullptr}};
    static const char* const kAlone[4][14] = {
        {nullptr, "a", "o", "e", "e", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er"},
        {nullptr, "ya", "yo", nullptr, "ye", "yai", nullptr, "yao", "you", "yan", "yin", "yang", "ying", nullptr},
        {nullptr, "wa", "wo", nullptr, nullptr, "wai", "wei", nullptr, nullptr, "wan", "wen", "wang", "weng", nullptr},
        {nullptr, nullptr, nullptr, nullptr, "yue", nullptr, nullptr, nullptr, nullptr, "yuan", "yun", nullptr, "yong",
         nullptr}};
    Out o(out, size);
    int ini = (code >> 9) & 31, med = (code >> 7) & 3, fin = (code >> 3) & 15, tone = code & 7;
    if (ini > 21) ini = 0;
    if (fin > 13 || tone > 4) return 0;
    std::string s;
    if (ini) {
        s = kInitials[ini];
        if (fin) {
            const char* f = kAfterInitial[med][fin];
            if (!f) return 0;
            s += f;
        } else if (med) {
            s += med == 1 ? "i" : "u";
        } else if (ini >= 15) {
            s += "i";
        }
        // After n and l the u of the ü medial is written v.
        if (med == 3 && (ini == 7 || ini == 8)) s[1] = 'v';
    } else if (fin) {
        const char* f = kAlone[med][fin];
        if (!f) return 0;
        s = f;
    } else if (med) {
        s = med == 1 ? "yi" : med == 2 ? "wu" : "yu";
    } else {
        return 0;
    }
    s += char('1' + tone);
    if (s.size() + 1 > size) return 0;
    o.Put(s.c_str());
    return int(o.n);
}

// ---- full-width forms ------------------------------------------------------------
uint16_t AsciiToFullWidth(char ch) {
    if (ch >= '0' && ch <= '9') return uint16_t(0xA2AF + (ch - '0'));
    if (ch >= 'A' && ch <= 'Z') return uint16_t(0xA2CF + (ch - 'A'));
    if (ch >= 'a' && ch <= 'v') return uint16_t(0xA2E9 + (ch - 'a'));
    if (ch >= 'w' && ch <= 'z') return uint16_t(0xA340 + (ch - 'w'));
    const char* m = ch ? std::strchr(kMarks, ch) : nullptr;
    const std::string& full = FullMarks();
    if (m && size_t(m - kMarks) * 2 + 1 < full.size()) return CodeAt(full, size_t(m - kMarks));
    return 0xA1AF;
}

char FullWidthToAscii(uint16_t code) {
    const std::string& marks = FullMarks();
    for (size_t i = 0; i * 2 + 1 < marks.size() && kMarks[i]; ++i)
        if (CodeAt(marks, i) == code) return kMarks[i];
    const std::string& alnum = FullAlnum();
    for (size_t i = 0; i * 2 + 1 < alnum.size() && kAlnum[i]; ++i)
        if (CodeAt(alnum, i) == code) return kAlnum[i];
    return 0;
}

int ParseLetterCodes(const char* text, int* out, int max) {
    int n = 0;
    const char* p = text ? text : "";
    while (*p && n < max) {
        if (*p < 'A' || *p > 'Z') {
            ++p;
            continue;
        }
        int len = 0, v = 0;
        while (p[len] >= 'A' && p[len] <= 'Z') ++len;
        if (len == 1) v = (p[0] - 'A' + 1) * 27;
        else if (len == 2) v = (p[0] - 'A' + 1) * 27 + (p[1] - 'A' + 1);
        else v = -1;
        out[n++] = v;
        p += len;
    }
    out[n] = 0;
    return n;
}

// ---- Cangjie -------------------------------------------------------------------------
char CangjieRadicalToKey(uint16_t radical) {
    const std::string& r = RadicalsByKey();
    for (size_t i = 0; i * 2 + 1 < r.size() && kKeysOfRadicals[i]; ++i)
        if (CodeAt(r, i) == radical) return kKeysOfRadicals[i];
    return 0;
}

uint16_t KeyToCangjieRadical(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Y') return 0;  // 'Z' has no radical
    const std::string& r = RadicalsAtoY();
    size_t i = size_t(letter - 'A');
    return i * 2 + 1 < r.size() ? CodeAt(r, i) : 0;
}

void TextToCangjieKeys(const char* big5, char* out, size_t size) {
    Out o(out, size);
    ForEachCharacter(big5 ? big5 : "", [&](uint8_t a, uint8_t b) {
        if (!b) {
            if (a == ' ') o.Put(' ');
        } else if (a >= 0xA4) {
            if (char k = CangjieRadicalToKey(uint16_t(a << 8 | b))) o.Put(k);
        }
    });
    o.TrimBlanks();
}

void KeysToCangjieRadicals(const char* letters, char* out, size_t size) {
    Out o(out, size);
    for (const char* p = letters ? letters : ""; *p; ++p) {
        if (*p == ' ') {
            o.Put(' ');
        } else if (uint16_t r = KeyToCangjieRadical(*p); r && o.n + 2 < o.size) {
            o.Put(char(r >> 8));
            o.Put(char(r & 0xFF));
        }
    }
}

// ---- mapping tables ----------------------------------------------------------------
int LoadMappingFirst(CodeTablePair& pair, const char16_t* path) { return LoadMapping(&pair.first, nullptr, 0, path); }
int LoadMappingSecond(CodeTable& table, const char16_t* path) { return LoadMapping(&table, nullptr, 1, path); }
int LoadMappingPairs(CodeTablePair& pair, const char16_t* path) {
    return LoadMapping(&pair.first, &pair.second, 0, path);
}

void MapBig5Text(const CodeTable& table, const char* text, char* out, size_t size) {
    MapText(table, text ? text : "", out, size, Big5Index);
}
void MapGbText(const CodeTable& table, const char* text, char* out, size_t size) {
    MapText(table, text ? text : "", out, size, GbIndex);
}

// ---- phonetic definitions and frequencies -------------------------------------------------
void FreeKeyedTable(KeyedTable& t) {
    HeapFree(t.keys);
    HeapFree(t.words);
    HeapFree(t.seconds);
    t = KeyedTable{};
}

int LoadPhoneticDefinitions(KeyedTable& t, const char16_t* path) {
    FreeKeyedTable(t);
    t.keys = static_cast<uint8_t(*)[6]>(HeapAllocZero(size_t(kKeyedCapacity) * 6));
    t.words = AllocArray<uint16_t>(kKeyedCapacity);
    if (!t.keys || !t.words) {
        FreeKeyedTable(t);
        return -1;
    }
    FileBox* f = OpenText(path);
    if (!f) return -2;
    char line[kLineLimit + 1];
    int n = 0, result = 0;
    while (n < kKeyedCapacity && ReadTableLine(f, line, kLineLimit)) {
        if (uint8_t(line[0]) < 0xA4) continue;
        // The class letter stands in the line's 19th byte.
        char cls = std::strlen(line) > 18 ? line[18] : 0;
        if (cls < 'a' || cls > 'g') {
            std::fputs("Define Error!\n", stdout);
            result = -3;
            break;
        }
        char* fields[1];
        if (SplitFields(line, fields, 1) < 1) continue;
        CopyKey(t.keys[n], fields[0]);
        t.words[n] = uint16_t(cls - 'a');
        ++n;
    }
    FileClose(f);
    t.count = n;
    return result ? result : n;
}

int FindKey(const KeyedTable& t, const char* key) {
    if (!t.keys || !key) return -1;
    uint8_t k[6];
    CopyKey(k, key);
    int lo = 0, hi = t.count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareKey(k, t.keys[mid]);
        if (c == 0) return mid;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

int LoadFrequencyReport(KeyedTable& t, const char16_t* folder) {
    FreeKeyedTable(t);
    t.keys = static_cast<uint8_t(*)[6]>(HeapAllocZero(size_t(kKeyedCapacity) * 6));
    t.words = AllocArray<uint16_t>(kKeyedCapacity);
    t.seconds = AllocArray<uint16_t>(kKeyedCapacity);
    if (!t.keys || !t.words || !t.seconds) {
        FreeKeyedTable(t);
        return -1;
    }
    std::u16string path = folder ? folder : u"";
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += u"v23-frq.rpt";
    FileBox* f = OpenText(path.c_str());
    if (!f) return -2;
    char line[kLineLimit + 1];
    int n = 0;
    while (n < kKeyedCapacity && ReadTableLine(f, line, kLineLimit)) {
        char* fields[3];
        if (SplitFields(line, fields, 3) < 3) continue;
        char* e1 = nullptr;
        char* e2 = nullptr;
        long freq = std::strtol(fields[1], &e1, 10), second = std::strtol(fields[2], &e2, 10);
        if (*e1 || *e2) continue;
        CopyKey(t.keys[n], fields[0]);
        t.words[n] = uint16_t(freq < 0 ? 0 : freq > 0xFFFF ? 0xFFFF : freq);
        t.seconds[n] = uint16_t(second < 0 ? 0 : second > 0xFFFF ? 0xFFFF : second);
        ++n;
    }
    FileClose(f);
    t.count = n;
    return n;
}

void FreeFrequencyReport(KeyedTable& t) { FreeKeyedTable(t); }

void DumpFrequencies(const KeyedTable& t) {
    for (int i = 0; i < t.count && i < 1000; ++i) {
        char key[7] = {};
        std::memcpy(key, t.keys[i], 6);
        std::printf("[%4d] %6s %d\n", i, key, int(t.words[i]));
    }
}

int GetFrequency(const KeyedTable& t, const char* key) {
    int i = FindKey(t, key);
    return i < 0 || !t.words ? 0 : t.words[i];
}

int GetScaledSecond(const KeyedTable& t, const char* key, int scale) {
    int i = FindKey(t, key);
    if (i < 0 || !t.seconds) return 0;
    if (!scale) return t.seconds[i];
    // In 64 bits, multiplied before dividing: the integer quotient alone
    // would be 0 for every value below the record count.
    return int(int64_t(scale) * t.seconds[i] / t.count);
}

// ---- code spellings and Cangjie keys ------------------------------------------------------------
void FreeSpellingTable(SpellingTable& t) {
    HeapFree(t.slots);
    t.slots = nullptr;
}

namespace {
int LoadSpellings(SpellingTable& t, const char16_t* path, bool characterFirst) {
    FreeSpellingTable(t);
    t.slots = static_cast<char(*)[6]>(HeapAllocZero(size_t(kSpellingSlots) * 6));
    if (!t.slots) return -1;
    FileBox* f = OpenText(path);
    if (!f) return -2;
    char line[kLineLimit + 1];
    int n = 0;
    while (ReadTableLine(f, line, kLineLimit)) {
        char* fields[2];
        if (SplitFields(line, fields, 2) < 2) continue;
        const char* ch = fields[characterFirst ? 0 : 1];
        const char* sp = fields[characterFirst ? 1 : 0];
        if (std::strlen(ch) != 2 || std::strlen(sp) > 5) continue;
        int i = CommonIndex(uint8_t(ch[0]), uint8_t(ch[1]));
        if (i < 0 || i >= kSpellingSlots) continue;
        std::memset(t.slots[i], 0, 6);
        std::memcpy(t.slots[i], sp, std::strlen(sp));
        ++n;
    }
    FileClose(f);
    return n;
}
}  // namespace

int LoadCodeSpellings(SpellingTable& t, const char16_t* path) { return LoadSpellings(t, path, false); }
int LoadCharacterCodes(SpellingTable& t, const char16_t* path) { return LoadSpellings(t, path, true); }

const char* GetSpelling(const SpellingTable& t, uint16_t character) {
    int i = CommonIndex(character);
    if (!t.slots || i < 0 || i >= kSpellingSlots) return nullptr;
    return t.slots[i];
}

void SpellText(const SpellingTable& t, const char* text, char* out, size_t size) {
    Out o(out, size);
    bool first = true;
    ForEachCharacter(text ? text : "", [&](uint8_t a, uint8_t b) {
        if (!b) return;
        const char* s = GetSpelling(t, uint16_t(a << 8 | b));
        if (!s || !*s) return;
        if (!first) o.Put('+');
        o.Put(s);
        first = false;
    });
}

void TextToKeys(const SpellingTable& t, const char* text, char* out, size_t size) {
    Out o(out, size);
    ForEachCharacter(text ? text : "", [&](uint8_t a, uint8_t b) {
        if (b) {
            if (const char* s = GetSpelling(t, uint16_t(a << 8 | b))) o.Put(s);
        }
        o.Put(' ');
    });
    if (o.n && o.p[o.n - 1] == ' ') o.p[--o.n] = 0;
}

void TextToQuickKeys(const SpellingTable& t, const char* text, char* out, size_t size) {
    Out o(out, size);
    ForEachCharacter(text ? text : "", [&](uint8_t a, uint8_t b) {
        if (b) {
            const char* s = GetSpelling(t, uint16_t(a << 8 | b));
            size_t len = s ? std::strlen(s) : 0;
            if (len) o.Put(s[0]);
            if (len > 1) o.Put(s[len - 1]);
        }
        o.Put(' ');
    });
    if (o.n && o.p[o.n - 1] == ' ') o.p[--o.n] = 0;
}

void FreeCangjieTable(CangjieTable& t) {
    HeapFree(t.keys);
    t.keys = nullptr;
}

int LoadCangjieTable(CangjieTable& t, const char16_t* path) {
    FreeCangjieTable(t);
    t.keys = static_cast<char(*)[2]>(HeapAllocZero(size_t(kCommonCount) * 2));
    if (!t.keys) return -1;
    FileBox* f = OpenText(path);
    if (!f) return -2;
    char line[kLineLimit + 1];
    int n = 0;
    while (ReadTableLine(f, line, kLineLimit)) {
        uint8_t lead = uint8_t(line[0]);
        if (lead < 0xA4 || lead > 0xC6) continue;
        char* fields[2];
        if (SplitFields(line, fields, 2) < 2 || std::strlen(fields[0]) != 2) continue;
        int i = CommonIndex(uint8_t(fields[0][0]), uint8_t(fields[0][1]));
        if (i < 0 || i >= kCommonCount) continue;
        const auto* r = reinterpret_cast<const uint8_t*>(fields[1]);
        char keys[2] = {0, 0};
        for (int k = 0; k < 2 && r[0] && r[1]; ++k, r += 2) keys[k] = CangjieRadicalToKey(uint16_t(r[0] << 8 | r[1]));
        t.keys[i][0] = keys[0];
        t.keys[i][1] = keys[1];
        ++n;
    }
    FileClose(f);
    return n;
}

}  // namespace talk
