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
