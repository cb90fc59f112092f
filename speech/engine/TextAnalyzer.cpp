/*
 * Loads the four speech tables into memory and answers lookups on them: readings of a character,
 * lexicon words, semantic classes and contexts. LoadTables checks the stamps, references, parents
 * and bucket indexes once, and the lookups rely on that when they index the block. Characters are
 * turned into cell numbers by CellOf, and these lead to readings and to the buckets of the word
 * sections. LookupChar and LookupRun append lexicon matches and then the user's own words to the
 * caller's list. Install has to succeed before lookups find anything.
 */
#include "TextAnalyzer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "EngineSettings.h"
#include "FileIO.h"
#include "RuleBlock.h"
#include "SpeechTables.h"
#include "base/ce_debug.h"

namespace talk {
namespace {

using tables::GetU16;
using tables::GetU32;

// Closes the gap between trail bytes 7E and A1: 0xA1 - 34 = 0x7F, so the 63 low and 94 high trail
// bytes form one row of 157 columns.
int Col(int t) { return t < 0x7F ? t : t - 34; }

// Closes the file on every way out of LoadTables, which has many early returns. Read succeeds only
// when all n bytes came.
struct File {
    FileBox* f = nullptr;
    explicit File(const std::string& path) : f(FileOpenA(path.c_str(), "rb")) {}
    ~File() { if (f) FileClose(f); }
    bool Read(void* buf, size_t n) { return n == 0 || FileRead(buf, 1, n, f) == long(n); }
};

// The message text serves as the format, so it may hold at most two %s; a result longer than the
// buffer is cut.
void ShowFormatted(int id, const char* a = nullptr, const char* b = nullptr) {
    char buf[1200];
    std::snprintf(buf, sizeof buf, GetEngineMessage(id), a ? a : "", b ? b : "");
    ShowEngineMessage(buf);
}

}  // namespace

// An offset past the block gives 0, which the reading lookups take as no reading.
uint16_t CTextAnalyzer::Word(size_t offset) const {
    if (offset + 2 > m_block.size()) return 0;
    return GetU16(&m_block[offset]);
}

// With m_cells at 0 CellOf returns -1 for every character, so lookups find nothing afterwards. The
// active contexts go too, since their node numbers belong to the table being dropped.
void CTextAnalyzer::Release() {
    m_block.clear();
    m_block.shrink_to_fit();
    m_side.clear();
    m_ext.clear();
    m_parents.clear();
    m_cells = 0;
    m_envCount = 0;
    m_envLen = 0;
    m_context.clear();
    m_installed = false;
}

int CTextAnalyzer::LoadTables(const std::string& s2pPath, const std::string& b2pPath,
                              const std::string& camnPath, const std::string& envPath) {
    Release();
    // CAMN.TAB
    uint8_t parents[256] = {};
    {
        File f(camnPath);
        if (!f.f) return kTabOpenFail;
        uint8_t h[22];
        if (!f.Read(h, sizeof h)) return kTabMainShort;
        m_camnStamp = GetU32(h);
        int m = int16_t(GetU16(h + 6));
        if (m < 0 || m > 255) return kTabMainShort;
        std::memcpy(m_camnHdr, h + 10, 12);
        // Node 0 is the root and has no byte in the file; reading from index 1 lets m_parents be
        // indexed by node number.
        if (!f.Read(parents + 1, size_t(m))) return kTabMainShort;
        m_parents.assign(parents, parents + m + 1);
        for (int k = 1; k <= m; ++k)
            if (m_parents[size_t(k)] >= k) return kTabMainShort;  // parents are numbered below children
    }
    // B2P.TAB header
    File b2p(b2pPath);
    if (!b2p.f) {
        ce::DebugLog("FAIL OPEN %s TO READ\n", b2pPath.c_str());
        return kTabOpenFail;
    }
    uint8_t bh[12];
    if (!b2p.Read(bh, sizeof bh)) return kTabB2pShort;
    m_b2pStamp = GetU32(bh);
    m_w0 = GetU16(bh + 4);
    m_cells = GetU16(bh + 6);
    m_w2 = GetU16(bh + 8);
    m_w3 = GetU16(bh + 10);
    // The reading area must hold at least one 16-bit word for each cell; what follows those words
    // is the reading list.
    if (m_w2 > 32 || size_t(m_w3) < 2u * size_t(m_cells) || !IsValidBig5(uint8_t(m_w0 >> 8), uint8_t(m_w0)))
        return kTabB2pShort;
    for (int i = 0; i < m_w2; ++i) {
        uint8_t e[2];
        if (!b2p.Read(e, 2)) return kTabB2pShort;
        m_ext.push_back(int16_t(GetU16(e)));
    }
    // ENV.TAB header
    File env(envPath);
    if (!env.f) {
        ShowFormatted(140, envPath.c_str());
        return kTabOpenFail;
    }
    uint8_t eh[15];
    if (!env.Read(eh, sizeof eh)) return kTabEnvShort;
    m_envCount = eh[0];
    m_envStamp = GetU32(eh + 9);
    size_t e = GetU16(eh + 13);
    // Three bytes per context and three more come before the pool of names, so a shorter body
    // cannot hold its own nodes.
    if (e < 3u * size_t(m_envCount) + 3) return kTabEnvShort;
    m_envStart = m_w3;
    m_envLen = e;
    // S2P.TAB
    File s2p(s2pPath);
    if (!s2p.f) return kTabOpenFail;
    uint8_t sh[18];
    if (!s2p.Read(sh, sizeof sh)) return kTabMainShort;
    if (GetU32(sh) != m_camnStamp) { ShowEngineMessage(GetEngineMessage(120)); return kTabCamnMismatch; }
    if (GetU32(sh + 4) != m_b2pStamp) { ShowEngineMessage(GetEngineMessage(121)); return kTabB2pMismatch; }
    if (GetU32(sh + 8) != m_envStamp) { ShowEngineMessage(GetEngineMessage(122)); return kTabEnvMismatch; }
    size_t a = GetU16(sh + 12), b = GetU16(sh + 14), c = GetU16(sh + 16);
    long fileSize = FileSize(s2p.f);
    size_t sideLen = c + 4 * b + 3 * a;
    if (fileSize < 0 || size_t(fileSize) < 18 + sideLen + 12) return kTabMainShort;
    m_side.resize(sideLen);
    if (!s2p.Read(m_side.data(), sideLen)) return kTabMainShort;
    uint8_t ch[12];
    if (!s2p.Read(ch, sizeof ch)) return kTabMainShort;
    size_t mainStart = size_t(m_w3) + e;
    m_secStart[0] = mainStart;
    for (int s = 0; s < 4; ++s) {
        // Each section starts where the one before ends: ten one-character records of 4 bytes put
        // the next start 40 bytes on.
        m_secCount[s] = GetU16(ch + 2 * s);
        m_secStart[s + 1] = m_secStart[s] + size_t(m_secCount[s]) * size_t(tables::kRecordSize[s]);
    }
    m_extraStart = m_secStart[4];
    m_extraLen = GetU32(ch + 8);
    // One 16-bit index per bucket of eight cells and one closing index, since a bucket ends where
    // the next begins. For 13973 cells the last bucket is 1746, its end is entry 1747, and the
    // table has 1748 entries.
    size_t r = tables::BucketTableBytes(unsigned(m_cells));
    size_t total = m_extraStart + m_extraLen + 4 * r;
    size_t mainBytes = total - mainStart;
    size_t mainFileStart = 18 + sideLen + 12;
    // The extra length comes from the file, so it is limited to 64 MB before it decides the size
    // of an allocation.
    if (m_extraLen > (1u << 26) || size_t(fileSize) < mainFileStart) return kTabMainShort;
    try {
        m_block.assign(total + 2 * 6000, 0);
    } catch (const std::bad_alloc&) {
        return kTabNoMemory;
    }
    if (!b2p.Read(m_block.data(), m_w3)) { ShowEngineMessage(GetEngineMessage(130)); Release(); return kTabB2pShort; }
    // A damaged reference is refused here rather than read as no reading.
    for (int cell = 0; cell < m_cells; ++cell) {
        // A word below 0x4000 is a reading code itself and needs no check; a larger one points
        // into the reading list.
        uint16_t w = Word(size_t(cell) * 2);
        if (w >= 0x4000 && !ReferenceFits(w)) { Release(); return kTabB2pShort; }
    }
    if (!env.Read(m_block.data() + m_w3, e)) { ShowEngineMessage(GetEngineMessage(131)); Release(); return kTabEnvShort; }
    // Contexts hang under contexts numbered below them, as classes do, and
    // their names lie inside the body.
    for (int k = 1; k <= m_envCount; ++k)
        if (ContextParent(k) >= k || !NameFits(k)) { Release(); return kTabEnvShort; }
    // Sections, extra data and bucket tables follow one another in the file as they do in the
    // block, so one read fills them all.
    long got = FileRead(m_block.data() + mainStart, 1, mainBytes, s2p.f);
    if (got != long(mainBytes)) {
        char msg[200];
        std::snprintf(msg, sizeof msg, GetEngineMessage(132), (unsigned long)(got < 0 ? 0 : got),
                      (unsigned long)mainBytes);
        ShowEngineMessage(msg);
        Release();
        return kTabMainShort;
    }
    for (int s = 0; s < 4; ++s) {
        m_bucketOff[s] = m_extraStart + m_extraLen + size_t(s) * r;
        // Bucket indexes must rise and stay inside their section.
        uint16_t prev = 0;
        // LookupChar and LookupRun take record numbers straight from these indexes and read the
        // block without a test of their own, so an index out of order or past the section's count
        // must not get through.
        for (size_t k = 0; k < r / 2; ++k) {
            uint16_t v = Word(m_bucketOff[s] + 2 * k);
            if (v < prev || v > m_secCount[s]) { Release(); return kTabMainShort; }
            prev = v;
        }
    }
    return 0;
}

// Returns 1 when the dictionary exists, 2 when it was created, 0 when neither worked; the path is
// then cleared. A name that has an extension keeps it, otherwise ".DIC" is added.
int CTextAnalyzer::OpenUserDictionary(const std::string& path) {
    m_userDic.Reset(6000);
    m_dicPath = path;
    size_t slash = m_dicPath.find_last_of('\\');
    size_t dot = m_dicPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) m_dicPath += ".DIC";
    if (FileBox* f = FileOpenA(m_dicPath.c_str(), "r")) {
        FileClose(f);
        return 1;
    }
    // Create it, but never truncate a file that exists and could not be read,
    // and never fall back to a file outside the data folder.
    if (FileBox* f = FileOpenA(m_dicPath.c_str(), "a")) {
        FileClose(f);
        return 2;
    }
    m_dicPath.clear();
    return 0;
}

