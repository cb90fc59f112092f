// Which parts of the view are taken by labels, icons and shields in this
// frame, and which road names and numbers were shown, so that labels never
// overlap and each name or number appears once. Also the walk over the map
// cells that cover a box.
#pragma once

#include <vector>

#include "windows.h"
#include "mfc/afxstr.h"

class CMapData;

class CLabelGrid {
public:
    void SetSize(int width, int height, int cellSize);
    void Clear();
    bool TryPlace(POINT topLeft, SIZE size);
    // TryPlace in two steps: whether the area is free, and taking it.
    bool IsAreaFree(POINT topLeft, SIZE size) const;
    void TakeArea(POINT topLeft, SIZE size);
    // The top-left pixel used, or (0, 0) when nothing near fits.
    POINT Place(POINT topLeft, SIZE size);
    bool HasName(const CString& name) const;
    void AddName(const CString& name) { m_Names.push_back(name); }
    bool HasShield(int number) const;
    void AddShield(int number) { m_Numbers.push_back(number); }
    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    bool IsTaken(int column, int row) const;

private:
    bool IsFree(int x, int y, int w, int h) const;
    void Mark(int x, int y, int w, int h);

    std::vector<int> m_Numbers;
    std::vector<CString> m_Names;
    int m_Columns = 0;
    int m_Rows = 0;
    int m_CellSize = 2;
    std::vector<unsigned char> m_Cells;
};

class CCellIterator {
public:
    explicit CCellIterator(CMapData* data) : m_Data(data) {}
    // Box: left x, top y, right x, bottom y in map units.
    void SetBox(const RECT& box);
    // Next cell of the walk, -1 for a position off the grid (no records).
    int Next();
    bool IsDone() const { return m_Visited >= m_Columns * m_Rows; }

private:
    CMapData* m_Data;
    RECT m_Box{0, 0, 0, 0};
    int m_Columns = 0;
    int m_Rows = 0;
    int m_Column = 0;
    int m_Row = 0;
    int m_Visited = 0;
};
