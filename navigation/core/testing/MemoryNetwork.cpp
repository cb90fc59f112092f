/*
 * Keeps nodes and links in plain vectors and answers a road network's questions from them. Nodes,
 * links and forbidden turns are gathered first; Finish() then works out cells, indexes, bounds and
 * connections. Until then the cell lists are empty and lookups by (cell, link) give their fallback
 * values. Those lookups go through Get(), which answers null for an address outside the grid or
 * the cell's list. Links added or turns forbidden later count from the next Finish().
 */
#include "MemoryNetwork.h"

#include <algorithm>
#include <cmath>
#include <map>

CMemoryNetwork::CMemoryNetwork(int minCellX, int minCellY, int cols, int rows)
    : m_minX(minCellX), m_minY(minCellY), m_cols(cols), m_rows(rows),
      m_cellLinks(size_t(cols * rows)), m_cellNodes(size_t(cols * rows), 0) {}

// Links meet only where they name the same node number; two nodes at one point stay unconnected.
int CMemoryNetwork::AddNode(int x, int y) {
    m_nodes.push_back({x, y});
    return int(m_nodes.size()) - 1;
}

int CMemoryNetwork::AddLink(int a, int b, const MemLinkProps& props) {
    Link l;
    l.a = a;
    l.b = b;
    l.p = props;
    m_links.push_back(std::move(l));
    return int(m_links.size()) - 1;
}

// A class outside 1..8 counts as 8; a negative width becomes the class's nominal one, so the width
// term is zero. Class 4 at nominal width and limit 50 gives (50 * 60 + 50 * 40) / 360 = 13; width
// 5 adds (50 / 4) / 3 = 4 to the speed and gives 14.
int CMemoryNetwork::TravelCost(int c, int w, int limit) {
    static const int S[9] = {0, 110, 90, 60, 50, 50, 30, 25, 15};
    static const int N[9] = {0, 4, 4, 4, 3, 3, 2, 1, 1};
    if (c < 1 || c > 8) c = 8;
    if (w < 0) w = N[c];
    int speed = S[c] + ((w - N[c]) * S[c] / N[c]) / 3;
    return (speed * 60 + limit * 40) / 360;
}

// Works in two passes: a connection stores the neighbour's cell and index, which are known once
// the first pass has placed all links.
void CMemoryNetwork::Finish() {
    for (auto& v : m_cellLinks) v.clear();
    std::fill(m_cellNodes.begin(), m_cellNodes.end(), 0);
    std::map<std::pair<int, int>, int> nodeNum;  // (cell, global node) -> number
    for (size_t id = 0; id < m_links.size(); ++id) {
        Link& l = m_links[id];
        l.pts.clear();
        l.pts.push_back(m_nodes[size_t(l.a)]);
        for (POINT p : l.p.shape) l.pts.push_back(p);
        l.pts.push_back(m_nodes[size_t(l.b)]);
        // The midpoint of the first segment decides the cell, so a link across a border is listed
        // in one cell. From x 12159000 straight to 12163000 it is 12161000: column 16 of the
        // default grid, though the link starts in column 15.
        POINT m{(l.pts[0].x + l.pts[1].x) / 2, (l.pts[0].y + l.pts[1].y) / 2};
        l.cell = CellOfPoint(m);
        if (l.cell < 0) l.cell = 0;
        l.index = int(m_cellLinks[size_t(l.cell)].size());
        m_cellLinks[size_t(l.cell)].push_back(int(id));
        for (int e = 0; e < 2; ++e) {
            int g = e == 0 ? l.a : l.b;
            auto key = std::make_pair(l.cell, g);
            auto it = nodeNum.find(key);
            // Numbers count up per cell: links of one cell that share a node get the same number,
            // while a node used from two cells has one in each.
            if (it == nodeNum.end()) it = nodeNum.emplace(key, m_cellNodes[size_t(l.cell)]++).first;
            l.nodeNum[e] = it->second;
        }
        RECT r{l.pts[0].x, l.pts[0].y, l.pts[0].x, l.pts[0].y};
        double len = 0;
        for (size_t k = 0; k < l.pts.size(); ++k) {
            r.left = std::min(r.left, l.pts[k].x);
            r.right = std::max(r.right, l.pts[k].x);
            r.bottom = std::min(r.bottom, l.pts[k].y);
            r.top = std::max(r.top, l.pts[k].y);
            if (k) len += std::hypot(double(l.pts[k].x - l.pts[k - 1].x), double(l.pts[k].y - l.pts[k - 1].y));
        }
        l.bounds = r;
        // A measured length is cut to whole units and capped at 16383; a given one is kept as it
        // is.
        if (l.p.length <= 0) l.p.length = std::min(16383, int(len));
        if (l.p.weight <= 0) l.p.weight = TravelCost(l.p.roadClass, l.p.width, l.p.speedLimit);
    }
    std::map<int, std::vector<std::pair<int, int>>> atNode;  // global node -> (link id, end)
    for (size_t id = 0; id < m_links.size(); ++id) {
        atNode[m_links[id].a].push_back({int(id), 0});
        atNode[m_links[id].b].push_back({int(id), 1});
    }
    for (size_t id = 0; id < m_links.size(); ++id) {
        Link& l = m_links[id];
        for (int e = 0; e < 2; ++e) {
            l.conns[e].clear();
            l.delta[e] = 0;
            int g = e == 0 ? l.a : l.b;
            std::vector<NetConnection> own, other;
            for (auto [oid, oend] : atNode[g]) {
                if (oid == int(id)) continue;
                const Link& o = m_links[size_t(oid)];
                int ow = o.p.oneWay;
                // Entering at end 0 means driving forward. A turn against a one-way street, into a
                // closed link or on the forbidden list is still listed, with allowed false.
                // Forbidding (a, b) leaves b to a open.
                bool against = (ow == kOneWayForward && oend != 0) || (ow == kOneWayBackward && oend != 1) || ow == kClosed;
                bool allowed = !against && !m_forbidden.count({int(id), oid});
                NetConnection c{o.cell, o.index, oend, allowed};
                (o.cell == l.cell ? own : other).push_back(c);
            }
            for (auto& c : own) l.conns[e].push_back(c);
            // Neighbours in other cells follow those of the link's own cell; with several, the
            // last one sets the delta.
            for (auto& c : other) {
                l.delta[e] = c.cell - l.cell;
                l.conns[e].push_back(c);
            }
            if (l.conns[e].size() > size_t(kMaxConnections)) l.conns[e].resize(kMaxConnections);
        }
    }
}

