/*
 * Loads the road network into flat arrays, then tests it in two ways. The first pass of
 * CheckNetwork copies links, ends and connection entries out of the reader; the second compares
 * entries with the ends they point to, which may lie in cells read later, so loading has to finish
 * first. After that the links become travel states, and LargestStronglyConnected runs over them
 * twice, without and with the turn flags. Faults are counted and the checks carry on, so one
 * report covers the whole set.
 */
#include "NetCheck.h"

#include <cstdio>

#include "MapData.h"
#include "NaviData.h"

namespace mapcheck {

namespace {

struct Entry {
    int cell;  // -1: the step leaves the grid
    int link;
    uint8_t a, b;  // flag A (the other link's end at the shared node), flag B (turn allowed)
};

// One side of a link. Its entries are the count items of Net::entries from first on, with the link
// itself expected as entry 0.
struct End {
    uint32_t first;  // first entry in the entry list
    uint8_t count;
    int step;
    POINT pos;
};

// Links are numbered through all cells in reading order, and the two ends of global link g sit at
// ends[2g] and ends[2g + 1]. With base 10, link 3 of a cell is global 13 and its end 1 is
// ends[27].
struct Net {
    std::vector<int> base;   // first global link of each cell
    std::vector<int> count;  // links of each cell
    std::vector<int> oneWay;
    std::vector<End> ends;   // two per global link
    std::vector<Entry> entries;
    int Global(int cell, int link) const { return base[size_t(cell)] + link; }
    // Has to hold before an entry goes through Global, which checks no range itself.
    bool Exists(const Entry& e) const {
        return e.cell >= 0 && e.link >= 0 && e.link < count[size_t(e.cell)];
    }
};

// Works on column and row rather than adding delta to the cell, so a step off the side of the grid
// is noticed. With 28 columns, cell 27 plus 1 would be cell 28, the start of the next row; here
// column 28 gives -1.
int CellAfter(const CNaviData& nd, int cell, int delta) {
    const int cols = nd.GetColumnCount(), rows = nd.GetRowCount();
    int col = cell % cols, row = cell / cols;
    if (delta == 1) ++col;
    else if (delta == -1) --col;
    else if (delta == cols) ++row;
    else if (delta == -cols) --row;
    if (col < 0 || row < 0 || col >= cols || row >= rows) return -1;
    return col + row * cols;
}

// A car may enter a link at end x (and leave it by the other end).
bool Enterable(int oneWay, int x) { return oneWay == 1 ? x == 0 : oneWay == 2 ? x == 1 : true; }

// Largest strongly connected part of the travel states (iterative Tarjan).
// next(state, out) fills the states one can drive on to.
template <class Next>
long LargestStronglyConnected(size_t states, const std::vector<uint8_t>& live, Next next,
                              std::vector<uint8_t>* member) {
    // index is the order in which states are first visited, and low the smallest such number found
    // reachable within the part still open. For 0 -> 1, 1 -> 0 and 1 -> 2, state 2 closes alone
    // with size 1; state 1 gets low 0 from the edge back, so it stays on the stack until state 0
    // closes both with size 2.
    const int kNone = -1;
    std::vector<int> index(states, kNone), low(states, 0);
    std::vector<uint8_t> onStack(states, 0);
    std::vector<int> stack;
    // Stands in for a recursive call: the state, its successors and the next one to look at. A
    // path can be as long as the network, too deep for real recursion.
    struct Frame {
        int v;
        size_t edge;
        std::vector<int> out;
    };
    std::vector<Frame> call;
    int counter = 0;
    long best = 0;
    int bestRoot = -1;
    std::vector<int> compOf(member ? states : 0, -1);
    for (size_t s = 0; s < states; ++s) {
        if (!live[s] || index[s] != kNone) continue;
        call.push_back(Frame{int(s), 0, {}});
        next(int(s), call.back().out);
        index[s] = low[s] = counter++;
        stack.push_back(int(s));
        onStack[s] = 1;
        while (!call.empty()) {
            Frame& f = call.back();
            if (f.edge < f.out.size()) {
                int w = f.out[f.edge++];
                if (index[size_t(w)] == kNone) {
                    index[size_t(w)] = low[size_t(w)] = counter++;
                    stack.push_back(w);
                    onStack[size_t(w)] = 1;
                    Frame g{w, 0, {}};
                    next(w, g.out);
                    // Growing the vector may move the frames, so f must not be used after this;
                    // the next round fetches it again.
                    call.push_back(std::move(g));
                } else if (onStack[size_t(w)] && index[size_t(w)] < low[size_t(f.v)]) {
                    // A visited state no longer on the stack belongs to a finished part, and must
                    // not lower this one.
                    low[size_t(f.v)] = index[size_t(w)];
                }
                continue;
            }
            int v = f.v;
            // No way leads from v to an earlier open state, so v and the states above it on the
            // stack form one complete part.
            if (low[size_t(v)] == index[size_t(v)]) {
                long size = 0;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[size_t(w)] = 0;
                    if (member) compOf[size_t(w)] = v;
                    ++size;
                } while (w != v);
                // On a tie the part found first stays.
                if (size > best) {
                    best = size;
                    bestRoot = v;
                }
            }
            // The frame goes first, so that call.back() is then the parent, which takes over the
            // low value. v was copied because f dies here.
            call.pop_back();
            if (!call.empty()) {
                int u = call.back().v;
                if (low[size_t(v)] < low[size_t(u)]) low[size_t(u)] = low[size_t(v)];
            }
        }
    }
    if (member) {
        member->assign(states, 0);
        // Dead states keep compOf -1. The test of bestRoot stops them from matching when no state
        // is live and bestRoot is -1 too.
        for (size_t s = 0; s < states; ++s) (*member)[s] = compOf[s] == bestRoot && bestRoot >= 0;
    }
    return best;
}

}  // namespace

