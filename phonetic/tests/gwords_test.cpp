// GWORDS through Bopokey.dll: the walk over every key, refusals at every
// node, the path bookkeeping, and the library's exported names.
//
// The object's state is private; the tests read it through member pointers
// obtained by explicit instantiation (where access is not checked), so the
// class stays exactly as callers see it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "gwords.h"
#include "gwords_table.h"
#include "keylist.h"

namespace {

template <typename Tag, typename Tag::type M>
struct Expose {
    friend typename Tag::type Get(Tag) { return M; }
};
#define EXPOSE(name, T)                    \
    struct name {                          \
        using type = T;                    \
        friend type Get(name);             \
    };                                     \
    template struct Expose<name, &GWORDS::name>

EXPOSE(m_State, int GWORDS::*);
EXPOSE(m_Words, CStringList GWORDS::*);
EXPOSE(m_ReservedLevels, int (GWORDS::*)[5]);
EXPOSE(m_ReservedLevelsDepth, int GWORDS::*);
EXPOSE(FAinput, int (GWORDS::*)(unsigned short));
EXPOSE(ReadWords, void (GWORDS::*)(CStringList&));
EXPOSE(DecreaseReservedLevelsDepth, int (GWORDS::*)());
EXPOSE(ResetReservedLevelsDepth, int (GWORDS::*)());

struct Snapshot {
    int state, depth;
    std::array<int, 5> levels;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(GWORDS& g) {
    Snapshot s{g.*Get(m_State{}), g.*Get(m_ReservedLevelsDepth{}), {}};
    for (int i = 0; i < 5; ++i) s.levels[size_t(i)] = (g.*Get(m_ReservedLevels{}))[i];
    return s;
}

// The invariants every state keeps.
void CheckPath(GWORDS& g) {
    Snapshot s = Take(g);
    ASSERT_GE(s.depth, 0);
    ASSERT_LE(s.depth, 4);
    EXPECT_EQ(s.levels[0], 0);
    EXPECT_EQ(s.state, s.levels[size_t(s.depth)]);
    for (int d = s.depth + 1; d < 5; ++d) EXPECT_EQ(s.levels[size_t(d)], -1);
}

std::string Words(GWORDS& g) { return ce::ToUtf8(g.GetWords().str()); }

const std::vector<keylist::Key>& Keys() {
    static const auto keys = keylist::Load();
    return keys;
}

// Every code the tests offer: the 41 signs and codes around and between them.
std::vector<unsigned short> Codes() {
    std::vector<unsigned short> v;
    for (unsigned c = 0x3100; c <= 0x312F; ++c) v.push_back(static_cast<unsigned short>(c));
    for (unsigned c = 0x02C5; c <= 0x02DA; ++c) v.push_back(static_cast<unsigned short>(c));
    for (unsigned short c : std::initializer_list<unsigned short>{0, 'a', '1', ' ', 0x00AF, 0x3000, 0x4E00, 0xD800, 0xFFFF})
        v.push_back(c);
    return v;
}

}  // namespace

TEST(Gwords, ConstructionFillsTheListAndStandsAtTheRoot) {
    GWORDS g;
    EXPECT_EQ(Take(g), (Snapshot{0, 0, {0, -1, -1, -1, -1}}));
    CStringList& list = g.*Get(m_Words{});
    ASSERT_EQ(list.GetCount(), bopokey::kNodeCount);
    int n = 0;
    for (POSITION p = list.GetHeadPosition(); p; ++n)
        ASSERT_EQ(list.GetNext(p).str(), std::u16string(bopokey::kWords[n])) << "node " << n;
    EXPECT_EQ(Words(g), "");

    // ReadWords appends at the tail, node 0 first.
    CStringList other;
    other.AddTail(CString(u"x"));
    (g.*Get(ReadWords{}))(other);
    ASSERT_EQ(other.GetCount(), bopokey::kNodeCount + 1);
    EXPECT_EQ(other.GetHead(), CString(u"x"));
    EXPECT_EQ(other.GetAt(other.FindIndex(3)), CString(u"八巴叭扒吧芭疤捌笆仈朳粑豝"));
}

// Feeding each listed key from the root reaches the nodes in preorder, each
// once, and shows that node's string.
TEST(Gwords, WalkOverTheKeyListReachesEveryNodeOnceInPreorder) {
    const auto& keys = Keys();
    ASSERT_EQ(keys.size(), size_t(bopokey::kEdgeCount));
    GWORDS g;
    std::vector<int> seen(bopokey::kNodeCount, 0);
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& k = keys[i].signs;
        for (size_t s = 0; s < k.size(); ++s) {
            ASSERT_TRUE(g.InputSign(k[s])) << ce::ToUtf8(k) << " sign " << s;
            EXPECT_EQ(g.*Get(m_ReservedLevelsDepth{}), int(s + 1));
            CheckPath(g);
        }
        const int node = g.*Get(m_State{});
        ASSERT_EQ(node, int(i + 1)) << ce::ToUtf8(k);
        ++seen[size_t(node)];
        EXPECT_EQ(g.GetWords().str(), std::u16string(bopokey::kWords[node]));
        g.Reset();
        EXPECT_EQ(Take(g), (Snapshot{0, 0, {0, -1, -1, -1, -1}}));
    }
    EXPECT_EQ(seen[0], 0);
    for (int n = 1; n < bopokey::kNodeCount; ++n) EXPECT_EQ(seen[size_t(n)], 1) << "node " << n;
}