int CMemoryNetwork::LinkId(int cell, int link) const {
    const Link* l = Get(cell, link);
    return l ? int(l - m_links.data()) : -1;
}

const CMemoryNetwork::Link* CMemoryNetwork::Get(int cell, int link) const {
    if (cell < 0 || cell >= m_cols * m_rows) return nullptr;
    const auto& v = m_cellLinks[size_t(cell)];
    if (link < 0 || link >= int(v.size())) return nullptr;
    return &m_links[size_t(v[size_t(link)])];
}

int CMemoryNetwork::CellOfPoint(POINT p) {
    int64_t cx = (int64_t(p.x) - int64_t(m_minX) * 10000);
    int64_t cy = (int64_t(p.y) - int64_t(m_minY) * 10000);
    // The sign is tested before dividing, because division truncates towards zero: -5000 / 10000
    // is 0 and would land in the first column.
    if (cx < 0 || cy < 0) return -1;
    cx /= 10000;
    cy /= 10000;
    if (cx >= m_cols || cy >= m_rows) return -1;
    return int(cx + cy * m_cols);
}

POINT CMemoryNetwork::GetCellOrigin(int cell) {
    return {LONG((cell % m_cols + m_minX) * 10000), LONG((cell / m_cols + m_minY) * 10000)};
}

int CMemoryNetwork::GetLinkCount(int cell) {
    return cell >= 0 && cell < m_cols * m_rows ? int(m_cellLinks[size_t(cell)].size()) : 0;
}
int CMemoryNetwork::GetNodeCount(int cell) {
    return cell >= 0 && cell < m_cols * m_rows ? m_cellNodes[size_t(cell)] : 0;
}
int CMemoryNetwork::GetLinkPointCount(int c, int l) { auto* k = Get(c, l); return k ? int(k->pts.size()) : 0; }
POINT CMemoryNetwork::GetLinkPoint(int c, int l, int i) {
    auto* k = Get(c, l);
    if (!k || k->pts.empty()) return {0, 0};
    // An index past either end answers the nearest end point.
    i = std::clamp(i, 0, int(k->pts.size()) - 1);
    return k->pts[size_t(i)];
}
RECT CMemoryNetwork::GetLinkBounds(int c, int l) { auto* k = Get(c, l); return k ? k->bounds : RECT{}; }
int CMemoryNetwork::GetLinkLength(int c, int l) { auto* k = Get(c, l); return k ? k->p.length : 0; }
int CMemoryNetwork::GetRoadClass(int c, int l) { auto* k = Get(c, l); return k ? k->p.roadClass : 8; }
int CMemoryNetwork::GetOneWay(int c, int l) { auto* k = Get(c, l); return k ? k->p.oneWay : kClosed; }
int CMemoryNetwork::GetRoadKind(int c, int l) { auto* k = Get(c, l); return k ? k->p.kind : 0; }
int CMemoryNetwork::GetLinkForm(int c, int l) { auto* k = Get(c, l); return k ? k->p.form : 0; }
int CMemoryNetwork::GetLinkTravelCost(int c, int l) { auto* k = Get(c, l); return k ? k->p.weight : 0; }
int CMemoryNetwork::GetLinkZipCode(int c, int l) { auto* k = Get(c, l); return k ? k->p.zip : 0; }
int CMemoryNetwork::GetLinkNode(int c, int l, int e) { auto* k = Get(c, l); return k ? k->nodeNum[e ? 1 : 0] : -1; }
POINT CMemoryNetwork::GetNodePosition(int c, int l, int e) {
    auto* k = Get(c, l);
    return k ? m_nodes[size_t(e ? k->b : k->a)] : POINT{0, 0};
}
int CMemoryNetwork::GetEndCellDelta(int c, int l, int e) { auto* k = Get(c, l); return k ? k->delta[e ? 1 : 0] : 0; }
// The caller's array needs room for kMaxConnections entries, the limit Finish() cuts the lists to.
int CMemoryNetwork::GetConnections(int c, int l, int e, NetConnection* out) {
    auto* k = Get(c, l);
    if (!k) return 0;
    const auto& v = k->conns[e ? 1 : 0];
    std::copy(v.begin(), v.end(), out);
    return int(v.size());
}
std::u16string CMemoryNetwork::GetDistrictName(int c, int l) { auto* k = Get(c, l); return k ? k->p.district : u""; }
std::u16string CMemoryNetwork::GetRoadName(int c, int l) { auto* k = Get(c, l); return k ? k->p.name : u""; }
