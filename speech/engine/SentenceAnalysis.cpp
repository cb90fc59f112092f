/*
 * Turns a Big5 sentence into a list of syllable records that carry a reading, a tone, a place in
 * the word, a class and a pause. BuildCharRecords splits the text into character records, reserves
 * syllable slots and chains lexicon candidates from the characters. AnalyzeText then cuts the
 * sentence at pause marks and, segment by segment, commits words of four characters, then of two
 * or three, then of one, writing each choice into m_syl. Passes over the whole sentence follow for
 * quantities, numerals, tone changes and pauses. They read the positions, tones and word lengths
 * left by earlier steps, so their order matters.
 */
#include "SentenceAnalysis.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "SpeechTables.h"
#include "SyllableCodec.h"
#include "TextNormalizer.h"
#include "base/ce_text.h"

namespace talk {
namespace {

// Literals in the source are UTF-8 while the analyzed text is Big5, so a literal has to be
// converted before its bytes can be compared.
std::string B5(const char* utf8) { return ce::ToBig5(ce::FromUtf8(utf8)); }
// Reads two bytes at ch, so callers that pass &rec.b0 depend on b1 lying directly after b0. A
// literal that does not convert to exactly two bytes matches nothing.
bool Is(const uint8_t* ch, const std::string& b5) {
    return b5.size() == 2 && ch[0] == uint8_t(b5[0]) && ch[1] == uint8_t(b5[1]);
}
bool IsAny(const uint8_t* ch, std::initializer_list<const char*> list) {
    for (const char* u : list)
        if (Is(ch, B5(u))) return true;
    return false;
}
// Covers the user-defined areas of Big5. BuildCharRecords steps over such a code without making a
// character record, so its neighbours become adjacent.
bool SkippedRange(unsigned code) {
    return (code >= 0x8140 && code <= 0x8DFE) || (code >= 0x8E40 && code <= 0xA0FE) ||
           (code >= 0xFA40 && code <= 0xFEFE);
}
// Excludes 0, the code of a slot that has no reading yet, as well as symbols from kSymbolCode up.
bool IsSyllable(uint16_t code) { return code >= 0x0200 && code < kSymbolCode; }

// Characters read as several syllables (metric units, twenty, thirty).
const std::map<std::string, std::string>& MultiSyllable() {
    // Built once, on first use. Keys and values are Big5, so half the byte length of a value is
    // its number of syllables: 廿 maps to the four bytes of 二十 and gives two.
    static const std::map<std::string, std::string> m = [] {
        const char* pairs[][2] = {{"廿", "二十"}, {"卅", "三十"}, {"瓩", "千瓦"}, {"兛", "千克"}, {"兝", "分克"},
                                  {"兞", "毫克"}, {"兣", "公釐"}, {"兙", "十克"}, {"兡", "百克"},
                                  {"糎", "公釐"}, {"嗧", "加侖"}};
        std::map<std::string, std::string> r;
        for (auto& p : pairs) r[B5(p[0])] = B5(p[1]);
        return r;
    }();
    return m;
}

// Returns 0 for a character that brings no pause. AnalyzeText divides the value by 100 in
// integers, so 400 is stored as 4 and 250 as 2.
int PauseValue(const uint8_t* ch) {
    struct P { const char* c; int v; };
    static const P table[] = {{"，", 400}, {"．", 400}, {"；", 400}, {"、", 250}, {"（", 250}, {"）", 250},
                              {"「", 250}, {"」", 250}, {"。", 800}, {"：", 300}, {"？", 600}, {"！", 500}};
    for (auto& p : table)
        if (Is(ch, B5(p.c))) return p.v;
    return 0;
}

}  // namespace

// Makes one word of n consecutive records: sets their positions, then applies the third-tone
// change inside the word. Tone values count from 0, so 2 is the third tone and 1 the second. A
// single syllable gets a position but keeps its tone, and n below 1 does nothing.
void MarkWord(SyllableRecord* r, int n) {
    if (n < 1) return;
    if (n == 1) {
        r[0].SetPosition(kPosSingle);
        return;
    }
    for (int i = 0; i < n; ++i) r[i].SetPosition(i == 0 ? kPosFirst : i == n - 1 ? kPosLast : kPosInside);
    // Works from the end of the word in pairs. After a change it moves two back, because the
    // changed syllable can no longer trigger one before it: tones 2 2 2 become 2 1 2, and 2 2 2 2
    // become 1 2 1 2.
    for (int i = n - 1; i >= 1;) {
        if (r[i].Tone() == 2 && r[i - 1].Tone() == 2) {
            r[i - 1].SetTone(1);
            i -= 2;
        } else {
            i -= 1;
        }
    }
}

// ch must be the character that belongs to r[0]. A leading 一 takes tone 1 before a syllable of
// tone 3 and tone 3 before the others; a word of one syllable leaves it alone.
void ApplyYiRule(const uint8_t* ch, SyllableRecord* r, int n) {
    if (n > 1 && IsAny(ch, {"一", "１", "壹"})) r[0].SetTone(r[1].Tone() == 3 ? 1 : 3);
    MarkWord(r, n);
}

// Splits up to one group of a number into spoken words. chars and r run in parallel, and the
// pieces are chosen by length, not by value.
void MarkNumberWords(const std::vector<std::string>& chars, SyllableRecord* r, int n) {
    if (n <= 0) return;
    int start = 0;
    for (int i = 0; i < n && i < int(chars.size()); ++i) {
        const uint8_t* c = reinterpret_cast<const uint8_t*>(chars[size_t(i)].data());
        // The first hundred or ten marker closes a word that starts at the beginning of the group;
        // later markers stay in the rest. 三百二十五 becomes 三百 and 二十五.
        if (IsAny(c, {"百", "佰", "十", "拾"})) {
            ApplyYiRule(reinterpret_cast<const uint8_t*>(chars[0].data()), r, i + 1);
            start = i + 1;
            break;
        }
    }
    // A rest of 4 is read 2+2 and a rest of 5 is read 2+3. Other lengths put the odd part first
    // and then go on in fours, so 6 gives 2+4, 7 gives 3+4 and 9 gives 1+4+4.
    int rest = n - start;
    SyllableRecord* q = r + start;
    if (rest == 4) {
        MarkWord(q, 2);
        MarkWord(q + 2, 2);
    } else if (rest == 5) {
        MarkWord(q, 2);
        MarkWord(q + 2, 3);
    } else if (rest > 0) {
        int first = rest % 4 ? rest % 4 : 4;
        MarkWord(q, first);
        for (int k = first; k < rest; k += 4) MarkWord(q + k, 4);
    }
}

// ApplyPhraseSandhi uses this list to decide whether a lone third-tone character changes the end
// of the word before it.
bool IsSuffixCharacter(uint8_t lead, uint8_t trail) {
    static const std::vector<unsigned> list = [] {
        std::vector<unsigned> v;
        for (const char* u : {"卡", "史", "法", "者", "品", "展", "島", "酒", "組", "場", "港", "感", "裡", "網",
                              "廠", "獎", "險", "館", "檔", "黨"}) {
            std::string b = B5(u);
            v.push_back(unsigned(uint8_t(b[0])) << 8 | uint8_t(b[1]));
        }
        // binary_search needs ascending codes, and sorting here lets characters be added to the
        // list in any order.
        std::sort(v.begin(), v.end());
        return v;
    }();
    return std::binary_search(list.begin(), list.end(), unsigned(lead) << 8 | trail);
}

// Joins runs of syllables that have no position yet into words. The loop goes one past the end so
// that a run reaching the last record is closed too.
void MarkPhrases(SyllableRecord* r, int n) {
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        bool syl = i < n && r[i].Code() != 0 && r[i].Code() < kSymbolCode && r[i].Position() == 0;
        if (syl) {
            if (start < 0) start = i;
            continue;
        }
        if (start >= 0) {
            int len = i - start;
            // A lone syllable is marked as last when the sentence, an empty slot or a symbol
            // follows. Before a record that already has a position it stays unmarked. Testing i ==
            // n first keeps r[n] from being read.
            if (len > 1) MarkWord(r + start, len);
            else if (i == n || r[i].Code() == 0 || r[i].Code() >= kSymbolCode) r[start].SetPosition(kPosLast);
            start = -1;
        }
    }
}

