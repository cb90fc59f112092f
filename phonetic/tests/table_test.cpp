// The committed candidate table and transitions keep the rules of the trie:
// counts and shapes computed from the built table, the data rules of every
// string, and the rows users know.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "base/ce_text.h"
#include "gwords_table.h"
#include "keylist.h"

using namespace bopokey;

namespace {

bool IsTone(char16_t c) { return keylist::IsToneMark(c); }

// Rebuilds each node's key and depth from the transitions.
struct Built {
    // Node 0 is the root and keeps the empty key; the other keys are filled in by the constructor.
    std::vector<std::u16string> key = std::vector<std::u16string>(kNodeCount);
    std::vector<int> parents = std::vector<int>(kNodeCount, -1);
    Built() {
        // The edges of node n are the half-open range kFirstEdge[n] to kFirstEdge[n + 1]. One
        // ascending pass is enough because a child's number is above its parent's, so key[n] is
        // complete before it is extended: node 1 is ㄅ, its edge ㄚ gives node 2 the key ㄅㄚ, and
        // that node's edge ˇ gives node 3 the key ㄅㄚˇ.
        for (int n = 0; n < kNodeCount; ++n)
            for (int e = kFirstEdge[n]; e < kFirstEdge[n + 1]; ++e) {
                int c = kEdges[e].child;
                parents[c] = n;
                key[c] = key[n] + char16_t(kEdges[e].sign);
            }
    }
};

// Returns lead byte << 8 | trail byte, so 一 (bytes A4 40) gives 0xA440, or 0 when the character
// has no two-byte code. The way back must give the same character, which rules out a substitute
// put in by the conversion.
unsigned Big5(char16_t c) {
    std::string b = ce::ToBig5(std::u16string(1, c));
    if (b.size() != 2 || ce::FromBig5(b) != std::u16string(1, c)) return 0;
    // The casts keep bytes of 0x80 and above from being sign-extended where char is signed.
    return unsigned(static_cast<unsigned char>(b[0])) << 8 | static_cast<unsigned char>(b[1]);
}

}  // namespace

TEST(TrieTable, EdgesFormAPreorderTree) {
    // These two ends, with the non-decreasing check in the loop, put each edge in exactly one
    // node's range.
    ASSERT_EQ(kFirstEdge[0], 0);
    ASSERT_EQ(kFirstEdge[kNodeCount], kEdgeCount);
    std::vector<int> seen(kNodeCount, 0);
    for (int n = 0; n < kNodeCount; ++n) {
        ASSERT_LE(kFirstEdge[n], kFirstEdge[n + 1]);
        for (int e = kFirstEdge[n]; e < kFirstEdge[n + 1]; ++e) {
            if (e > kFirstEdge[n]) {
                // Strictly ascending also means that no node has two edges for the same sign.
                EXPECT_LT(kEdges[e - 1].sign, kEdges[e].sign) << "node " << n;
            }
            ASSERT_GT(kEdges[e].child, n);  // preorder: a child comes after its parent
            ++seen[kEdges[e].child];
        }
    }
    // The root is nobody's child and every other node has one parent with a lower number, so each
    // path upwards ends at the root.
    EXPECT_EQ(seen[0], 0);
    for (int n = 1; n < kNodeCount; ++n) EXPECT_EQ(seen[n], 1) << "node " << n;

    // Preorder with children by ascending code is exactly 0, 1, 2, ...
    std::vector<int> order, stack{0};
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        order.push_back(n);
        // Pushed from last to first so that the lowest sign is popped first: for ㄅㄚ the stack
        // takes 6, 5, 4, 3 and node 3 (ˇ) comes off next.
        for (int e = kFirstEdge[n + 1] - 1; e >= kFirstEdge[n]; --e) stack.push_back(kEdges[e].child);
    }
    for (int n = 0; n < kNodeCount; ++n) ASSERT_EQ(order[n], n);
}

