// Context rules: the left and right scans over the word lattice, the match of
// pattern elements against candidates, and the actions of a matched rule.
#include <algorithm>
#include <cstring>

#include "RuleBlock.h"
#include "SentenceAnalysis.h"
#include "SpeechTables.h"
#include "base/ce_text.h"

namespace talk {
namespace {

constexpr size_t kMaxActions = 32;
constexpr size_t kMaxBindings = 16;

int ContextWindow(int d) { return std::min(15, d + (d + 1) / 2); }

int Col(int t) { return t < 0x7F ? t : t - 34; }
// Cell of a character counted from A140, as the rule elements name it.
int RuleCell(uint8_t lead, uint8_t trail) { return (lead - 0xA1) * 157 + Col(trail) - Col(0x40); }

}  // namespace

bool CSentenceAnalysis::Silent(int pos) const {
    if (pos < 0 || pos >= int(m_chars.size())) return false;
    const CharRec& c = m_chars[size_t(pos)];
    return c.kind == 3 || c.kind == 5;
}

bool CSentenceAnalysis::IsCutMark(int pos) const {
    if (!ValidChar(pos)) return false;
    static const std::vector<std::string> marks = [] {
        std::vector<std::string> v;
        for (const char* u : {"，", "。", "；", "：", "？", "！"}) v.push_back(ce::ToBig5(ce::FromUtf8(u)));
        return v;
    }();
    const CharRec& c = m_chars[size_t(pos)];
    for (const auto& m : marks)
        if (uint8_t(m[0]) == c.b0 && uint8_t(m[1]) == c.b1) return true;
    return false;
}

bool CSentenceAnalysis::SameCharacters(int p, int q, int n) const {
    for (int k = 0; k < n; ++k) {
        int a = p + k, b = q + k;
        if (a < 0 || b < 0 || a >= int(m_chars.size()) || b >= int(m_chars.size())) return false;
        if (m_chars[size_t(a)].b0 != m_chars[size_t(b)].b0 || m_chars[size_t(a)].b1 != m_chars[size_t(b)].b1)
            return false;
    }
    return true;
}

int CSentenceAnalysis::MatchElement(const uint8_t* e, const Candidate& c, const Reading* rd, int pos, int flags,
                                    RuleBinding* binding) {
    auto add = [&](int kind, int index, int weight) {
        if (m_actions.size() >= kMaxActions) return 0;
        m_actions.push_back({kind, index, weight});
        return 1;
    };
    bool right = flags & 4;
    bool anyUsable = c.nReadings == 0;
    for (int k = 0; k < c.nReadings; ++k) anyUsable = anyUsable || rd[k].usable;
    auto charCell = [&](int p) {
        if (!ValidChar(p)) return -1;
        return RuleCell(m_chars[size_t(p)].b0, m_chars[size_t(p)].b1);
    };
    switch (e[0] & 3) {
        case 0:
        case 1: {
            int n = (e[0] & 3) == 0 ? 1 : (e[2] & 3) + 2;
            if (!c.live || c.length < n || !anyUsable) return 0;
            int first = right ? pos : pos + c.length - n;
            for (int k = 0; k < n; ++k) {
                int cell = int(tables::GetU16(e + 2 * k) >> 2);
                if (charCell(first + k) != cell) return 0;
            }
            return add(0, 0, 10);
        }
        case 2: {
            int w = (e[0] >> 2) & 7, cond = (e[0] >> 5) & 7, k = e[1];
            if (c.length > 0 && ((cond == 1 && c.length != 1) || (cond == 2 && c.length < 2))) return 0;
            bool measureCase = m_tab.IsUnder(k, m_tab.ClassHeader(tables::kHdrMeasure)) && (flags & 2);
            if (!c.live && !measureCase) return 0;
            int made = 0;
            for (int r = 0; r < c.nReadings; ++r)
                if (m_tab.IsUnder(rd[r].semClass, k) && (rd[r].usable || measureCase)) made += add(2, r, w);
            return made;
        }
        default: {
            int l = e[0] >> 5;
            if (l == 0) return (flags & 1) ? add(4, 0, 0) : 0;
            if ((flags & 1) || !c.live || c.length != l) return 0;
            int k = e[1];
            int cls = 0;
            if (k) {
                bool found = false;
                for (int r = 0; r < c.nReadings; ++r)
                    if (rd[r].usable && m_tab.IsUnder(rd[r].semClass, k)) found = true, cls = rd[r].semClass;
                if (!found) return 0;
            }
            int code = (e[0] >> 2) & 7;
            if (binding) {
                std::memset(binding->text, 0, sizeof binding->text);
                std::memcpy(binding->text, e + 2, size_t(std::min(l, 4)));
                binding->len = int(strnlen(reinterpret_cast<const char*>(binding->text), 4));
                binding->cls = k ? cls : 0;
                binding->weight = code == 7 ? 10 : code;
            }
            return add(1, 0, code == 7 ? 10 : code);
        }
    }
}

int CSentenceAnalysis::AddBinding(const RuleBinding& b) {
    for (const RuleBinding& e : m_bindings) {
        int p = b.pos, n = b.len, q = e.pos, m = e.len;
        if (q < p + n && p < q + m) return -1;
        std::string t(reinterpret_cast<const char*>(b.text), size_t(n)), u(reinterpret_cast<const char*>(e.text), size_t(m));
        if (m < n) {
            size_t k = t.find(u);
            if (k != std::string::npos && !SameCharacters(p + int(k), q, m)) return -1;
        } else {
            size_t k = u.find(t);
            if (k != std::string::npos && !SameCharacters(p, q + int(k), n)) return -1;
        }
    }
    if (m_bindings.size() >= kMaxBindings) return -1;
    m_bindings.push_back(b);
    return int(m_bindings.size()) - 1;
}

int CSentenceAnalysis::MatchGroupAtCandidate(const EvalGroup& g, int pos, int cand, const Candidate& c,
                                             const Reading* rd, int flags) {
    const uint8_t* e = g.elements;
    size_t avail = kRuleBufferSize;
    for (int k = 0; k < g.excluded; ++k) {
        size_t before = m_actions.size();
        RuleBinding scratch{};
        int n = MatchElement(e, c, rd, pos, flags, &scratch);
        m_actions.resize(before);
        if (n > 0) return -1;
        e += RuleElementSize(e, avail);
    }
    for (int k = 0; k < g.wanted; ++k) {
        size_t before = m_actions.size();
        RuleBinding b{};
        int n = MatchElement(e, c, rd, pos, flags, &b);
        e += RuleElementSize(e, avail);
        if (n <= 0) continue;
        for (size_t a = before; a < m_actions.size();) {
            RuleAction& act = m_actions[a];
            if (act.kind == 0) {
                act.index = cand;
            } else if (act.kind == 1) {
                b.pos = pos;
                b.cand = cand;
                b.weight &= 0x7F;
                b.keep = false;
                int id = cand >= 0 ? AddBinding(b) : -1;
                if (id < 0) {
                    m_actions.erase(m_actions.begin() + long(a));
                    continue;
                }
                act.index = id;
            } else if (act.kind == 2) {
                if (c.length == 0) act.kind = 5;
                else act.index += c.firstReading;
            }
            ++a;
        }
        int made = int(m_actions.size() - before);
        if (made > 0) return made;
    }
    return 0;
}

int CSentenceAnalysis::MatchGroupAtPosition(const EvalGroup& g, int pos, unsigned mask, int* len) {
    int total = 0, matched = -1;
    const bool right = m_side != 0;
    if (ValidChar(pos)) {
        int flags = m_side | (IsCutMark(pos) ? 1 : 0) | (m_chars[size_t(pos)].sylCount == 1 ? 2 : 0);
        for (int k = m_chars[size_t(pos)].head; k >= 0; k = m_cands[size_t(k)].next) {
            const Candidate& c = m_cands[size_t(k)];
            if (!((mask >> c.length) & 1) || c.kind == 2) continue;
            size_t before = m_actions.size();
            int r = MatchGroupAtCandidate(g, pos, k, c, c.nReadings ? &m_readings[size_t(c.firstReading)] : nullptr,
                                          flags);
            if (r < 0) return r;
            if (r > 0) {
                if (right && matched >= 0 && c.length != matched) {
                    m_actions.resize(before);
                } else {
                    total += r;
                    if (matched < 0) matched = c.length;
                }
            }
        }
    } else if (mask & 2) {
        Candidate sub;
        sub.length = 0;
        Reading r;
        int head = pos >= 0 && pos < int(m_chars.size()) ? m_chars[size_t(pos)].head : 255;
        if (head != 255 && head >= 0) {
            r.semClass = uint8_t(head);
            sub.nReadings = 1;
        }
        int res = MatchGroupAtCandidate(g, pos, -1, sub, sub.nReadings ? &r : nullptr, m_side);
        if (res < 0) return res;
        if (res > 0) total += res, matched = 1;
    }
    if (total == 0 && (mask & 1)) {
        int q = right ? pos : pos - 1;
        int res;
        if (q >= 0 && ValidChar(q) && m_chars[size_t(q)].head >= 0) {
            int k = m_chars[size_t(q)].head;
            const Candidate& c = m_cands[size_t(k)];
            res = MatchGroupAtCandidate(g, q, k, c, c.nReadings ? &m_readings[size_t(c.firstReading)] : nullptr,
                                        1 | m_side);
        } else {
            Candidate sub;
            sub.length = 0;
            res = MatchGroupAtCandidate(g, q, -1, sub, nullptr, 1 | m_side);
        }
        if (res < 0) return res;
        if (res > 0) total += res, matched = 0;
    }
    *len = matched < 0 ? 0 : matched;
    return total;
}

int CSentenceAnalysis::ScanLeft(int gi, int a, int c, int d) {
    const EvalGroup& g = m_left[size_t(gi)];
    const bool last = gi + 1 == int(m_left.size());
    auto rightSide = [&]() {
        if (m_right.empty()) return 0;
        m_side = 4;
        int r = ScanRight(0, m_te, 0, 0);
        m_side = 0;
        return r;
    };
    int w = ContextWindow(g.distance + d);
    int i = a - w;
    int lo = std::max(m_lb, i - 4);
    int s = (g.notAdjacent || c) ? a - 1 : a;
    for (int j = s; j >= lo && j >= m_lb; --j) {
        if (Silent(j)) {
            --i;
            lo = std::max(m_lb, lo - 1);
            continue;
        }
        // Lengths that end before s and leave at most w characters to the
        // target; at the left bound also length 0, the edge of the range.
        int o = j < i ? i - j : 1;
        unsigned mask = j == m_lb ? 1u : 0u;
        for (int n = std::max(1, o); n <= s - j && n <= 7; ++n) mask |= 1u << n;
        if (!mask) continue;
        size_t mark = m_actions.size(), marks = m_bindings.size();
        int len = 0;
        int r = MatchGroupAtPosition(g, j, mask, &len);
        if (r == 0) continue;
        bool blocked = r < 0;
        if (last) {
            int out = rightSide();
            return (blocked && out == 0) ? -2 : out;
        }
        int next = ScanLeft(gi + 1, j, 0, 0);
        if (next == -2 || next == -3) return next;
        if (next == 0) return blocked ? -2 : 0;
        m_actions.resize(mark);
        m_bindings.resize(marks);
    }
    if (!g.optional && g.wanted > 0) return -1;
    if (!last) return ScanLeft(gi + 1, a, g.optional ? 0 : int(g.notAdjacent), g.optional ? 0 : g.distance);
    return rightSide();
}

int CSentenceAnalysis::ScanRight(int gi, int a, int c, int d) {
    const EvalGroup& g = m_right[size_t(gi)];
    const bool last = gi + 1 == int(m_right.size());
    int w = ContextWindow(g.distance + d);
    int i = std::min(m_rb, a + w);
    int s = (g.notAdjacent || c) ? a + 1 : a;
    int blockings = 0;
    for (int j = s; j <= i; ++j) {
        if (Silent(j)) {
            i = std::min(m_rb, i + 1);
            continue;
        }
        unsigned tried = 0;
        while (true) {
            unsigned mask = 0;
            if (j >= m_rb) mask = 1;
            else
                for (int n = 1; n <= m_rb - j && n <= 7; ++n) mask |= 1u << n;
            mask &= ~tried;
            if (!mask) break;
            size_t mark = m_actions.size(), marks = m_bindings.size();
            int len = 0;
            int r = MatchGroupAtPosition(g, j, mask, &len);
            if (r == 0) break;
            if (r < 0) ++blockings;
            if (last) return blockings ? -2 : 0;
            int next = ScanRight(gi + 1, j + len, 0, 0);
            if (next == 0) return blockings ? -2 : 0;
            if (next == -2) return next;
            tried |= 1u << len;
            m_actions.resize(mark);
            m_bindings.resize(marks);
        }
    }
    if (!g.optional && g.wanted > 0) return -3;
    if (!last) return ScanRight(gi + 1, a, g.optional ? 0 : int(g.notAdjacent), g.optional ? 0 : g.distance);
    return 0;
}

CSentenceAnalysis::Candidate* CSentenceAnalysis::FindOrAddCandidate(const uint16_t* codes, int length,
                                                                    const RuleBinding& b) {
    if (b.cand < 0 || b.cand >= int(m_cands.size())) return nullptr;
    auto addWeight = [&](Candidate& c) {
        if (b.cls) {
            for (int r = 0; r < c.nReadings; ++r) {
                Reading& rd = m_readings[size_t(c.firstReading + r)];
                if (m_tab.IsUnder(rd.semClass, b.cls)) {
                    rd.score = (rd.score + b.weight) & 0xFF;
                    return;
                }
            }
        }
        c.score = (c.score + b.weight) & 0xFF;
    };
    for (int k = b.cand; k >= 0; k = m_cands[size_t(k)].next) {
        Candidate& c = m_cands[size_t(k)];
        if (!c.live || c.length != length) continue;
        if (codes && std::memcmp(c.codes, codes, sizeof(uint16_t) * size_t(length)) != 0) continue;
        addWeight(c);
        return &c;
    }
    if (b.keep) return nullptr;
    int slot = m_cands.size() < m_cands.capacity() ? m_area.AllocCandidate(0) : -1;
    if (slot < 0) return nullptr;
    m_area.MarkInUse(slot);
    Candidate n;
    if (codes) std::memcpy(n.codes, codes, sizeof(uint16_t) * size_t(std::min(length, 4)));
    n.length = length;
    n.weightB = length == 1 ? 6 : 8;
    n.weightA = length == 1 ? 0 : 8;
    n.kind = 3;
    n.live = true;
    n.score = b.weight;
    n.next = m_cands[size_t(b.cand)].next;
    m_cands.push_back(n);
    m_cands[size_t(b.cand)].next = int(m_cands.size()) - 1;
    return &m_cands.back();
}

int CSentenceAnalysis::ApplyRuleActions() {
    int result = 0;
    for (const RuleAction& a : m_actions) {
        if (a.weight == 0) continue;
        if (a.kind == 0 && a.index >= 0 && a.index < int(m_cands.size())) {
            Candidate& c = m_cands[size_t(a.index)];
            c.score = (c.score + a.weight) & 0xFF;
            result = a.weight;
        } else if (a.kind == 1 && a.index >= 0 && a.index < int(m_bindings.size())) {
            if (m_bindings[size_t(a.index)].weight == 10) result = a.weight;
        } else if (a.kind == 2 && a.index >= 0 && a.index < int(m_readings.size())) {
            Reading& r = m_readings[size_t(a.index)];
            r.score = (r.score + a.weight) & 0xFF;
        }
    }
    std::stable_sort(m_bindings.begin(), m_bindings.end(), [](const RuleBinding& x, const RuleBinding& y) {
        if (x.len != y.len) return x.len < y.len;
        if (x.cls != y.cls) return x.cls < y.cls;
        return x.keep < y.keep;
    });
    std::vector<bool> removed(m_bindings.size(), false);
    for (int i = int(m_bindings.size()) - 1; i >= 0; --i) {
        if (removed[size_t(i)]) continue;
        const RuleBinding b = m_bindings[size_t(i)];
        Candidate* found = FindOrAddCandidate(nullptr, b.len, b);
        if (!found) continue;
        uint16_t codes[4];
        std::memcpy(codes, found->codes, sizeof codes);
        std::string t(reinterpret_cast<const char*>(b.text), size_t(b.len));
        for (int j = i - 1; j >= 0; --j) {
            if (removed[size_t(j)]) continue;
            const RuleBinding& e = m_bindings[size_t(j)];
            size_t k = t.find(std::string(reinterpret_cast<const char*>(e.text), size_t(e.len)));
            if (k == std::string::npos || k + size_t(e.len) > 4) continue;
            FindOrAddCandidate(codes + k, e.len, e);
            removed[size_t(j)] = true;
        }
    }
    return result;
}

int CSentenceAnalysis::EvaluateRule(const uint8_t* r, size_t avail, int left, int ts, int te, int right,
                                    size_t* size) {
    *size = RuleSize(r, avail);
    if (!*size) return 0;
    int base = (r[0] >> 1) & 7, n = r[0] >> 4, l = r[1] & 15, rc = r[1] >> 4;
    // The context set is filled by no part of the engine: a rule that names
    // context nodes never applies.
    if (n > 0) return 0;
    m_lb = left, m_rb = right, m_te = te, m_side = 0;
    m_actions.clear();
    m_bindings.clear();
    m_left.clear();
    m_right.clear();
    const uint8_t* g = r + 2 + n;
    size_t rest = *size - 2 - size_t(n);
    for (int k = 0; k < l + rc; ++k) {
        size_t gs = RuleGroupSize(g, rest);
        if (!gs || (g[0] & 1)) return 0;  // expanded groups only here
        uint16_t word = uint16_t(g[0] | (g[1] << 8));
        EvalGroup eg{g, bool(word & 2), bool(word & 4), (word >> 3) & 15, word >> 7, g[2], g + 3};
        (k < l ? m_left : m_right).push_back(eg);
        g += gs;
        rest -= gs;
    }
    int out;
    if (l > 0) {
        out = ScanLeft(0, ts, 0, 0);
    } else if (rc > 0) {
        m_side = 4;
        out = ScanRight(0, te, 0, 0);
        m_side = 0;
    } else {
        out = 0;
    }
    if (out == -1 || out == -3) return 0;
    if (out == -2) return 0x8000;
    int score = (base + ApplyRuleActions()) % 8192;
    if (score != 0 && l > 0) score |= 0x4000;
    return score;
}

uint32_t CSentenceAnalysis::EvaluateRuleSet(const uint8_t* set, int left, int ts, int te, int right) {
    uint32_t result = 0, sum = 0;
    int count = set[0] >> 4;
    const uint8_t* r = set + 1;
    size_t avail = kRuleBufferSize - 1;
    for (int k = 0; k < count; ++k) {
        size_t size = 0;
        int v = EvaluateRule(r, avail, left, ts, te, right, &size);
        if (v & 0x8000) {
            result |= 0x8000;
            break;
        }
        sum = (sum + uint32_t(v & 0x1FFF)) % 8192;
        result |= uint32_t(v & 0x4000);
        if (!size) break;
        r += size;
        avail -= size;
    }
    return result | sum;
}

void CSentenceAnalysis::ScoreReadings(int s, int l, const int16_t mask[5]) {
    uint8_t buf[kRuleBufferSize];
    for (int i = std::max(0, m_segStart - 1); i <= m_segEnd; ++i) {
        if (!ValidChar(i)) continue;
        for (int k = m_chars[size_t(i)].head; k >= 0; k = m_cands[size_t(k)].next) {
            if (!m_cands[size_t(k)].live) continue;
            int n = m_cands[size_t(k)].length;
            if (n < s || n > l) continue;
            for (int r = 0; r < m_cands[size_t(k)].nReadings; ++r) {
                Reading& rd = m_readings[size_t(m_cands[size_t(k)].firstReading + r)];
                if (!rd.usable || rd.ruleSize == 0 || !((mask[n] >> rd.RuleKind()) & 1)) continue;
                int selector = n >= 2 ? 3 : (rd.selector ? 1 : 2);
                const uint8_t* block = m_tab.ExtraAt(rd.ruleOffset, rd.ruleSize);
                if (!block || !ExpandRuleBlock(buf, block, rd.ruleSize, selector)) {
                    if (rd.needsRule) rd.usable = false;
                    continue;
                }
                uint32_t v = EvaluateRuleSet(buf, m_segStart, i, i + n, m_segEnd);
                if (v & 0x8000) {
                    rd.score = 0;
                    v &= ~0x1FFFu;
                }
                if (!rd.needsRule || (v & 0x1FFF)) {
                    rd.score = int((uint32_t(rd.score) + v) & 0xFF);
                    rd.leftConfirmed = rd.leftConfirmed || (v & 0x4000);
                } else {
                    rd.usable = false;
                }
            }
        }
    }
}

int CSentenceAnalysis::PrepareLattice(const std::string& text) {
    m_chars.clear();
    m_syl.clear();
    m_cands.clear();
    m_readings.clear();
    m_area.Reset();
    int r = BuildCharRecords(text, nullptr);
    for (auto& c : m_cands) c.live = true, c.score = 0;
    for (auto& rd : m_readings) rd.usable = true, rd.leftConfirmed = false, rd.score = 0;
    m_segStart = 0;
    m_segEnd = int(m_chars.size()) - 1;
    return r;
}

int CSentenceAnalysis::AddCandidateForTest(int pos, const uint16_t* codes, int length, int nReadings,
                                           uint8_t semClass) {
    LexiconMatch m;
    std::memcpy(m.codes, codes, sizeof m.codes);
    m.length = length;
    int idx = AddCandidate(pos, m);
    if (idx < 0) return idx;
    Candidate& c = m_cands[size_t(idx)];
    c.firstReading = int(m_readings.size());
    c.nReadings = nReadings;
    for (int k = 0; k < nReadings; ++k) {
        Reading r;
        r.semClass = semClass;
        m_readings.push_back(r);
    }
    return idx;
}

CSentenceAnalysis::Candidate* CSentenceAnalysis::CandidateAt(int pos, int length) {
    if (pos < 0 || pos >= int(m_chars.size())) return nullptr;
    for (int k = m_chars[size_t(pos)].head; k >= 0; k = m_cands[size_t(k)].next)
        if (m_cands[size_t(k)].length == length) return &m_cands[size_t(k)];
    return nullptr;
}

}  // namespace talk