// Appends a lexicon match to the candidate chain of the character at pos and returns its index, or
// -1 when the area has no room, which BuildCharRecords turns into kAnalysisErrorFull. A match with
// a negative extra gets no reading.
int CSentenceAnalysis::AddCandidate(int pos, const LexiconMatch& m) {
    int nr = m.extra >= 0 ? 1 : 0;
    // The area decides what fits: slots from its start, readings from its end.
    int slot = m_area.AllocCandidate(nr);
    if (slot < 0) return -1;
    m_area.MarkInUse(slot);
    Candidate c;
    std::memcpy(c.codes, m.codes, sizeof c.codes);
    c.length = m.length;
    c.weightA = m.weightA;
    c.weightB = m.weightB;
    if (nr) {
        ReadingInfo info;
        Reading r;
        // The upper four bits of flags hold the prosody count and two lower bits hold switches:
        // 0x24 means two entries and needsRule set. If decoding fails, the reading keeps just the
        // class of the match.
        if (m_tab.DecodeExtra(m.extra, info)) {
            r.semClass = info.semClass;
            r.prosodyCount = info.flags >> 4;
            r.ruleOffset = info.ruleOffset;
            r.ruleSize = info.ruleSize;
            r.needsRule = info.flags & 4;
            r.selector = info.flags & 8;
        } else {
            r.semClass = uint8_t(m.semClass);
        }
        c.firstReading = int(m_readings.size());
        c.nReadings = 1;
        m_readings.push_back(r);
    }
    int idx = int(m_cands.size());
    // The push comes before link is taken, because growing m_cands could move the entries link
    // points into. Chains are held as indices for the same reason. Adding at the tail keeps the
    // lookup order.
    m_cands.push_back(c);
    int* link = &m_chars[size_t(pos)].head;
    while (*link >= 0) link = &m_cands[size_t(*link)].next;
    *link = idx;
    return idx;
}

