// From one normalised sentence to syllable records: character records, the
// word lattice and its choice, the tone stage and the pauses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CandidateArea.h"
#include "TextAnalyzer.h"

namespace talk {

// One word packs the code and the place in the word, so a record is read through these accessors.
// The first syllable of a word with code 0x0203 is stored as 0x8203: Position() gives 2, Code()
// 0x0203 and Tone() 3, as the tone is the low three bits of the code.
struct SyllableRecord {
    uint16_t word = 0;  // bits 0-13 code, bits 14-15 word position
    uint16_t prosody[3] = {0, 0, 0};
    uint8_t semClass = 0;

    uint16_t Code() const { return word & 0x3FFF; }
    int Position() const { return word >> 14; }  // 0 single, 2 first, 3 inside, 1 last
    // Keeps bits 14-15, so a reading can be replaced without losing the place in the word; bits of
    // c above 13 are dropped.
    void SetCode(uint16_t c) { word = uint16_t((word & 0xC000) | (c & 0x3FFF)); }
    void SetPosition(int p) { word = uint16_t((word & 0x3FFF) | (p << 14)); }
    int Tone() const { return word & 7; }
    // t is not masked here, so it must lie in 0-7: a larger value would run into the final's bits
    // of the code.
    void SetTone(int t) { word = uint16_t((word & ~7u) | unsigned(t)); }
    int Pause() const { return prosody[1] & 15; }
    // Only the low four bits of prosody[1] hold the pause and the other twelve are kept. The value
    // is cut to 0-15, so 17 would be stored as 1.
    void SetPause(int p) { prosody[1] = uint16_t((prosody[1] & ~15u) | unsigned(p & 15)); }
};
inline constexpr int kPosSingle = 0, kPosLast = 1, kPosFirst = 2, kPosInside = 3;
// Must stay below 256: the side buffer of AnalyzeText holds a record index + 1 in one byte, and
// 127 + 1 = 128 still fits.
inline constexpr int kMaxSentenceRecords = 128;
inline constexpr int kAnalysisErrorFull = -10000;

// Tone rules over consecutive syllable records.
void MarkWord(SyllableRecord* r, int n);
void ApplyYiRule(const uint8_t* ch, SyllableRecord* r, int n);
void MarkNumberWords(const std::vector<std::string>& chars, SyllableRecord* r, int n);
bool IsSuffixCharacter(uint8_t lead, uint8_t trail);
void MarkPhrases(SyllableRecord* r, int n);

// The members hold the state of the sentence being worked on, so one object serves one sentence at
// a time. It keeps a reference to the CTextAnalyzer it was built with, which has to outlive it.
class CSentenceAnalysis {
public:
    static constexpr int kCharCapacity = 64;
    static constexpr int kSyllableCapacity = 96;
    // Comes to 8616. The constructor derives its reserves from it: 8616 / 21 + 1 = 411 candidates
    // and 8616 / 7 + 1 = 1231 readings.
    static constexpr int kCandidateBytes = 10000 - 64 * 8 - 8 - 864;

    // Everything the choice needs is reserved here: a sentence allocates nothing.
    explicit CSentenceAnalysis(const CTextAnalyzer& module) : m_tab(module) {
        m_chars.reserve(kCharCapacity + 1);
        m_syl.reserve(kSyllableCapacity + 1);
        m_cands.reserve(kCandidateBytes / 21 + 1);
        m_readings.reserve(kCandidateBytes / 7 + 1);
        m_area.Init(kCandidateBytes);
    }
    // Records of the sentence, or a negative code. The side buffer gets, for
    // each byte that begins a two-byte character, its first record + 1.
    int AnalyzeText(const std::string& text, std::vector<uint8_t>* side, std::vector<SyllableRecord>& out);

    // The readings of a candidate lie side by side in m_readings, from firstReading on. A new
    // candidate has -1 and a count of 0, and ReadingOf tests the count first, so the -1 is never
    // used as an index.
    struct Candidate {
        uint16_t codes[4] = {};
        int firstReading = -1;
        int nReadings = 0;
        int weightB = 8, weightA = 0, score = 0;
        int length = 1;
        int kind = 0;
        bool live = true;
        int chosen = 31;
        int next = -1;
    };
    struct Reading {
        uint8_t semClass = 0;
        int score = 0;
        bool usable = true, leftConfirmed = false;
        int prosodyCount = 0;
        int32_t ruleOffset = 0;
        uint8_t ruleSize = 0;
        bool needsRule = false, selector = false;
        // Folds the two flags into one number from 0 to 3: needsRule alone gives 2, selector alone
        // 1, both together 3.
        int RuleKind() const { return (needsRule ? 2 : 0) + (selector ? 1 : 0); }
    };
    struct Item {
        int start, length, scoreA, scoreB, cand;
    };
    static int SelectCandidate(Item* items, int n);