void CheckNetwork(CMapData& map, NetCheckReport& r, size_t maxSamples) {
    r = NetCheckReport{};
    CNaviData& nd = map.GetNaviData();
    const int cells = nd.GetCellCount();
    Net net;
    net.base.assign(size_t(cells), 0);
    net.count.assign(size_t(cells), 0);
    // Limits the texts only; the counters go on past maxSamples.
    auto sample = [&](const char* what, int c, int l, int e, int k, const Entry* to) {
        if (r.samples.size() >= maxSamples) return;
        char buf[200];
        if (to)
            std::snprintf(buf, sizeof buf, "%s: cell %d link %d end %d entry %d -> cell %d link %d end %d", what, c, l,
                          e, k, to->cell, to->link, to->a);
        else
            std::snprintf(buf, sizeof buf, "%s: cell %d link %d end %d entry %d", what, c, l, e, k);
        r.samples.push_back(buf);
    };

    // Everything the checks need, read cell by cell through the reader.
    for (int c = 0; c < cells; ++c) {
        const int n = nd.GetLinkCount(c);
        net.base[size_t(c)] = int(net.oneWay.size());
        net.count[size_t(c)] = n;
        if (n <= 0) continue;
        ++r.cells;
        const int nodes = nd.GetNodeCount(c);
        for (int l = 0; l < n; ++l) {
            net.oneWay.push_back(nd.GetOneWay(c, l));
            for (int e = 0; e < 2; ++e) {
                if (nd.GetLinkNode(c, l, e) >= nodes) {
                    ++r.badNodeIndex;
                    sample("node past the cell's node count", c, l, e, 0, nullptr);
                }
                End end{};
                // Taken before this end's entries are appended, so that it points at the first of
                // them.
                end.first = uint32_t(net.entries.size());
                end.count = uint8_t(nd.GetConnectionCount(c, l, e));
                end.step = nd.GetEndCellDelta(c, l, e);
                end.pos = nd.GetNodePosition(c, l, e);
                const uint32_t flags = nd.GetConnectionFlags(c, l, e);
                const int across = end.step != 0 ? CellAfter(nd, c, end.step) : c;
                for (int k = 0; k < end.count; ++k) {
                    Entry en{};
                    // On a side with a cell step, entry 1 is the link across the border; other
                    // entries stay in this cell.
                    en.cell = (k == 1 && end.step != 0) ? across : c;
                    en.link = nd.GetConnectedLink(c, l, e, k);
                    // The flags are pairs of bits from the top down: entry 0 has bits 31 (A) and
                    // 30 (B), entry 3 has bits 25 and 24.
                    en.a = (flags & (0x80000000u >> (2 * k))) ? 1 : 0;
                    en.b = (flags & (0x40000000u >> (2 * k))) ? 1 : 0;
                    net.entries.push_back(en);
                }
                net.ends.push_back(end);
            }
        }
    }
    r.links = long(net.oneWay.size());

    // Per entry: does it exist, meet its link at the node, and is it listed back.
    for (int c = 0; c < cells; ++c)
        for (int l = 0; l < net.count[size_t(c)]; ++l)
            for (int e = 0; e < 2; ++e) {
                const End& end = net.ends[size_t(net.Global(c, l)) * 2 + size_t(e)];
                // At a border the link meets just its continuation in the next cell, so the list
                // is itself plus one.
                if (end.step != 0 && end.count != 2) {
                    ++r.badBorderSide;
                    sample("cell step without exactly two entries", c, l, e, 0, nullptr);
                }
                for (int k = 0; k < end.count; ++k) {
                    const Entry& en = net.entries[end.first + size_t(k)];
                    if (k == 0) {
                        if (en.cell != c || en.link != l || en.a != e) {
                            ++r.badSelfEntry;
                            sample("entry 0 is not the link itself", c, l, e, k, &en);
                        }
                        continue;
                    }
                    ++r.connections;
                    // The test for -1 comes first, as the cell is used as an index right after.
                    if (en.cell < 0 || net.count[size_t(en.cell)] == 0) {
                        ++r.missingCell;
                        sample("connection into a missing cell", c, l, e, k, &en);
                        continue;
                    }
                    if (!net.Exists(en)) {
                        ++r.pastCount;
                        sample("connection past the cell's link count", c, l, e, k, &en);
                        continue;
                    }
                    const End& other = net.ends[size_t(net.Global(en.cell, en.link)) * 2 + en.a];
                    // No continue here: the entry is also tested for being listed back, so it can
                    // count under both faults.
                    if (other.pos.x != end.pos.x || other.pos.y != end.pos.y) {
                        ++r.nodeMismatch;
                        sample("connected link does not meet the node", c, l, e, k, &en);
                    }
                    bool back = false;
                    for (int j = 1; j < other.count && !back; ++j) {
                        const Entry& b = net.entries[other.first + size_t(j)];
                        // The other link has to name this cell, this link and this very end;
                        // naming the link's far end does not count.
                        back = b.cell == c && b.link == l && b.a == e;
                    }
                    if (!back) {
                        ++r.oneSided;
                        sample("connection not listed back", c, l, e, k, &en);
                    }
                }
            }

    // Travel states: (link, end it is entered by); a one-way link has one.
    const size_t states = size_t(r.links) * 2;
    // Dead states are neither started from nor driven on to, which is how one-way rules enter the
    // search.
    std::vector<uint8_t> live(states, 0);
    for (size_t g = 0; g < size_t(r.links); ++g)
        for (int x = 0; x < 2; ++x)
            if (Enterable(net.oneWay[g], x)) {
                live[g * 2 + size_t(x)] = 1;
                ++r.travelStates;
            }
    auto successors = [&](bool turns) {
        // turns is copied because the returned function outlives the call that made it; net and
        // live belong to CheckNetwork and last through both searches.
        return [&, turns](int s, std::vector<int>& out) {
            const size_t g = size_t(s) / 2;
            // A link is left by the end opposite to the one it was entered by: state 27 is link 13
            // entered at end 1, so it leaves by end 0, ends[26].
            const int exitEnd = 1 - s % 2;
            const End& end = net.ends[g * 2 + size_t(exitEnd)];
            for (int k = 0; k < end.count; ++k) {
                const Entry& en = net.entries[end.first + size_t(k)];
                // the way back along the same link is a U-turn: only where the
                // flags allow it, never when they are ignored
                if (k == 0 && !(turns && en.b)) continue;
                if (turns && !en.b) continue;
                if (!net.Exists(en)) continue;
                // Flag A is the other link's end at the shared node, hence the end it is entered
                // by: global link 20 with A set gives state 41.
                const size_t t = size_t(net.Global(en.cell, en.link)) * 2 + en.a;
                if (live[t]) out.push_back(int(t));
            }
        };
    };
    std::vector<uint8_t> member;
    r.largestFree = LargestStronglyConnected(states, live, successors(false), &member);
    // A link counts once, even when both its directions are in the part.
    for (size_t g = 0; g < size_t(r.links); ++g) r.linksInLargestFree += (member[g * 2] || member[g * 2 + 1]);
    r.largestTurns = LargestStronglyConnected(states, live, successors(true), nullptr);
}