// Groups the words of a written number. chars[k] and r[k] must describe the same character, since
// the large units are found in chars and the positions are set in r.
void CSentenceAnalysis::GroupNumeralRun(const std::vector<std::string>& chars, SyllableRecord* r, int n) {
    for (int k = 0; k < n; ++k) {
        const uint8_t* c = reinterpret_cast<const uint8_t*>(chars[size_t(k)].data());
        // These characters get a fixed reading inside a number, replacing whatever code their
        // record held before.
        if (Is(c, B5("參"))) r[k].SetCode(0x2A48);
        else if (Is(c, B5("陸"))) r[k].SetCode(0x10C3);
        else if (Is(c, B5("‧")) || Is(c, B5("．"))) r[k].SetCode(0x0ACA);
        else if (Is(c, B5("○"))) r[k].SetCode(0x10E1);
    }
    // g is where the group after the last large unit starts. With at most one character before it,
    // the unit joins that character, as in 三萬. After a longer group the unit stands alone: 二十五萬
    // becomes 二十, 五 and 萬.
    int g = 0;
    for (int k = 0; k < n; ++k) {
        const uint8_t* c = reinterpret_cast<const uint8_t*>(chars[size_t(k)].data());
        if (!IsAny(c, {"萬", "億", "兆", "京", "垓", "紫", "點", "‧", "．", "千", "仟"})) continue;
        if (k - g <= 1 && k > 0) {
            ApplyYiRule(reinterpret_cast<const uint8_t*>(chars[size_t(k - 1)].data()), r + g, k - g + 1);
        } else {
            std::vector<std::string> sub(chars.begin() + g, chars.begin() + k);
            MarkNumberWords(sub, r + g, k - g);
            r[k].SetPosition(kPosSingle);
        }
        g = k + 1;
    }
    // Handles what follows the last unit. When the number ends in a unit this part is empty and
    // MarkNumberWords returns at once.
    std::vector<std::string> sub(chars.begin() + g, chars.begin() + n);
    MarkNumberWords(sub, r + g, n - g);
}

// Reads Arabic digits one after another, without adding place units. A comma ends a group, so
// 12,345 is grouped as 12 and 345, while a point stays inside: 3.14 becomes 3. and 14. A point at
// the end of the run is dropped.
int CSentenceAnalysis::ReadDigitRun(const std::string& run) {
    std::vector<std::string> group;
    size_t groupStart = m_syl.size();
    // groupStart is an index, and the pointer is worked out at the call, because push_back may
    // have moved m_syl since the group began.
    auto close = [&]() {
        if (!group.empty())
            GroupNumeralRun(group, m_syl.data() + groupStart, int(group.size()));
        group.clear();
        groupStart = m_syl.size();
    };
    for (size_t i = 0; i < run.size(); ++i) {
        char c = run[i];
        std::string ch;
        if (c >= '0' && c <= '9') ch = Numeral(c - '0');
        else if (c == '.' && i + 1 < run.size()) ch = Numeral(32);  // ．
        else if (c == ',') { close(); continue; }
        else continue;
        // Returns -1 when the syllables are full or a group already holds 20 characters. Records
        // appended so far stay in m_syl, and the caller counts them.
        if (int(m_syl.size()) >= kSyllableCapacity || group.size() >= 20) return -1;
        SyllableRecord r;
        uint16_t code = c == '.' ? 0x0ACA : m_tab.FirstReading(uint8_t(ch[0]), uint8_t(ch[1]));
        r.SetCode(code);
        r.prosody[0] = r.prosody[1] = r.prosody[2] = 0x0011;
        m_syl.push_back(r);
        group.push_back(ch);
    }
    close();
    return 0;
}