// At every node, every code: accepted exactly when the key list has the
// longer key; a refusal leaves node, path and depth as they were.
TEST(Gwords, EveryNodeAcceptsOnlyTheListedKeys) {
    std::set<std::u16string> keySet;
    for (const auto& k : Keys()) keySet.insert(k.signs);
    const auto codes = Codes();
    GWORDS g;
    std::vector<std::u16string> keys{u""};
    for (const auto& k : Keys()) keys.push_back(k.signs);
    for (const auto& key : keys) {
        g.Reset();
        for (char16_t c : key) ASSERT_TRUE(g.InputSign(c));
        const Snapshot before = Take(g);
        for (unsigned short c : codes) {
            const bool want = keySet.count(key + char16_t(c)) > 0;
            ASSERT_EQ(g.InputSign(c), want) << ce::ToUtf8(key) << " + U+" << std::hex << c;
            if (want) {
                CheckPath(g);
                g.DelSign();
            }
            ASSERT_EQ(Take(g), before) << ce::ToUtf8(key) << " + U+" << std::hex << c;
        }
    }
}

TEST(Gwords, EdgeCases) {
    const struct {
        const char16_t* signs;
        const char* accepted;  // per sign: 1 accepted, 0 refused
        const char* words;     // GetWords afterwards
    } cases[] = {
        {u"ㄟ", "0", ""},                  // ㄟ never first
        {u"ㄅㄟ", "11", nullptr},           // but after an initial
        {u"ㄅㄚˇㄅ", "1110", "把靶鈀"},     // nothing after a tone mark
        {u"ㄅㄚˇˇ", "1110", "把靶鈀"},
        {u"ㄅㄧㄝˇㄅ", "11110", nullptr},   // a fifth sign
        {u"ㄅㄧㄝˇˊ", "11110", nullptr},
        {u"ㄅㄅ", "10", "ㄅ"},             // an initial only first
        {u"ㄚㄅ", "10", "阿啊"},
        {u"ㄅㄎ", "10", "ㄅ"},
        {u"ˉ", "0", ""},                   // no first-tone mark
        {u"ㄅˉ", "10", "ㄅ"},
        {u"ˊ", "0", ""},                   // a tone mark needs a letter
        {u"ㄅ", "1", "ㄅ"},
        {u"ㄖ", "1", "ㄖ"},
        {u"ㄝ", "1", "ㄝ"},
        {u"ㄓ", "1", "之支氏卮只汁吱枝泜知肢芝祇胝祗脂隻梔蜘織汥枳秖胑秪衼椥跖搘榰鳷鴟"},
        {u"ㄇㄜ", "11", ""},
        {u"ㄇㄜ˙", "111", "麼"},
        {u"ㄈㄧ", "11", ""},
        {u"ㄈㄧˋ", "110", ""},            // ㄈㄧ has no tone children
        {u"ㄈㄧㄠˋ", "1111", "覅"},
        {u"ㄧㄨ", "10", nullptr},          // one medial only
        {u"ㄚㄛ", "10", "阿啊"},           // one final only
        {u"ㄨㄟ", "11", nullptr},          // ㄟ after ㄨ
        {u"ㄩㄥˋ", "111", "用佣醟"},
    };
    for (const auto& c : cases) {
        GWORDS g;
        std::u16string signs = c.signs;
        ASSERT_EQ(signs.size(), std::strlen(c.accepted));
        for (size_t i = 0; i < signs.size(); ++i)
            EXPECT_EQ(g.InputSign(signs[i]), c.accepted[i] == '1') << ce::ToUtf8(signs) << " sign " << i;
        CheckPath(g);
        if (c.words) {
            EXPECT_EQ(Words(g), c.words) << ce::ToUtf8(signs);
        }
    }
}