// folder must end in a backslash, as the table names are appended directly. Any table error gives
// -1 and leaves nothing loaded, but a missing user dictionary only shows a message and the install
// still counts.
int CTextAnalyzer::Install(const std::string& folder, const std::string& dictionaryPath) {
    m_loadResult = LoadTables(folder + "SPKTAB\\S2P.TAB", folder + "SPKTAB\\B2P.TAB",
                              folder + "SPKTAB\\CAMN.TAB", folder + "SPKTAB\\ENV.TAB");
    if (m_loadResult != 0) {
        Release();
        ShowEngineMessage(GetEngineMessage(160));
        return -1;
    }
    int bits = OpenUserDictionary(dictionaryPath);
    if (bits == 0) ShowEngineMessage(GetEngineMessage(170));
    m_installed = true;
    return 0;
}

// Cells run row by row from the base character m_w0. With base A140, character A440 is (0xA4 -
// 0xA1) * 157 + 0 = 471. Anything invalid or outside the table gives -1, which the callers pass on
// as no reading or no match.
int CTextAnalyzer::CellOf(uint8_t lead, uint8_t trail) const {
    if (!IsValidBig5(lead, trail) || m_cells == 0) return -1;
    int cell = (lead - (m_w0 >> 8)) * 157 + Col(trail) - Col(m_w0 & 0xFF);
    return cell >= 0 && cell < m_cells ? cell : -1;
}