// Fills m_chars, m_syl and the candidate chains. For kind 9, a character looked up in the lexicon,
// head is the first candidate index; for kinds 1, 2 and 3 it is a class header. Reaching a
// character or syllable limit ends the scan, and what was read so far is still analyzed.
int CSentenceAnalysis::BuildCharRecords(const std::string& text, std::vector<uint8_t>* side) {
    size_t i = 0;
    const size_t n = text.size();
    auto u = [&](size_t k) { return uint8_t(text[k]); };
    while (i < n && int(m_chars.size()) < kCharCapacity) {
        uint8_t c = u(i);
        CharRec rec;
        if (c >= 0x80) {
            // A lead byte without its second byte ends the scan.
            if (i + 1 >= n) break;
            uint8_t d = u(i + 1);
            if (SkippedRange(unsigned(c) << 8 | d)) { i += 2; continue; }
            rec.b0 = c, rec.b1 = d;
            auto multi = MultiSyllable().find(text.substr(i, 2));
            if (multi != MultiSyllable().end()) {
                const std::string& r = multi->second;
                int k = int(r.size() / 2);
                // Room for the whole expansion is checked first, so a multi-syllable character is
                // not added in part.
                if (int(m_syl.size()) + k > kSyllableCapacity) break;
                rec.kind = 1;
                rec.head = m_tab.ClassHeader(tables::kHdrMultiMeasure);
                rec.firstSyl = int(m_syl.size());
                rec.sylCount = k;
                for (int j = 0; j < k; ++j) {
                    SyllableRecord s;
                    s.SetCode(m_tab.FirstReading(uint8_t(r[size_t(2 * j)]), uint8_t(r[size_t(2 * j + 1)])));
                    s.prosody[0] = s.prosody[1] = s.prosody[2] = 0x0011;
                    s.semClass = uint8_t(rec.head);
                    m_syl.push_back(s);
                }
                MarkWord(&m_syl[size_t(rec.firstSyl)], k);
            } else {
                if (int(m_syl.size()) >= kSyllableCapacity) break;
                rec.kind = 9;
                rec.firstSyl = int(m_syl.size());
                rec.sylCount = 1;
                // Reserves one empty record per character. Neighbouring kind 9 characters
                // therefore own neighbouring records, which CommitCandidate relies on when it
                // writes a word from firstSyl onward.
                m_syl.emplace_back();
            }
            // Maps the byte offset of a character to its first syllable, counted from 1 and capped
            // at 255. Offsets where nothing was recorded keep the 0 set by AnalyzeText.
            if (side && i < side->size()) (*side)[i] = uint8_t(std::min(rec.firstSyl + 1, 255));
            m_chars.push_back(rec);
            i += 2;
            continue;
        }
        // A space as first byte keeps these records from matching the two-byte Big5 literals in
        // later passes.
        rec.b0 = ' ';
        if (c >= '0' && c <= '9') {
            size_t j = i;
            while (j < n && ((u(j) >= '0' && u(j) <= '9') || u(j) == '.' || u(j) == ',')) ++j;
            rec.kind = 2;
            rec.b1 = 2;
            rec.head = m_tab.ClassHeader(tables::kHdrNumber);
            rec.firstSyl = int(m_syl.size());
            bool full = ReadDigitRun(text.substr(i, j - i)) < 0;
            rec.sylCount = int(m_syl.size()) - rec.firstSyl;
            // The class goes on the first or sole syllable of each word, which ReadDigitRun has
            // just marked.
            for (int k = rec.firstSyl; k < int(m_syl.size()); ++k)
                if (m_syl[size_t(k)].Position() == kPosSingle || m_syl[size_t(k)].Position() == kPosFirst)
                    m_syl[size_t(k)].semClass = uint8_t(rec.head);
            m_chars.push_back(rec);
            i = j;
            if (full) break;
            continue;
        }
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // A whole stretch of letters and spaces becomes one record without syllables. Other single
        // bytes get a record each, also without syllables, so firstSyl of such a record equals
        // that of the next one.
        if (letter || c == ' ') {
            while (i < n && (((u(i) | 0x20) >= 'a' && (u(i) | 0x20) <= 'z') || u(i) == ' ')) ++i;
            rec.kind = 3;
            rec.b1 = 3;
            rec.head = m_tab.ClassHeader(tables::kHdrLetters);
        } else {
            rec.kind = 5;
            rec.b1 = 5;
            rec.head = 0;
            ++i;
        }
        rec.firstSyl = int(m_syl.size());
        m_chars.push_back(rec);
    }
    // The lattice: the words of 1-4 characters that begin at each character.
    std::vector<LexiconMatch> matches;
    for (int p = 0; p < int(m_chars.size()); ++p) {
        if (m_chars[size_t(p)].kind != 9) continue;
        const CharRec& cr = m_chars[size_t(p)];
        matches.clear();
        // A character with no entry still gets one candidate, built from its first reading and
        // fixed weights.
        if (m_tab.LookupChar(cr.b0, cr.b1, matches) == 0) {
            LexiconMatch m;
            m.codes[0] = m_tab.FirstReading(cr.b0, cr.b1);
            m.weightB = 8;
            m.weightA = 0;
            matches.push_back(m);
        }
        for (int len = 2; len <= 4 && p + len <= int(m_chars.size()); ++len) {
            // Words cannot run across digits, letters or other marks, and once a length hits one,
            // longer lengths would contain it too.
            if (m_chars[size_t(p + len - 1)].kind != 9) break;
            uint8_t run[8];
            for (int k = 0; k < len; ++k) {
                run[2 * k] = m_chars[size_t(p + k)].b0;
                run[2 * k + 1] = m_chars[size_t(p + k)].b1;
            }
            m_tab.LookupRun(run, len, matches);
        }
        for (const auto& m : matches)
            if (AddCandidate(p, m) < 0) return kAnalysisErrorFull;
    }
    // The closing record sits behind the last character. Later passes therefore take size() - 1 as
    // the number of real characters.
    CharRec closing;
    closing.b0 = ' ';
    closing.firstSyl = int(m_syl.size());
    m_chars.push_back(closing);
    return 0;
}

// Collects live candidates of s to l characters, from the first place at or after m_cursor that
// has one. Each item pushes m_cursor to the furthest end seen, and the loop stops on reaching it,
// so the result is a group of overlapping words. It holds at most 16 items; 0 means nothing is
// left.
int CSentenceAnalysis::CollectCandidates(int s, int l, Item* items) {
    int n = 0;
    for (int i = m_cursor; i <= m_segEnd; ++i) {
        if (!ValidChar(i)) continue;
        if (i >= m_cursor && n > 0) break;
        for (int k = m_chars[size_t(i)].head; k >= 0; k = m_cands[size_t(k)].next) {
            Candidate& c = m_cands[size_t(k)];
            if (!c.live || c.length < s || c.length > l) continue;
            // 31 stands for no chosen reading. Twice the score plus one for a confirmed left side
            // decides, so confirmation just breaks ties, and on equal values the earlier reading
            // stays.
            c.chosen = 31;
            int best = -1;
            for (int r = 0; r < c.nReadings; ++r) {
                const Reading& rd = m_readings[size_t(c.firstReading + r)];
                if (!rd.usable) continue;
                int t = 2 * rd.score + (rd.leftConfirmed ? 1 : 0);
                if (t > best) best = t, c.chosen = r;
            }
            if (best < 0) {
                // Having readings of which none is usable rules the candidate out, while having no
                // readings at all counts as 0.
                if (c.nReadings > 0) {
                    c.live = false;
                    continue;
                }
                best = 0;
            }
            // Integer arithmetic: a score of 2 and a best of 3 give 7 * 3 / 2 = 10. For
            // one-character words scoreB leaves this bonus out.
            int u = (2 * c.score + best) * 3 / 2;
            items[n++] = {i, c.length, c.weightA + u, c.length > 1 ? c.weightB + u : c.weightB, k};
            if (n == 16) return n;
            if (i + c.length > m_cursor) m_cursor = i + c.length;
        }
    }
    return n;
}

