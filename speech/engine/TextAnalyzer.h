// The language module: the four table files in one block, Big5 cells and
// their readings, the lexicon and the class trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UserDictionary.h"

namespace talk {

// Load results.
enum : int {
    kTabOpenFail = 3841,
    kTabB2pMismatch = 3842,
    kTabCamnMismatch = 3843,
    kTabEnvMismatch = 3844,
    kTabNoMemory = 3845,
    kTabB2pShort = 3846,
    kTabEnvShort = 3847,
    kTabMainShort = 3848,
};

struct LexiconMatch {
    uint16_t codes[4] = {0, 0, 0, 0};  // syllable code of each character
    int length = 1;
    int semClass = 0;
    int weightA = 0;
    int weightB = 8;
    int32_t extra = -1;  // offset of the entry's extra data, -1 none
};

// A reading decoded from the extra data.
struct ReadingInfo {
    uint8_t semClass = 0;
    int32_t ruleOffset = 0;
    uint8_t ruleSize = 0;
    uint8_t flags = 0;  // bit 2 needs a rule, bit 3 selector, bits 4-7 prosody count
};

class CTextAnalyzer {
public:
    // Install with the user dictionary path; the tables lie in
    // dataFolder + "SPKTAB\". 0 or -1.
    int Install(const std::string& dataFolder, const std::string& dictionaryPath);
    int LoadTables(const std::string& s2p, const std::string& b2p, const std::string& camn,
                   const std::string& env);
    void Release();
    bool Installed() const { return m_installed; }
    int LastLoadResult() const { return m_loadResult; }
    int OpenUserDictionary(const std::string& path);
    const std::string& UserDictionaryPath() const { return m_dicPath; }

    // Cells.
    int CellOf(uint8_t lead, uint8_t trail) const;  // -1 outside the table
    int CellCount() const { return m_cells; }
    static bool IsValidBig5(uint8_t lead, uint8_t trail) {
        return lead >= 0x81 && lead <= 0xFE && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
    }
    int ReadingCount(int cell) const;
    uint16_t Reading(int cell, int k) const;        // 0 when none
    uint16_t FirstReading(uint8_t lead, uint8_t trail) const;
    int CellOfReadingCode(uint16_t rc) const;
    int IndexOfReadingCode(uint16_t rc) const;
    uint16_t ReadingCodeOf(int cell, int r) const;

    // Lexicon.
    int LookupChar(uint8_t lead, uint8_t trail, std::vector<LexiconMatch>& out) const;
    int LookupRun(const uint8_t* text, int n, std::vector<LexiconMatch>& out) const;
    bool DecodeExtra(int32_t offset, ReadingInfo& info) const;
    // `size` bytes of the extra data at `offset`; null outside it.
    const uint8_t* ExtraAt(int32_t offset, size_t size) const;

    // Semantic tree.
    uint8_t ClassHeader(int i) const { return i >= 0 && i < 12 ? m_camnHdr[i] : 0; }
    bool IsUnder(int node, int cls) const;
    CUserDictionary& UserDictionary() { return m_userDic; }

    // Context tree: nodes 1..count, each with a parent and a Big5 name. The
    // current context is a set of at most four nodes.
    int ContextCount() const { return m_envCount; }
    int ContextParent(int node) const;
    std::string ContextName(int node) const;
    int LookupContext(const std::string& name) const;  // 0 when no node has it
    void ClearContext() { m_context.clear(); }
    // Refuses a fifth node; a node already present is not added again.
    bool AddContext(int node);
    const std::vector<uint8_t>& Context() const { return m_context; }
    // Some member of the current context lies under `node` (or is it).
    bool InContext(int node) const;

private:
    uint16_t Word(size_t offset) const;
    // A reading reference (a cell word from 0x4000 up) names words inside
    // the reading list.
    bool ReferenceFits(uint16_t w) const;
    bool NameFits(int node, size_t* offset = nullptr, size_t* length = nullptr) const;
    bool m_installed = false;
    int m_loadResult = 0;
    std::vector<uint8_t> m_block;
    uint32_t m_b2pStamp = 0, m_camnStamp = 0, m_envStamp = 0;
    uint16_t m_w0 = 0, m_w2 = 0, m_w3 = 0;
    int m_cells = 0;
    std::vector<int16_t> m_ext;
    uint8_t m_camnHdr[12] = {};
    std::vector<uint8_t> m_parents;  // node k's parent at index k (node 0 root)
    int m_envCount = 0;
    size_t m_envStart = 0, m_envLen = 0;
    std::vector<uint8_t> m_context;
    std::vector<uint8_t> m_side;
    size_t m_secStart[5] = {};
    size_t m_extraStart = 0, m_extraLen = 0;
    size_t m_bucketOff[4] = {};
    uint16_t m_secCount[4] = {};
    std::string m_dicPath;
    CUserDictionary m_userDic;
    int UserEntries(const uint8_t* text, int n, std::vector<LexiconMatch>& out) const;
};

}  // namespace talk