// The top four bits of a reference hold the count + 2, which keeps references of two or more
// readings at 0x4000 and above, clear of the 14-bit codes. 0x5010 means three readings from list
// index 0x10.
int CTextAnalyzer::ReadingCount(int cell) const {
    if (cell < 0 || cell >= m_cells) return 0;
    uint16_t w = Word(size_t(cell) * 2);
    if (w == 0) return 0;
    if (w < 0x4000) return 1;
    return ReferenceFits(w) ? (w >> 12) - 2 : 0;
}

// The list begins behind the cell words, so both are counted in 16-bit words and the end is
// compared with the reading area in bytes.
bool CTextAnalyzer::ReferenceFits(uint16_t w) const {
    int count = (w >> 12) - 2;
    size_t list = (w & 0x0FFF);
    return count >= 1 && 2 * (size_t(m_cells) + list + size_t(count)) <= m_w3;
}

// 0 means no such reading; the callers treat it that way. Bits above the 14-bit code are masked
// off.
uint16_t CTextAnalyzer::Reading(int cell, int k) const {
    if (k < 0 || k >= ReadingCount(cell)) return 0;
    uint16_t w = Word(size_t(cell) * 2);
    if (w < 0x4000) return w;
    return Word(2 * (size_t(m_cells) + (w & 0x0FFF) + size_t(k))) & 0x3FFF;
}