// Picks one item from an overlapping group and returns its index. Items with equal start and
// length form a class, and the best of the first three classes compete. KA and KB multiply the
// score by 4, so a length of 1 to 4 can do no more than break ties.
int CSentenceAnalysis::SelectCandidate(Item* it, int n) {
    auto KA = [](const Item& x) { return x.scoreA * 4 + x.length; };
    auto KB = [](const Item& x) { return x.scoreB * 4 + x.length; };
    auto KS = [](const Item& x) { return x.scoreA + x.scoreB; };
    auto best = [&](int from, int to, auto key) {
        int b = from, bk = 0;
        for (int i = from; i < to; ++i)
            if (key(it[i]) > bk) bk = key(it[i]), b = i;
        return b;
    };
    if (n <= 1) return 0;
    int g1 = 0;
    while (g1 < n && it[g1].start == it[0].start && it[g1].length == it[0].length) ++g1;
    if (g1 == n) return best(0, n, KS);
    const int s0 = it[0].start, l0 = it[0].length;
    int g2 = g1;
    while (g2 < n && it[g2].start == it[g1].start && it[g2].length == it[g1].length) ++g2;
    const int s1 = it[g1].start, l1 = it[g1].length;
    int b1 = best(0, g1, KA), b2 = best(g1, g2, KB);
    if (g2 == n) {
        // Of two classes with the same start the longer wins. When the second starts on the last
        // character of the first and ends elsewhere, the scores decide. Otherwise the first stays.
        if (s1 == s0) return l0 < l1 ? b2 : b1;
        if (s0 + l0 == s1 + 1 && s0 + l0 != s1 + l1) return it[b1].scoreA < it[b2].scoreB ? b2 : b1;
        return b1;
    }
    int g3 = g2;
    while (g3 < n && it[g3].start == it[g2].start && it[g3].length == it[g2].length) ++g3;
    int b3 = best(g2, g3, KB);
    // The three winners move to slots 0 to 2, so the returned index is valid for the changed
    // array, which CommitWords reads afterwards.
    Item i0 = it[b1], i1 = it[b2], i2 = it[b3];
    it[0] = i0, it[1] = i1, it[2] = i2;
    if (s1 == s0 && l1 < l0) std::swap(it[0], it[1]);
    const int e = it[0].start + it[0].length;
    const int s2 = it[2].start;
    // The first and third words do not overlap, so the middle one has to beat both by a margin of
    // 3. With scoreB 12 against 10 the first word stays, since 12 is less than 13.
    if (s2 >= e) {
        bool tested = false;
        if (it[1].start == it[0].start) {
            tested = true;
            if (it[1].scoreB < it[0].scoreB + 3) return 0;
        } else if (e == it[1].start + 1) {
            tested = true;
            if (it[1].scoreB < it[0].scoreA + 3) return 0;
        }
        int h = it[1].start + it[1].length - 1;
        int c;
        if (s2 == h) c = it[2].scoreB;
        else if (it[2].start + it[2].length == it[1].start + it[1].length) c = it[2].scoreA;
        else return tested ? 1 : 0;
        return it[1].scoreA < c + 3 ? 0 : 1;
    }
    bool bothOnLast = it[1].start == e - 1 && it[2].start == e - 1;
    if (!bothOnLast) {
        if (s2 == it[0].start) return it[1].length < it[2].length ? 2 : 1;
        return it[1].start == it[0].start ? 1 : 0;
    }
    // Scores decide first, then length overrides them. A longer third word wins even if the first
    // scored best, while a longer second word wins just when the first has already lost.
    int r = KB(it[1]) > KB(it[0]) ? 1 : 0;
    if (KB(it[2]) > KB(it[r])) r = 2;
    if (r != 0 && it[2].length < it[1].length) r = 1;
    if (it[1].length < it[2].length) r = 2;
    return r;
}

