#include "MapDataNetwork.h"

int CMapDataNetwork::GetLinkCount(int cell) {
    if (!m_map->IsValidCell(cell)) return 0;
    int n = m_navi->GetLinkCount(cell);
    return n > 0 ? n : 0;
}

RECT CMapDataNetwork::GetLinkBounds(int c, int l) {
    RECT r = m_navi->GetLinkBounds(c, l);  // top is the smaller y there
    return RECT{r.left, r.bottom, r.right, r.top};
}

int CMapDataNetwork::GetConnections(int cell, int link, int end, NetConnection* out) {
    NaviConnection conns[8];
    int n = m_navi->GetConnections(cell, link, end, conns);
    if (n <= 0) return 0;
    // A neighbour entry outside the grid is left out of the list; the flag
    // strings still count it, so the indexes past it move by one.
    int listed = m_navi->GetConnectionCount(cell, link, end);
    bool skipped = listed != n;
    for (int i = 0; i < n && i < kMaxConnections; ++i) {
        int k = (skipped && i >= 1) ? i + 1 : i;
        out[i].cell = conns[i].cell;
        out[i].link = conns[i].link;
        out[i].enterEnd = 1 - conns[i].direction;
        out[i].allowed = m_navi->TestConnectionFlagB(cell, link, end, k) != 0;
    }
    return n < kMaxConnections ? n : kMaxConnections;
}

int CMapDataNetwork::GetLinkInfos(int cell, int first, int count, NetLinkInfo* out) {
    if (!m_map->IsValidCell(cell) || count <= 0) return 0;
    // In chunks on the stack: several threads may share one network (the
    // matcher's and the planner's), and most calls ask for one link.
    constexpr int kChunk = 16;
    CNaviData::LinkInfo read[kChunk];
    int done = 0;
    while (done < count) {
        const int want = count - done < kChunk ? count - done : kChunk;
        const int n = m_navi->ReadLinkInfos(cell, first + done, want, read);
        for (int i = 0; i < n; ++i) Convert(read[i], out[done + i]);
        done += n;
        if (n < want) break;
    }
    return done;
}

void CMapDataNetwork::Convert(const CNaviData::LinkInfo& in, NetLinkInfo& o) {
    {
        for (int end = 0; end < 2; ++end) {
            o.node[end] = in.node[end];
            o.pos[end] = in.pos[end];
            o.endCellDelta[end] = in.step[end];
            o.connCount[end] = in.connCount[end] < kMaxConnections ? in.connCount[end] : kMaxConnections;
            for (int k = 0; k < o.connCount[end]; ++k) {
                const auto& c = in.conns[end][k];
                o.conns[end][k] = {c.cell, c.link, 1 - c.direction, c.flagB};
            }
        }
        o.length = in.length;
        o.travelCost = in.travelCost;
        o.roadClass = in.roadClass;
        o.oneWay = in.oneWay;
        o.roadKind = in.roadKind;
        o.zip = in.zip;
    }
}