uint16_t CTextAnalyzer::FirstReading(uint8_t lead, uint8_t trail) const { return Reading(CellOf(lead, trail), 0); }

// Ordinary codes are cell * 4 + reading, which leaves room for readings 0-3. Cells listed in m_ext
// also have codes from 64152 on, eight per cell: 64173 is 21 above, so it names m_ext[2] and
// reading 5.
int CTextAnalyzer::CellOfReadingCode(uint16_t rc) const {
    if (rc >= 64152) {
        size_t i = (rc - 64152) / 8;
        return i < m_ext.size() ? m_ext[i] : -1;
    }
    return rc / 4;
}

int CTextAnalyzer::IndexOfReadingCode(uint16_t rc) const { return rc >= 64152 ? (rc - 64152) % 8 : rc % 4; }

uint16_t CTextAnalyzer::ReadingCodeOf(int cell, int r) const {
    if (r < 4) return uint16_t(cell * 4 + r);
    size_t i = 0;
    while (i < m_ext.size() && m_ext[i] != cell) ++i;
    return uint16_t(64152 + 8 * i + size_t(r));
}

// Parents are numbered below their children, so climbing can stop once the number is no longer
// above cls. With the parents in kCamnParents, node 4 goes to 3 and is under 3, while 6 goes to 5
// and 0 and is not. Class 0 is the root and takes every node that is not negative.
bool CTextAnalyzer::IsUnder(int node, int cls) const {
    if (cls <= 0) return node >= 0;
    int guard = 0;
    while (node > cls && size_t(node) < m_parents.size() && guard++ < 256) node = m_parents[size_t(node)];
    return node == cls;
}

bool CTextAnalyzer::DecodeExtra(int32_t index, ReadingInfo& info) const {
    if (index < 0 || m_extraLen < 4) return false;
    uint32_t entries = GetU32(&m_block[m_extraStart]);
    if (uint32_t(index) >= entries || tables::ExtraDirBytes(uint32_t(index) + 1) > m_extraLen) return false;
    uint32_t off = GetU32(&m_block[m_extraStart + 4 + 4 * size_t(index)]);
    if (off == 0xFFFFFFFF || size_t(off) + 3 > m_extraLen) return false;
    const uint8_t* p = &m_block[m_extraStart + off];
    info.semClass = p[0];
    int k = p[1] & 15;
    // Two leading bytes and three per prosody entry come before the rule block: with two entries
    // it starts 8 bytes into the entry.
    size_t rule = size_t(off) + 2 + 3 * size_t(k);
    if (rule + 1 > m_extraLen) return false;
    const uint8_t* block = &m_block[m_extraStart + rule];
    // A first byte of 0 means there is no rule. ruleSize is one byte, so a size above 255 is
    // recorded as 0.
    size_t size = block[0] ? RuleBlockSize(block, m_extraLen - rule) : 0;
    info.ruleOffset = int32_t(rule);
    info.ruleSize = size <= 255 ? uint8_t(size) : 0;
    // Upper four bits: the number of prosody entries; bits 2 and 3 carry bits 1 and 2 of the
    // block's first byte.
    info.flags = uint8_t((k << 4) | ((block[0] & 2) ? 4 : 0) | ((block[0] & 4) ? 8 : 0));
    return true;
}