    // Context rules over the lattice of the current sentence.
    uint32_t EvaluateRuleSet(const uint8_t* set, int left, int targetStart, int targetEnd, int right);
    // Builds the character records and the lattice of a sentence, reset for a
    // choice, without choosing (the rule tests start from here).
    int PrepareLattice(const std::string& text);
    int AddCandidateForTest(int pos, const uint16_t* codes, int length, int nReadings, uint8_t semClass);
    Candidate* CandidateAt(int pos, int length);
    // Null for a null candidate or for k at or past its count; k itself must not be negative. The
    // pointer leads into m_readings and dies if that vector grows past its reserve.
    Reading* ReadingOf(Candidate* c, int k) {
        return c && k < c->nReadings ? &m_readings[size_t(c->firstReading + k)] : nullptr;
    }
    void SetRange(int start, int end) { m_segStart = start, m_segEnd = end; }
    void ScoreReadings(int s, int l, const int16_t mask[5]);

private:
    struct CharRec {
        uint8_t b0 = 0, b1 = 0;
        int kind = 0;  // 0 closing blank, 1 multi-syllable measure, 2 digit run, 3 letters, 5 ASCII, 9 two-byte
        int head = -1;
        int firstSyl = 0, sylCount = 0;
        int mark = 0;
    };
    bool ValidChar(int i) const {
        // The range is tested before the record is read, so a rule may ask for a neighbour such as
        // -1 at the start of the sentence and gets false. Digit runs, letters, ASCII and the
        // closing blank are not valid either.
        return i >= 0 && i < int(m_chars.size()) && m_chars[size_t(i)].kind == 9;
    }
    int BuildCharRecords(const std::string& text, std::vector<uint8_t>* side);
    int AddCandidate(int pos, const LexiconMatch& m);
    void ChooseWords();
    void FinishSegment();
    void CommitWords(int s, int l);
    int CollectCandidates(int s, int l, Item* items);
    void CommitCandidate(int a, int c);
    void MarkQuantityPhrases();
    void MarkNumeralRuns();
    void ApplyPhraseSandhi();
    void GroupNumeralRun(const std::vector<std::string>& chars, SyllableRecord* r, int n);
    // Rule evaluation.
    struct RuleAction {
        int kind, index, weight;
    };
    struct RuleBinding {
        uint8_t text[5];
        int len, pos, cls, weight;
        bool keep;
        int cand;
    };
    // The pointers are bare and the group owns no bytes: what they point at has to stay in place
    // as long as m_left and m_right are used.
    struct EvalGroup {
        const uint8_t* p;
        bool optional, notAdjacent;
        int distance, wanted, excluded;
        const uint8_t* elements;
    };
    // Holds the candidate and its reading by value, so it does not depend on places in m_cands and
    // m_readings.
    struct Substitute {
        bool use = false;
        Candidate cand;
        Reading reading;
    };
    int EvaluateRule(const uint8_t* rule, size_t avail, int left, int ts, int te, int right, size_t* size);
    int ScanLeft(int gi, int a, int c, int d);
    int ScanRight(int gi, int a, int c, int d);
    int MatchGroupAtPosition(const EvalGroup& g, int pos, unsigned mask, int* len);
    int MatchGroupAtCandidate(const EvalGroup& g, int pos, int cand, const Candidate& c, const Reading* rd,
                              int flags);
    int MatchElement(const uint8_t* e, const Candidate& c, const Reading* rd, int pos, int flags,
                     RuleBinding* binding);
    int AddBinding(const RuleBinding& b);
    int ApplyRuleActions();
    Candidate* FindOrAddCandidate(const uint16_t* codes, int length, const RuleBinding& b);
    bool Silent(int pos) const;
    bool IsCutMark(int pos) const;
    bool SameCharacters(int p, int q, int n) const;
    std::vector<EvalGroup> m_left, m_right;
    std::vector<RuleAction> m_actions;
    std::vector<RuleBinding> m_bindings;
    int m_lb = 0, m_rb = 0, m_te = 0, m_side = 0;
    int16_t m_mask[5] = {0, 10, 12, 12, 12};
    CCandidateArea m_area;
    int ReadDigitRun(const std::string& run);

    const CTextAnalyzer& m_tab;
    std::vector<CharRec> m_chars;
    std::vector<SyllableRecord> m_syl;
    std::vector<Candidate> m_cands;
    std::vector<Reading> m_readings;
    int m_segStart = 0, m_segEnd = 0, m_cursor = 0;
    size_t m_bytesUsed = 0;
};

}  // namespace talk