// Fixes candidate ci as the word at character a. It retires the overlapping candidates, then
// writes codes, positions, prosody and class into the syllable records.
void CSentenceAnalysis::CommitCandidate(int a, int ci) {
    Candidate& c = m_cands[size_t(ci)];
    const int n = c.length;
    m_chars[size_t(a)].sylCount = n;
    // Words have at most four characters, so one starting up to three places earlier may reach a.
    // At j = -2 it must be three or longer to do so; from j = 0 on, other candidates overlap at
    // any length.
    for (int j = -3; j < n; ++j) {
        int p = a + j;
        if (p < m_segStart || !ValidChar(p)) continue;
        for (int k = m_chars[size_t(p)].head; k >= 0; k = m_cands[size_t(k)].next)
            if (k != ci && m_cands[size_t(k)].length >= (j < 0 ? 1 - j : 1)) m_cands[size_t(k)].live = false;
    }
    int q = m_chars[size_t(a)].firstSyl;
    if (q + n > int(m_syl.size())) return;
    for (int k = 0; k < n; ++k) {
        SyllableRecord& r = m_syl[size_t(q + k)];
        r.prosody[0] = r.prosody[1] = r.prosody[2] = 0x0011;
        r.SetCode(c.codes[k]);
    }
    // Must follow SetCode, because it reads the tones of the chosen reading and may change them.
    MarkWord(&m_syl[size_t(q)], n);
    // Without a chosen reading the word takes the class of its first usable one and gets neither
    // prosody entries nor a mark.
    if (c.chosen == 31 || c.chosen >= c.nReadings) {
        for (int r = 0; r < c.nReadings; ++r)
            if (m_readings[size_t(c.firstReading + r)].usable) {
                m_syl[size_t(q)].semClass = m_readings[size_t(c.firstReading + r)].semClass;
                break;
            }
        return;
    }
    const Reading& rd = m_readings[size_t(c.firstReading + c.chosen)];
    // Prosody entries lie just before the rule block; the last is applied first.
    if (rd.prosodyCount > 0) {
        int k = rd.prosodyCount;
        // An entry is a 16-bit value followed by a byte with the syllable in its low half and the
        // prosody slot in its high half: 0x21 sets prosody[2] of syllable 1. Going backwards lets
        // the earlier entry win when two name the same slot.
        if (const uint8_t* p = m_tab.ExtraAt(rd.ruleOffset - 3 * k, size_t(3 * k))) {
            for (int e = k - 1; e >= 0; --e) {
                uint16_t value = tables::GetU16(p + 3 * e);
                int syl = p[3 * e + 2] & 15, word = p[3 * e + 2] >> 4;
                if (syl < n && word < 3) m_syl[size_t(q + syl)].prosody[word] = value;
            }
        }
    }
    // Marks 1 for numeral and 2 for measure are what MarkQuantityPhrases looks for later. Longer
    // words stay unmarked.
    if (n == 1) {
        if (m_tab.IsUnder(rd.semClass, m_tab.ClassHeader(tables::kHdrNumeral))) m_chars[size_t(a)].mark = 1;
        else if (m_tab.IsUnder(rd.semClass, m_tab.ClassHeader(tables::kHdrMeasure))) m_chars[size_t(a)].mark = 2;
    }
    m_syl[size_t(q)].semClass = rd.semClass;
}

// Commits one word per round until no candidate of these lengths is left. The cursor goes back to
// the end of the committed word, since CollectCandidates has moved it to the end of the group.
// Characters jumped over are left to a pass for shorter words.
void CSentenceAnalysis::CommitWords(int s, int l) {
    m_cursor = m_segStart;
    Item items[16];
    for (int guard = 0; guard < 4 * kCharCapacity; ++guard) {
        int n = CollectCandidates(s, l, items);
        if (n == 0) return;
        int k = SelectCandidate(items, n);
        CommitCandidate(items[k].start, items[k].cand);
        m_cursor = items[k].start + items[k].length;
    }
}

// Commits longer words first. Each commit retires the candidates it overlaps, so the pass for two
// and three characters works on what the four-character words left, and single characters wait for
// FinishSegment.
void CSentenceAnalysis::ChooseWords() {
    m_mask[0] = 0, m_mask[1] = 10, m_mask[2] = m_mask[3] = m_mask[4] = 12;
    ScoreReadings(4, 4, m_mask);
    m_mask[4] = 3;
    ScoreReadings(4, 4, m_mask);
    CommitWords(4, 4);
    ScoreReadings(2, 3, m_mask);
    m_mask[2] = m_mask[3] = 3;
    ScoreReadings(1, 3, m_mask);
    CommitWords(2, 3);
}

void CSentenceAnalysis::FinishSegment() {
    m_mask[1] = 5;
    ScoreReadings(1, 1, m_mask);
    CommitWords(1, 1);
    for (int p = m_segStart; p < m_segEnd; ++p) {
        if (!ValidChar(p)) continue;
        CharRec& cr = m_chars[size_t(p)];
        SyllableRecord& r = m_syl[size_t(cr.firstSyl)];
        // A character that no word has covered still has code 0 and receives neutral values as a
        // word of its own.
        if (r.Code() != 0) continue;
        cr.sylCount = 1;
        r.word = 0;
        r.semClass = 0;
        r.prosody[0] = r.prosody[1] = r.prosody[2] = 0x0011;
        r.SetPause(0);
    }
}

// Joins one or more numerals and one or two measures into a phrase, using the marks from
// CommitCandidate. For 三個 followed by an unmarked character the states are 1, then 2, then the
// end, with L = 2. The loop includes count so that a phrase at the end of the sentence is closed.
void CSentenceAnalysis::MarkQuantityPhrases() {
    const int count = int(m_chars.size()) - 1;  // the closing record's position
    int state = 0, a = 0;
    for (int i = 0; i <= count; ++i) {
        int mark = i < count && m_chars[size_t(i)].kind == 9 ? m_chars[size_t(i)].mark : 0;
        bool measure = mark == 2 && i != count;
        bool end = false;
        switch (state) {
            case 0: if (mark == 1) a = i, state = 1; break;
            case 1: if (measure) state = 2; else if (mark != 1) state = 0; break;
            case 2: if (measure) state = 3; else end = true; break;
            case 3: end = true; break;
        }
        if (!end) continue;
        int L = i - a;
        // With a length above 1 the first character no longer passes as a lone numeral in
        // MarkNumeralRuns.
        m_chars[size_t(a)].sylCount = L;
        int q = m_chars[size_t(a)].firstSyl;
        if (q + L <= int(m_syl.size())) {
            SyllableRecord* r = &m_syl[size_t(q)];
            // Four or five characters are spoken as two words, 2+2 or 2+3, each with its own
            // class. Other lengths form one word of the quantity class.
            if (L == 4 || L == 5) {
                MarkWord(r, 2);
                MarkWord(r + 2, L - 2);
                r[0].semClass = m_tab.ClassHeader(tables::kHdrNumeral);
                r[2].semClass = m_tab.ClassHeader(tables::kHdrMeasure);
            } else {
                MarkWord(r, L);
                r[0].semClass = m_tab.ClassHeader(tables::kHdrQuantity);
            }
        }
        state = 0;
        // The character that ended a phrase may be the numeral that starts the next, so it is
        // tested again.
        if (mark == 1) a = i, state = 1;
    }
}

