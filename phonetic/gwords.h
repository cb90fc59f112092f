// GWORDS: the Zhuyin candidate trie of Bopokey.dll.
//
// One object per look-up: feed the typed signs in order (initial, medial,
// final, tone) with InputSign until one is refused, take the candidates of
// the node reached with GetWords, Reset, destroy. The dictionary is built
// into the library; every object carries its own copy of the strings.
#pragma once

#include <afx.h>

#define BOPOKEY_API __attribute__((visibility("default")))

class BOPOKEY_API GWORDS {
public:
    GWORDS();
    ~GWORDS();
    GWORDS(const GWORDS&) = delete;
    GWORDS& operator=(const GWORDS&) = delete;

    // One step down the trie. True when the sign was accepted; false leaves
    // the object exactly as it was.
    bool InputSign(unsigned short sign);
    // A copy of the current node's candidates (empty at the root and at
    // syllables without first-tone characters).
    CString GetWords();
    // Takes back the last accepted sign; nothing at the root.
    void DelSign();
    // Back to the root.
    void Reset();

private:
    int FAinput(unsigned short sign);
    void ReadWords(CStringList& list);
    int DecreaseReservedLevelsDepth();
    int ResetReservedLevelsDepth();

    int m_State;                  // current node; 0 is the root
    CStringList m_Words;          // the 1,399 candidate strings, node n at position n
    int m_ReservedLevels[5];      // node along the accepted path, by depth; -1 above it
    int m_ReservedLevelsDepth;    // accepted signs, 0 to 4
};