TEST(Gwords, DelSignAndResetWalkBack) {
    GWORDS g;
    g.DelSign();  // nothing at the root
    g.Reset();
    EXPECT_EQ(Take(g), (Snapshot{0, 0, {0, -1, -1, -1, -1}}));

    ASSERT_TRUE(g.InputSign(u'ㄅ'));
    ASSERT_TRUE(g.InputSign(u'ㄚ'));
    ASSERT_TRUE(g.InputSign(u'ˇ'));
    EXPECT_EQ(Take(g), (Snapshot{3, 3, {0, 1, 2, 3, -1}}));
    g.DelSign();
    EXPECT_EQ(Take(g), (Snapshot{2, 2, {0, 1, 2, -1, -1}}));
    EXPECT_EQ(Words(g), "八巴叭扒吧芭疤捌笆仈朳粑豝");
    ASSERT_TRUE(g.InputSign(u'˙'));
    EXPECT_EQ(Words(g), "吧杷琶罷");
    g.Reset();
    EXPECT_EQ(Take(g), (Snapshot{0, 0, {0, -1, -1, -1, -1}}));
    EXPECT_EQ(Words(g), "");

    // The private steps answer the node they leave the object at.
    ASSERT_EQ((g.*Get(FAinput{}))(u'ㄓ'), 884);
    ASSERT_EQ((g.*Get(FAinput{}))(u'ㄨ'), 921);
    EXPECT_EQ((g.*Get(FAinput{}))(u'ㄅ'), 921);  // refused: unchanged
    EXPECT_EQ((g.*Get(FAinput{}))(u'ㄤ'), 941);
    EXPECT_EQ((g.*Get(DecreaseReservedLevelsDepth{}))(), 921);
    EXPECT_EQ((g.*Get(ResetReservedLevelsDepth{}))(), 0);
    EXPECT_EQ((g.*Get(ResetReservedLevelsDepth{}))(), 0);
    EXPECT_EQ((g.*Get(DecreaseReservedLevelsDepth{}))(), 0);
    EXPECT_EQ(Take(g), (Snapshot{0, 0, {0, -1, -1, -1, -1}}));
}

// What the keyword screen does: one object per look-up, signs until one is
// refused, candidates only when all were taken.
TEST(Gwords, KeywordScreenLookUp) {
    auto lookUp = [](const char16_t* text) {
        GWORDS g;
        std::u16string s = text;
        bool all = !s.empty();
        for (char16_t c : s)
            if (!g.InputSign(c)) {
                all = false;
                break;
            }
        CString words = all ? g.GetWords() : CString();
        g.Reset();
        return ce::ToUtf8(words.str());
    };
    EXPECT_EQ(lookUp(u"ㄅㄚˇ"), "把靶鈀");
    EXPECT_EQ(lookUp(u"ㄓㄨㄤˋ"), "壯狀撞焋戇");
    EXPECT_EQ(lookUp(u"ㄅㄎ"), "");
    EXPECT_EQ(lookUp(u""), "");
}

// The navigation program binds to these decorated names.
TEST(Gwords, LibraryExportsEveryMember) {
    void* lib = dlopen(BOPOKEY_DLL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"_ZN6GWORDSC1Ev", "_ZN6GWORDSD1Ev", "_ZN6GWORDS9InputSignEt",
                             "_ZN6GWORDS8GetWordsEv", "_ZN6GWORDS7DelSignEv", "_ZN6GWORDS5ResetEv",
                             "_ZN6GWORDS7FAinputEt", "_ZN6GWORDS9ReadWordsER11CStringList",
                             "_ZN6GWORDS27DecreaseReservedLevelsDepthEv",
                             "_ZN6GWORDS24ResetReservedLevelsDepthEv"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "_ZN7bopokey6kWordsE"), nullptr);  // the table stays inside
    dlclose(lib);
}