TEST(TrieTable, StructuralCounts) {
    Built b;
    int depth[5] = {}, syllables = 0, tones = 0;
    std::map<char16_t, int> toneEdges;
    std::map<std::string, std::pair<int, int>> shapes;  // without tone, with tone
    // Starts after the root, whose empty key has no last sign to look at.
    for (int n = 1; n < kNodeCount; ++n) {
        const auto& k = b.key[n];
        // Fatal checks, because the length is the index into depth, whose entries 1 to 4 are used.
        ASSERT_GE(k.size(), 1u);
        ASSERT_LE(k.size(), 4u);
        ++depth[k.size()];
        std::string shape;
        for (char16_t c : k)
            if (!IsTone(c)) shape += c <= 0x3119 ? 'I' : c <= 0x3126 ? 'F' : 'M';
        // Puts the classes in the fixed order I, M, F, so that keys with the same kinds of letters
        // share one map entry whatever order their signs come in.
        std::sort(shape.begin(), shape.end(), [](char a, char c) {
            return std::string("IMF").find(a) < std::string("IMF").find(c);
        });
        // A tone mark closes a key, so its node must be a leaf.
        if (IsTone(k.back())) {
            ++tones;
            ++toneEdges[k.back()];
            ++shapes[shape].second;
            EXPECT_EQ(kFirstEdge[n], kFirstEdge[n + 1]) << "tone node " << n << " has children";
        } else {
            ++syllables;
            ++shapes[shape].first;
        }
    }
    // The totals agree with each other: the four depths add up to 1398, as do 424 syllables and
    // 974 tone nodes. Depth 2, for one, is 222 two-letter syllables (IF 166, IM 34, MF 22) and 55
    // single letters with a tone (20 + 9 + 26).
    EXPECT_EQ(depth[1], 36);
    EXPECT_EQ(depth[2], 277);
    EXPECT_EQ(depth[3], 715);
    EXPECT_EQ(depth[4], 370);
    EXPECT_EQ(syllables, 424);
    EXPECT_EQ(tones, 974);
    EXPECT_EQ(toneEdges[u'ˊ'], 263);
    EXPECT_EQ(toneEdges[u'ˇ'], 334);
    EXPECT_EQ(toneEdges[u'ˋ'], 358);
    EXPECT_EQ(toneEdges[u'˙'], 19);
    const std::map<std::string, std::pair<int, int>> want = {
        {"I", {21, 20}}, {"IF", {166, 399}}, {"IM", {34, 94}}, {"IMF", {166, 370}},
        {"M", {3, 9}},   {"MF", {22, 56}},   {"F", {12, 26}}};
    EXPECT_EQ(shapes, want);
    // The root takes every letter except ㄟ.
    EXPECT_EQ(kFirstEdge[1] - kFirstEdge[0], 36);
    // The letters 0x3105 to 0x3129 are 37 codes, so 36 edges leave out just one.
    for (int e = kFirstEdge[0]; e < kFirstEdge[1]; ++e) EXPECT_NE(kEdges[e].sign, 0x311F);
}

TEST(TrieTable, KeysAreTheKeyList) {
    Built b;
    auto keys = keylist::Load();
    // Every node but the root has one incoming edge, so the list must be as long as the edge
    // table. Fatal, since the loop below indexes keys by node number.
    ASSERT_EQ(keys.size(), size_t(kEdgeCount));
    for (int n = 1; n < kNodeCount; ++n)
        EXPECT_EQ(ce::ToUtf8(b.key[n]), ce::ToUtf8(keys[n - 1].signs)) << "node " << n;
}

TEST(TrieTable, EveryStringKeepsTheDataRules) {
    Built b;
    auto keys = keylist::Load();
    ASSERT_EQ(keys.size(), size_t(kEdgeCount));
    EXPECT_EQ(std::u16string(kWords[0]), u"");
    // The root is counted here, as the loop starts at node 1.
    int empty = 1, letters = 0, filled = 0;
    for (int n = 1; n < kNodeCount; ++n) {
        std::u16string w = kWords[n];
        const auto& k = b.key[n];
        // Reset for each string; 0 is below every valid code, so the first character passes the
        // order check.
        unsigned last = 0;
        for (char16_t c : w) {
            unsigned code = Big5(c);
            ASSERT_NE(code, 0u) << "node " << n << " holds a character outside code page 950";
            ASSERT_GT(code, last) << "node " << n << " is out of Big5 order or repeats";
            last = code;
        }
        // Three cases: a tone node must have characters, a syllable without the list's "1" has
        // none of its own, and a syllable with it must have some.
        if (IsTone(k.back())) {
            EXPECT_FALSE(w.empty()) << "tone node " << n << " " << ce::ToUtf8(k);
        } else if (!keys[n - 1].firstTone) {
            // No first-tone characters: the letter itself at depth 1, else empty.
            EXPECT_EQ(ce::ToUtf8(w), k.size() == 1 ? ce::ToUtf8(k) : "") << "node " << n;
        } else {
            EXPECT_FALSE(w.empty()) << "first-tone syllable " << n;
        }
        if (w.empty()) ++empty;
        else if (w.size() == 1 && w[0] >= 0x3105 && w[0] <= 0x3129) ++letters;
        else ++filled;
    }
    // The three counts add up to 1399, all nodes with the root. Of the 424 syllables 80 are empty
    // and 16 hold their own letter; the other 328 and the 974 tone nodes make up 1302.
    EXPECT_EQ(empty, 81);  // the root and 80 syllables
    EXPECT_EQ(letters, 16);
    EXPECT_EQ(filled, 1302);
    std::u16string letterSet;
    // Collected in node order, which is ascending letter order, so the result can be compared as
    // one string.
    for (int n = 1; n < kNodeCount; ++n)
        if (b.key[n].size() == 1 && std::u16string(kWords[n]) == b.key[n]) letterSet += b.key[n];
    EXPECT_EQ(ce::ToUtf8(letterSet), "ㄅㄆㄇㄈㄉㄊㄋㄌㄍㄎㄏㄐㄑㄒㄖㄝ");
}