// Groups runs of two or more one-character numerals as numbers, and adjusts the tones of 一 and 不
// elsewhere. c counts the characters left in the current longer word, and no run is grouped while
// it is above 0.
void CSentenceAnalysis::MarkNumeralRuns() {
    const int count = int(m_chars.size()) - 1;
    auto charAt = [&](int p) { return &m_chars[size_t(p)].b0; };
    auto isNumeral = [&](int p) {
        return m_chars[size_t(p)].kind == 9 && m_chars[size_t(p)].sylCount == 1 &&
               NumeralIndexOf(m_chars[size_t(p)].b0, m_chars[size_t(p)].b1) >= 0;
    };
    int c = 0;
    for (int b = 0; b < count;) {
        int e = b;
        while (e < count && isNumeral(e)) ++e;
        if (e - b >= 2 && c == 0) {
            std::vector<std::string> chars;
            for (int k = b; k < e; ++k) chars.push_back(std::string(reinterpret_cast<const char*>(charAt(k)), 2));
            int q = m_chars[size_t(b)].firstSyl;
            if (q + (e - b) <= int(m_syl.size())) {
                GroupNumeralRun(chars, &m_syl[size_t(q)], e - b);
                for (int k = 0; k < e - b; ++k) {
                    SyllableRecord& r = m_syl[size_t(q + k)];
                    if (r.Position() == kPosSingle || r.Position() == kPosFirst)
                        r.semClass = m_tab.ClassHeader(tables::kHdrNumber);
                }
            }
            b = e;
            continue;
        }
        const int start = b;
        const CharRec& cr = m_chars[size_t(b)];
        if (b + 1 < count && cr.kind == 9) {
            int s = cr.firstSyl;
            if (s + 1 < int(m_syl.size())) {
                SyllableRecord& sr = m_syl[size_t(s)];
                const SyllableRecord& nx = m_syl[size_t(s + 1)];
                int t = nx.Tone();
                // Before tone 3 both characters take tone 1, otherwise tone 3. For 一, certain
                // following characters and a place at the end of a word prevent the change.
                int tone = t != 3 ? 3 : 1;
                const uint8_t* next = charAt(b + 1);
                if (Is(charAt(b), B5("一"))) {
                    // 一 before a pause or no syllable keeps its own tone.
                    if (!IsAny(next, {"個", "十", "一", "時", "是"}) && nx.Code() != 0 && nx.Code() < kSymbolCode &&
                        sr.Position() != kPosLast)
                        sr.SetTone(tone);
                } else if (Is(charAt(b), B5("不")) && IsSyllable(nx.Code())) {
                    sr.SetTone(tone);
                }
            }
        }
        // In 一一 and 之一 the second 一 is stepped over, so this pass does not alter its tone.
        if (b + 1 < count && (Is(charAt(b), B5("一")) || Is(charAt(b), B5("之"))) && Is(charAt(b + 1), B5("一")))
            ++b;
        // Starting from the word length and dropping by one per step, c reaches 0 just after the
        // word: a length of 3 leaves 2, 1 and 0.
        if (m_chars[size_t(start)].sylCount >= 2) c = m_chars[size_t(start)].sylCount;
        if (c) --c;
        ++b;
    }
}