// Null when the range does not lie wholly inside the extra data; offsets count from its start, as
// ruleOffset does.
const uint8_t* CTextAnalyzer::ExtraAt(int32_t offset, size_t size) const {
    if (offset < 0 || size_t(offset) + size > m_extraLen) return nullptr;
    return &m_block[m_extraStart + size_t(offset)];
}

// ---------------------------------------------------------- context tree

int CTextAnalyzer::ContextParent(int node) const {
    if (node < 1 || node > m_envCount) return 0;
    return m_block[m_envStart + 3 * size_t(node) - 3];
}

// Where a node's name lies in the body, and its length.
bool CTextAnalyzer::NameFits(int node, size_t* offset, size_t* length) const {
    if (node < 1 || node > m_envCount) return false;
    // A node takes three bytes: its parent, then a word with the name's offset in the low 12 bits
    // and its length, at most 15, in the top four.
    uint16_t w = Word(m_envStart + 3 * size_t(node) - 2);
    size_t pool = 3 * size_t(m_envCount) + 3, off = pool + (w & 0x0FFF), len = w >> 12;
    if (offset) *offset = off;
    if (length) *length = len;
    return off + len <= m_envLen;
}

std::string CTextAnalyzer::ContextName(int node) const {
    size_t off = 0, len = 0;
    if (!NameFits(node, &off, &len)) return {};  // a name outside the body names nothing
    return std::string(reinterpret_cast<const char*>(&m_block[m_envStart + off]), len);
}

// 0 means not found; real nodes start at 1. An empty name matches nothing, even if a node's name
// is empty.
int CTextAnalyzer::LookupContext(const std::string& name) const {
    for (int k = 1; k <= m_envCount; ++k)
        if (!name.empty() && ContextName(k) == name) return k;
    return 0;
}

// At most four contexts are active. Adding one again succeeds and takes no second place; a fifth
// different one is refused.
bool CTextAnalyzer::AddContext(int node) {
    if (node < 1 || node > m_envCount) return false;
    for (uint8_t m : m_context)
        if (m == node) return true;
    if (m_context.size() >= 4) return false;
    m_context.push_back(uint8_t(node));
    return true;
}

// True when an active context is the node or lies somewhere below it.
bool CTextAnalyzer::InContext(int node) const {
    for (int m : m_context) {
        // Walk up while the number is above the node; parents are numbered
        // below their children, so the walk ends.
        int guard = 0;
        while (m > node && guard++ < 256) m = ContextParent(m);
        if (m == node) return true;
    }
    return false;
}

// Keys are formed lead byte first, and n may be at most 4, the size of the key array.
int CTextAnalyzer::UserEntries(const uint8_t* text, int n, std::vector<LexiconMatch>& out) const {
    if (m_userDic.Count() == 0) return 0;
    uint16_t keys[4];
    for (int i = 0; i < n; ++i) keys[i] = uint16_t(text[2 * i] << 8 | text[2 * i + 1]);
    std::vector<int> entries;
    m_userDic.EntriesFor(keys, n, entries);
    for (int e : entries) {
        LexiconMatch m;
        m.length = m_userDic.Readings(e, m.codes);
        // The user's own words come before the lexicon's.
        m.weightA = m.weightB = 100;
        m.semClass = m_camnHdr[tables::kHdrDefault];
        out.push_back(m);
    }
    return int(entries.size());
}

