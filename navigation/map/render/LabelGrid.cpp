/*
 * Tracks the taken parts of the view with one byte per square of m_CellSize pixels. The public
 * placing methods take pixels and convert them to squares for IsFree and Mark. SetSize has to come
 * first, as a grid without columns reports every area as free. CCellIterator is separate from
 * this: SetBox works out how many map cells a box spans, and Next visits them row by row.
 */
#include "LabelGrid.h"

#include <algorithm>

#include "MapData.h"

void CLabelGrid::SetSize(int width, int height, int cellSize) {
    // Keeps the divisions here and in the placing methods from dividing by zero.
    if (cellSize < 1) cellSize = 1;
    int cols = std::max(0, width / cellSize), rows = std::max(0, height / cellSize);
    m_CellSize = cellSize;
    if (cols != m_Columns || rows != m_Rows) {
        m_Columns = cols;
        m_Rows = rows;
        m_Cells.assign(static_cast<size_t>(cols) * rows, 0);
    } else {
        // Same dimensions: the storage is reused and only the marks are wiped. The name and number
        // lists stay until Clear.
        std::fill(m_Cells.begin(), m_Cells.end(), 0);
    }
}

void CLabelGrid::Clear() {
    std::fill(m_Cells.begin(), m_Cells.end(), 0);
    m_Names.clear();
    m_Numbers.clear();
}

bool CLabelGrid::IsTaken(int c, int r) const {
    if (c < 0 || r < 0 || c >= m_Columns || r >= m_Rows) return false;
    return m_Cells[static_cast<size_t>(r) * m_Columns + c] != 0;
}

// An area that reaches past the grid counts as free without looking.
bool CLabelGrid::IsFree(int x, int y, int w, int h) const {
    if (x < 0 || y < 0 || x + w >= m_Columns || y + h >= m_Rows) return true;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c)
            if (m_Cells[static_cast<size_t>(r) * m_Columns + c]) return false;
    return true;
}

// Clipped to the grid, so a label partly outside the view still takes the squares it covers
// inside.
void CLabelGrid::Mark(int x, int y, int w, int h) {
    for (int r = std::max(0, y); r < std::min(m_Rows, y + h); ++r)
        for (int c = std::max(0, x); c < std::min(m_Columns, x + w); ++c)
            m_Cells[static_cast<size_t>(r) * m_Columns + c] = 1;
}

// Rounds down for negative values as well: -5 by 2 gives -3, where plain division gives -2. The
// divisor must be positive.
static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool CLabelGrid::IsAreaFree(POINT p, SIZE s) const {
    return IsFree(FloorDiv(p.x, m_CellSize), FloorDiv(p.y, m_CellSize), s.cx / m_CellSize, s.cy / m_CellSize);
}

void CLabelGrid::TakeArea(POINT p, SIZE s) {
    Mark(FloorDiv(p.x, m_CellSize), FloorDiv(p.y, m_CellSize), s.cx / m_CellSize, s.cy / m_CellSize);
}

bool CLabelGrid::TryPlace(POINT p, SIZE s) {
    if (!IsAreaFree(p, s)) return false;
    TakeArea(p, s);
    return true;
}

// A free spot returns p unchanged; otherwise the eight neighbours are tried at 1, 2 and 3 squares
// away. With squares of 2 pixels, (21, 10) is square (10, 5), and the first alternative (9, 4)
// returns pixel (18, 8). On failure nothing is marked.
POINT CLabelGrid::Place(POINT p, SIZE s) {
    int x = FloorDiv(p.x, m_CellSize), y = FloorDiv(p.y, m_CellSize);
    int w = s.cx / m_CellSize, h = s.cy / m_CellSize;
    if (IsFree(x, y, w, h)) {
        Mark(x, y, w, h);
        return p;
    }
    static const int dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int d = 1; d <= 3; ++d) {
        for (const auto& dir : dirs) {
            int nx = x + dir[0] * d, ny = y + dir[1] * d;
            if (IsFree(nx, ny, w, h)) {
                Mark(nx, ny, w, h);
                return POINT{nx * m_CellSize, ny * m_CellSize};
            }
        }
    }
    return POINT{0, 0};
}

bool CLabelGrid::HasName(const CString& name) const {
    for (const CString& n : m_Names)
        if (n.Compare(name) == 0) return true;
    return false;
}

bool CLabelGrid::HasShield(int number) const {
    return std::find(m_Numbers.begin(), m_Numbers.end(), number) != m_Numbers.end();
}

void CCellIterator::SetBox(const RECT& box) {
    m_Box = box;
    m_Column = m_Row = m_Visited = 0;
    m_Columns = m_Rows = 0;
    if (!m_Data || m_Data->GetCellCount() <= 0) return;
    // Cells are 10000 units square from the grid origin; floor division so a
    // box running off the grid still counts the cells it covers.
    POINT o = m_Data->GetCellOrigin(0);
    auto col = [&](int x) { return FloorDiv(x - o.x, 10000); };
    auto row = [&](int y) { return FloorDiv(y - o.y, 10000); };
    int c0 = col(box.left), c1 = col(box.right);
    // Map y grows upwards, so the bottom edge gives the lowest row. An origin of 0 with x from
    // 9000 to 21000 spans columns 0 .. 2.
    int r0 = row(box.bottom), r1 = row(box.top);
    if (c1 < c0 || r1 < r0) return;
    m_Columns = c1 - c0 + 1;
    m_Rows = r1 - r0 + 1;
}

int CCellIterator::Next() {
    // The end also returns -1, so loops must test IsDone rather than the result.
    if (IsDone()) return -1;
    POINT p{m_Box.left + m_Column * 10000, m_Box.bottom + m_Row * 10000};
    ++m_Visited;
    if (++m_Column >= m_Columns) {
        m_Column = 0;
        ++m_Row;
    }
    return m_Data->CellOfPointChecked(p);
}
