#include "gwords.h"

#include "gwords_table.h"

namespace {
constexpr int kMaxDepth = 4;  // initial, medial, final, tone
}

GWORDS::GWORDS()
    : m_State(0), m_Words(10), m_ReservedLevels{0, -1, -1, -1, -1}, m_ReservedLevelsDepth(0) {
    ReadWords(m_Words);
}

GWORDS::~GWORDS() { m_Words.RemoveAll(); }

bool GWORDS::InputSign(unsigned short sign) {
    const int depth = m_ReservedLevelsDepth;
    FAinput(sign);
    return m_ReservedLevelsDepth != depth;
}

CString GWORDS::GetWords() {
    POSITION pos = m_Words.FindIndex(m_State);
    return pos ? m_Words.GetAt(pos) : CString();
}

void GWORDS::DelSign() { DecreaseReservedLevelsDepth(); }

void GWORDS::Reset() { ResetReservedLevelsDepth(); }

int GWORDS::FAinput(unsigned short sign) {
    // No node at the deepest level has children; the check keeps the path
    // array in bounds whatever the table says.
    if (m_ReservedLevelsDepth >= kMaxDepth) return m_State;
    const int next = bopokey::NextNode(m_State, sign);
    if (next < 0) return m_State;
    ++m_ReservedLevelsDepth;
    m_ReservedLevels[m_ReservedLevelsDepth] = next;
    m_State = next;
    return m_State;
}

void GWORDS::ReadWords(CStringList& list) {
    for (int n = 0; n < bopokey::kNodeCount; ++n) list.AddTail(CString(bopokey::kWords[n]));
}

int GWORDS::DecreaseReservedLevelsDepth() {
    if (m_ReservedLevelsDepth > 0) {
        m_ReservedLevels[m_ReservedLevelsDepth] = -1;
        --m_ReservedLevelsDepth;
        m_State = m_ReservedLevels[m_ReservedLevelsDepth];
    }
    return m_State;
}

int GWORDS::ResetReservedLevelsDepth() {
    for (int n = m_ReservedLevelsDepth; n > 0; --n) DecreaseReservedLevelsDepth();
    return m_State;
}