int CTextAnalyzer::LookupChar(uint8_t lead, uint8_t trail, std::vector<LexiconMatch>& out) const {
    int cell = CellOf(lead, trail);
    if (cell < 0) return 0;

    size_t bucket = size_t(cell) / 8;
    // A bucket covers eight cells: cell 471 is in bucket 58 at place 7. The next bucket's index is
    // this one's end, and equal values mean an empty bucket.
    uint16_t first = Word(m_bucketOff[0] + 2 * bucket), end = Word(m_bucketOff[0] + 2 * bucket + 2);
    int n = 0;
    for (uint16_t k = first; k < end; ++k) {
        const uint8_t* rec = &m_block[m_secStart[0] + size_t(k) * 4];
        tables::WordRecord w = tables::DecodeWordRecord(rec, 1);
        // Records in a bucket are ordered by place, so the first one above ends the search.
        if (int(w.bucketPos) > cell % 8) break;
        if (int(w.bucketPos) != cell % 8) continue;
        LexiconMatch m;
        m.codes[0] = Reading(cell, int(w.readingIndex));
        m.length = 1;
        m.weightA = int(w.weightA);
        m.weightB = int(w.weightB);
        m.extra = w.extra == tables::kNoExtra ? -1 : int32_t(w.extra);
        ReadingInfo info;
        // A one-character record has no class byte; its class comes from its extra entry, or the
        // default if it has none.
        m.semClass = m.extra >= 0 && DecodeExtra(m.extra, info) ? info.semClass : m_camnHdr[tables::kHdrDefault];
        out.push_back(m);
        ++n;
    }
    const uint8_t ch[2] = {lead, trail};
    return n + UserEntries(ch, 1, out);
}

// Finds the words made of exactly these n characters (2 to 4, two bytes each). Matches are
// appended to out, which is not cleared, and the number added is returned. A character outside the
// table ends the lookup at once, before the user's words are asked.
int CTextAnalyzer::LookupRun(const uint8_t* text, int n, std::vector<LexiconMatch>& out) const {
    if (n < 2 || n > 4) return 0;
    int cells[4];
    for (int i = 0; i < n; ++i) {
        cells[i] = CellOf(text[2 * i], text[2 * i + 1]);
        if (cells[i] < 0) return 0;
    }
    const int s = n - 1;
    const size_t size = size_t(tables::kRecordSize[s]);
    size_t bucket = size_t(cells[0]) / 8;
    int lo = Word(m_bucketOff[s] + 2 * bucket), hi = Word(m_bucketOff[s] + 2 * bucket + 2);
    // Orders by the first character's place in the bucket, then by the cells of the others.
    // Readings are left out, so words written alike but read differently compare equal and lie
    // side by side.
    auto compare = [&](int k) {  // record k against the key: <0, 0, >0
        tables::WordRecord w = tables::DecodeWordRecord(&m_block[m_secStart[s] + size_t(k) * size], n);
        if (int(w.bucketPos) != cells[0] % 8) return int(w.bucketPos) - cells[0] % 8;
        for (int i = 1; i < n; ++i) {
            int c = CellOfReadingCode(w.codes[i - 1]);
            if (c != cells[i]) return c - cells[i];
        }
        return 0;
    };
    // First record not below the key.
    int a = lo, b = hi;
    // Records before a are below the key and those from b on are not, so a ends on the first match
    // if there is one.
    while (a < b) {
        int mid = (a + b) / 2;
        if (compare(mid) < 0) a = mid + 1;
        else b = mid;
    }
    int found = 0;
    // Takes every record of the equal run, one match for each way the word is read.
    for (int k = a; k < hi && compare(k) == 0; ++k) {
        tables::WordRecord w = tables::DecodeWordRecord(&m_block[m_secStart[s] + size_t(k) * size], n);
        LexiconMatch m;
        m.length = n;
        m.codes[0] = Reading(cells[0], int(w.readingIndex));
        bool ok = m.codes[0] != 0;
        for (int i = 1; i < n; ++i) {
            m.codes[i] = Reading(cells[i], IndexOfReadingCode(w.codes[i - 1]));
            ok = ok && m.codes[i] != 0;
        }
        // A word with a reading its character does not have is left out, as a code of 0 stands for
        // no reading; the loop goes on to the next record.
        if (!ok) continue;
        m.weightA = int(w.weightA);
        m.weightB = int(w.weightB);
        m.semClass = w.semClass ? int(w.semClass) : m_camnHdr[tables::kHdrDefault];
        m.extra = w.extra == tables::kNoExtra ? -1 : int32_t(w.extra);
        out.push_back(m);
        ++found;
    }
    return found + UserEntries(text, n, out);
}

}  // namespace talk
