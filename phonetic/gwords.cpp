#include "gwords.h"

#include "gwords_table.h"

#include <string>
#include <vector>

namespace {
constexpr int kMaxDepth = 4;  // initial, medial, final, tone

// The candidate texts as strings, made once. Every object's list holds
// copies that share these buffers; they are never freed, because a copy
// handed out by GetWords may outlive every object and static of the
// library.
struct Texts {
    std::vector<std::u16string> texts;
    std::vector<CString> strings;  // borrowing `texts`
};

const std::vector<CString>& Strings() {
    static const Texts* t = [] {
        auto* made = new Texts();
        made->texts.reserve(bopokey::kNodeCount);
        made->strings.reserve(bopokey::kNodeCount);
        for (int n = 0; n < bopokey::kNodeCount; ++n) {
            made->texts.emplace_back(bopokey::kWords[n]);
            made->strings.push_back(CString::FromStatic(made->texts.back()));
        }
        return made;
    }();
    return t->strings;
}
}  // namespace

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
    for (const CString& text : Strings()) list.AddTail(text);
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