std::string FormatReport(const NetCheckReport& r) {
    char buf[1400];
    std::snprintf(buf, sizeof buf,
                  "cells with roads     %ld\n"
                  "links                %ld\n"
                  "connections          %ld\n"
                  "past link count      %ld\n"
                  "into missing cell    %ld\n"
                  "not listed back      %ld\n"
                  "not at the node      %ld\n"
                  "bad entry 0          %ld\n"
                  "bad node index       %ld\n"
                  "bad border side      %ld\n"
                  "travel states        %ld (link ends a car may enter by)\n"
                  "largest strongly connected part, turn flags ignored: %ld (%.3f%%), %ld links (%.3f%%)\n"
                  "largest strongly connected part, turn flags obeyed:  %ld (%.3f%%)\n",
                  r.cells, r.links, r.connections, r.pastCount, r.missingCell, r.oneSided, r.nodeMismatch,
                  r.badSelfEntry, r.badNodeIndex, r.badBorderSide, r.travelStates, r.largestFree,
                  100.0 * r.ShareFree(), r.linksInLargestFree,
                  r.links ? 100.0 * double(r.linksInLargestFree) / double(r.links) : 0.0, r.largestTurns,
                  100.0 * r.ShareTurns());
    // The samples are appended to the string, not to buf, so their number is not bound by its
    // size.
    std::string s = buf;
    for (const std::string& line : r.samples) s += "  " + line + "\n";
    return s;
}

}  // namespace mapcheck