TEST(TrieTable, TellingRows) {
    Built b;
    // A null words checks the key alone, while "" demands an empty string. The node numbers are
    // preorder positions, so a key added to or taken from the list shifts every row after it.
    const struct {
        int node;
        const char* key;
        const char* words;
    } rows[] = {
        {0, "", ""},
        {1, "ㄅ", "ㄅ"},
        {2, "ㄅㄚ", "八巴叭扒吧芭疤捌笆仈朳粑豝"},
        {3, "ㄅㄚˇ", "把靶鈀"},
        {4, "ㄅㄚˊ", "拔跋鈸犮胈茇菝詙軷魃鼥"},
        {5, "ㄅㄚˋ", "伯爸耙罷霸壩灞弝猈"},
        {6, "ㄅㄚ˙", "吧杷琶罷"},
        {7, "ㄅㄛ", nullptr},
        {131, "ㄇㄜ", ""},
        {132, "ㄇㄜ˙", "麼"},
        {221, "ㄈㄧ", ""},
        {222, "ㄈㄧㄠ", ""},
        {223, "ㄈㄧㄠˋ", "覅"},
        {884, "ㄓ", "之支氏卮只汁吱枝泜知肢芝祇胝祗脂隻梔蜘織汥枳秖胑秪衼椥跖搘榰鳷鴟"},
        {941, "ㄓㄨㄤ", "妝莊裝樁庄梉粧"},
        {942, "ㄓㄨㄤˇ", "奘"},
        {943, "ㄓㄨㄤˋ", "壯狀撞焋戇"},
        {1078, "ㄖ", "ㄖ"},
        {1079, "ㄖˋ", "日衵鈤馹"},
        {1271, "ㄚ", "阿啊"},
        {1280, "ㄝ", "ㄝ"},
        {1281, "ㄝˋ", "誒"},
        {1305, "ㄦ", "兒"},
        {1307, "ㄦˊ", "而兒侕洏耏陑栭胹荋唲聏輀鮞鴯檽"},
        {1398, "ㄩㄥˋ", "用佣醟"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ce::ToUtf8(b.key[r.node]), r.key) << "node " << r.node;
        if (r.words) {
            EXPECT_EQ(ce::ToUtf8(kWords[r.node]), r.words) << "node " << r.node;
        }
    }
    // ㄈㄧ is only a way to ㄈㄧㄠ.
    EXPECT_EQ(kFirstEdge[222] - kFirstEdge[221], 1);
}

TEST(TrieTable, NextNodeRefusesWhatTheTrieLacks) {
    // The first three calls walk from the root through ㄅ and ㄚ to ˇ, each starting at the node the
    // one before returned.
    EXPECT_EQ(NextNode(0, 0x3105), 1);
    EXPECT_EQ(NextNode(1, 0x311A), 2);
    EXPECT_EQ(NextNode(2, 0x02C7), 3);
    EXPECT_EQ(NextNode(0, 0x311F), -1);  // ㄟ first
    EXPECT_EQ(NextNode(3, 0x3105), -1);  // after a tone mark
    // The first tone has no edge of its own: its characters are in the syllable's node.
    EXPECT_EQ(NextNode(0, 0x02C9), -1);  // ˉ
    // A refused step gives -1, and -1 as the starting node is refused again, as is the number one
    // past the last node.
    EXPECT_EQ(NextNode(-1, 0x3105), -1);
    EXPECT_EQ(NextNode(kNodeCount, 0x3105), -1);
}