// Applies tone changes between words, moving from the end so that a pair sees the changes made to
// its right.
void CSentenceAnalysis::ApplyPhraseSandhi() {
    const int n = int(m_syl.size());
    // The character of each syllable record, through the syllable links.
    std::vector<int> charOf(size_t(n), -1);
    // Letters and other marks own no syllable, and their firstSyl belongs to what follows, so they
    // are left out. For kind 9, sylCount is the length of the word, which is why one syllable is
    // counted instead.
    for (int p = 0; p + 1 < int(m_chars.size()); ++p)
        for (int k = 0; k < std::max(1, m_chars[size_t(p)].kind == 9 ? 1 : m_chars[size_t(p)].sylCount); ++k) {
            int s = m_chars[size_t(p)].firstSyl + k;
            if (s < n && m_chars[size_t(p)].kind != 0 && (m_chars[size_t(p)].kind != 5 && m_chars[size_t(p)].kind != 3))
                charOf[size_t(s)] = p;
        }
    for (int a = n - 2; a >= 0; --a) {
        SyllableRecord& ra = m_syl[size_t(a)];
        SyllableRecord& rb = m_syl[size_t(a + 1)];
        // At the start of the sentence the missing neighbour counts as the end of a word, and
        // missing tones count as 0.
        int p = a > 0 ? m_syl[size_t(a - 1)].Position() : kPosLast;
        int u = a > 0 ? m_syl[size_t(a - 1)].Tone() : 0;
        int w = a + 2 < n ? m_syl[size_t(a + 2)].Tone() : 0;
        if (!IsSyllable(ra.Code()) || !IsSyllable(rb.Code())) continue;
        // A lone neutral-tone syllable, tone 4, is attached to the word before it. If that word
        // ended in ra, ra becomes an inner syllable; otherwise ra becomes the first of a new pair.
        if (p != kPosSingle && rb.Position() == kPosSingle && rb.Tone() == 4) {
            rb.SetPosition(kPosLast);
            ra.SetPosition(ra.Position() == kPosLast ? kPosInside : kPosFirst);
            continue;
        }
        if (ra.Tone() == 2 && rb.Tone() == 2) {
            // Of two third tones the first changes in two cases. Either it is a lone syllable
            // before a longer word and its neighbours allow it, or it ends a word and a lone
            // suffix character such as 酒 follows.
            bool change = p != kPosSingle && u != 3 && ra.Position() == kPosSingle && rb.Position() == kPosFirst && w != 3;
            if (!change && ra.Position() == kPosLast && rb.Position() == kPosSingle) {
                int ch = charOf[size_t(a + 1)];
                // Big5 ideographs have lead bytes above 0xA3. With no character found, ideograph
                // is false and the next test stops before indexing with -1.
                bool ideograph = ch >= 0 && m_chars[size_t(ch)].kind == 9 && m_chars[size_t(ch)].b0 > 0xA3;
                change = !ideograph || IsSuffixCharacter(m_chars[size_t(ch)].b0, m_chars[size_t(ch)].b1);
            }
            if (change) ra.SetTone(1);
        }
    }
}

// Records known runs of the sentence in the tables, trying four characters first and then fewer. A
// hit skips its whole length, so hits do not overlap; without one the scan moves on by a single
// character.
void CSentenceAnalysis::FillContext() {
    m_tab.ClearContext();
    if (m_tab.ContextCount() == 0) return;
    const int count = int(m_chars.size()) - 1;
    for (int p = 0; p < count;) {
        int taken = 1;
        for (int n = std::min(4, count - p); n >= 1; --n) {
            std::string run;
            for (int k = 0; k < n && ValidChar(p + k); ++k) {
                run += char(m_chars[size_t(p + k)].b0);
                run += char(m_chars[size_t(p + k)].b1);
            }
            // A run cut short by an invalid character is passed over in favour of a shorter
            // length.
            if (int(run.size()) != 2 * n) continue;
            if (int node = m_tab.LookupContext(run)) {
                m_tab.AddContext(node);
                taken = n;
                break;
            }
        }
        p += taken;
    }
}

// Runs the whole analysis and returns the number of syllables, or a negative value if the
// candidates did not fit, in which case out stays empty. side may be null; otherwise it is resized
// to one byte per byte of text.
int CSentenceAnalysis::AnalyzeText(const std::string& text, std::vector<uint8_t>* side,
                                   std::vector<SyllableRecord>& out) {
    m_chars.clear();
    m_syl.clear();
    m_cands.clear();
    m_readings.clear();
    m_area.Reset();
    out.clear();
    if (side) side->assign(text.size(), 0);
    int r = BuildCharRecords(text, side);
    if (r < 0) return r;
    FillContext();
    // Choice reset.
    for (auto& c : m_cands) c.live = true, c.score = 0;
    for (auto& rd : m_readings) rd.usable = true, rd.leftConfirmed = false, rd.score = 0;
    for (auto& cr : m_chars) cr.mark = 0;
    // Segments cut at ，。；：？！
    const int count = int(m_chars.size()) - 1;
    static const std::vector<std::string> cuts = [] {
        std::vector<std::string> v;
        for (const char* u : {"，", "。", "；", "：", "？", "！"}) v.push_back(B5(u));
        return v;
    }();
    int start = 0;
    // Going up to count treats the end of the sentence as a cut, so text without a final mark is
    // still processed.
    for (int i = 0; i <= count; ++i) {
        bool cut = i == count;
        if (!cut && m_chars[size_t(i)].kind == 9) {
            for (auto& c : cuts)
                if (Is(&m_chars[size_t(i)].b0, c)) cut = true;
        }
        if (!cut) continue;
        m_segStart = start;
        m_segEnd = i;
        ChooseWords();
        FinishSegment();
        // The cutting character itself.
        if (i < count) {
            // The mark becomes a segment of its own, so committing it leaves the candidates before
            // it untouched.
            m_segStart = i;
            m_segEnd = i + 1;
            CommitWords(1, 1);
            FinishSegment();
        }
        start = i + 1;
    }
    m_segStart = 0;
    m_segEnd = count;
    // Quantities come first, because they set the word lengths that MarkNumeralRuns tests. The
    // tone pass comes last, as it needs the final word positions.
    MarkQuantityPhrases();
    MarkNumeralRuns();
    ApplyPhraseSandhi();
    for (int p = 0; p < count; ++p) {
        const CharRec& cr = m_chars[size_t(p)];
        // Lead bytes from 0xA4 up are ideographs, which carry no pause. This runs after
        // FinishSegment, which clears the pause of uncovered characters.
        if (cr.kind != 9 || cr.b0 >= 0xA4) continue;
        int v = PauseValue(&cr.b0);
        if (v && cr.firstSyl < int(m_syl.size())) m_syl[size_t(cr.firstSyl)].SetPause(v / 100);
    }
    out = m_syl;
    return int(out.size());
}

}  // namespace talk
