// What "MapLayout.ini" says about each zoom level: its scale and which
// layers, road classes and point groups are drawn and labelled there; also
// the current zoom index and the landmark names whose pictures replace icons.
#pragma once

#include <vector>

#include "IniReader.h"

class CMapLayout : public CIniReader {
public:
    static constexpr int kZooms = 10;
    static constexpr int kLayers = 9;
    static constexpr int kClasses = 8;
    static constexpr int kGroups = 10;
    static constexpr int kLandmarks = 12;
    enum Layer { Water, Road, County, Town, RailRoad, Place, Shape, Self, RoadIcon };

    CMapLayout();

    bool Load();

    void ZoomIn() { if (m_ZoomIndex < kZooms - 1) ++m_ZoomIndex; }
    void ZoomOut() { if (m_ZoomIndex > 0) --m_ZoomIndex; }
    void SetZoomIndex(int z) { if (z >= 0 && z < kZooms) m_ZoomIndex = z; }
    int GetZoomIndex() const { return m_ZoomIndex; }
    // 0 when the list does not reach the current index.
    int GetZoomScale() const;
    const std::vector<int>& GetZoomScales() const { return m_ZoomScales; }

    bool IsLayerShown(int layer) const { return Flag(m_LayerFlags, kLayers, layer, 0); }
    bool IsLayerTextShown(int layer) const { return Flag(m_LayerFlags, kLayers, layer, 1); }
    bool IsRoadShown(int roadClass) const { return Flag(m_RoadFlags, kClasses, roadClass - 1, 0); }
    bool IsRoadTextShown(int roadClass) const { return Flag(m_RoadFlags, kClasses, roadClass - 1, 1); }
    bool IsPoiGroupShown(int group) const { return Flag(m_PointFlags, kGroups, group, 0); }
    bool IsShieldShown(int roadKind, int roadClass) const;

    int FindLandmark(const CString& name) const;
    static const WCHAR* GetLandmarkName(int i);

    const std::vector<int>& GetPoiList(int i) const { return m_PoiLists[i]; }

private:
    bool Flag(const std::vector<unsigned char>& f, int n, int i, int kind) const {
        if (i < 0 || i >= n) return false;
        return f[(static_cast<size_t>(m_ZoomIndex) * n + i) * 2 + kind] != 0;
    }

    std::vector<int> m_ZoomScales;
    int m_ZoomIndex;
    std::vector<unsigned char> m_LayerFlags;
    std::vector<unsigned char> m_RoadFlags;
    std::vector<unsigned char> m_PointFlags;
    std::vector<int> m_PoiLists[4];
};
