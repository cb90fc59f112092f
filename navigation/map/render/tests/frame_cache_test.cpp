// A wide view whose cells' road data do not all fit in the block cache: a
// few major roads across many cells of dense streets that the zoom hides.
// Its frames draw what they draw when every block fits, and do not load the
// cells again for each pass or for each frame.
#include <gtest/gtest.h>

#include "frame_fixture.h"

using rendertest::CellPoint;
using rendertest::FrameTest;
using rendertest::LayoutIni;
using rendertest::ToPoint;

namespace {

constexpr int kColumns = 6, kRows = 3;  // cells from cell 860 east and north

// Streets (class 8) in a 15 x 15 grid in each cell; a freeway (class 1)
// through the middle row of cells and a county road (class 3) through the
// top row, each cut into one link per cell by the writer. The bottom row has
// streets only. Nearest the view's centre, on the border of two cells, lie
// the starts of two short roads of two districts, at the same distance.
mapmaker::Model WideModel() {
    mapmaker::Model m;
    m.towns = {mapmaker::Town{2100, "台北市", "中正區", CellPoint(5000, 5000)},
               mapmaker::Town{2103, "台北市", "大同區", CellPoint(45000, 5000)}};
    auto road = [&](std::vector<mapmaker::Pt> pts, int cls, int town = 2100) {
        mapmaker::Road r;
        r.pts = std::move(pts);
        r.cls = cls;
        r.town = town;
        m.roads.push_back(r);
        return &m.roads.back();
    };
    road({CellPoint(kColumns * 5000 - 20, kRows * 5000), CellPoint(kColumns * 5000 - 1000, kRows * 5000)}, 2);
    road({CellPoint(kColumns * 5000 + 20, kRows * 5000), CellPoint(kColumns * 5000 + 1000, kRows * 5000)}, 2, 2103);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col)
            for (int i = 0; i < 15; ++i)
                for (int j = 0; j + 1 < 15; ++j) {
                    auto at = [&](int a, int b) {
                        return CellPoint(col * 10000 + 500 + 600 * a, row * 10000 + 500 + 600 * b);
                    };
                    road({at(j, i), at(j + 1, i)}, 8);
                    road({at(i, j), at(i, j + 1)}, 8);
                }
    mapmaker::Road* fw = road({CellPoint(300, 15150), CellPoint(kColumns * 10000 - 300, 15150)}, 1);
    fw->name = "國道一號";
    fw->kind = 1;
    fw->roadNum = 10;
    mapmaker::Road* cr = road({CellPoint(300, 25150), CellPoint(kColumns * 10000 - 300, 25150)}, 3);
    cr->name = "縣道一";
    cr->kind = 1;
    cr->roadNum = 20;
    return m;
}

struct Picture {
    std::vector<std::string> calls;
    std::vector<POINT> drawn;
    std::string district;
};

bool Same(const Picture& a, const Picture& b) {
    if (a.calls != b.calls || a.district != b.district || a.drawn.size() != b.drawn.size()) return false;
    for (size_t i = 0; i < a.drawn.size(); ++i)
        if (a.drawn[i].x != b.drawn[i].x || a.drawn[i].y != b.drawn[i].y) return false;
    return true;
}

}  // namespace

TEST_F(FrameTest, AWideViewLargerThanTheCacheDrawsTheSameAndKeepsWhatItCan) {
    // Zoom index 0 hides the streets; every cell of the model is in view.
    ASSERT_NO_FATAL_FAILURE(OpenModel(WideModel(), LayoutIni({{"LayerAlleyWay", "0,1,1,1,1,1,1,1,1,1"}})));
    const POINT centre = ToPoint(CellPoint(kColumns * 5000, kRows * 5000));
    const int first = data.CellOfPoint(ToPoint(CellPoint(5000, 5000)));
    auto cellAt = [&](int col, int row) { return first + col + row * data.GetColumnCount(); };
    CNaviData& nd = data.GetNaviData();

    // Room for about a third of the cells with major roads.
    size_t oneCell = 0;
    {
        CMapData probe;
        ASSERT_TRUE(probe.Open());
        ASSERT_GT(probe.GetNaviData().GetLinkCount(cellAt(0, 0)), 400);
        oneCell = probe.GetHeap().Used();
    }
    ASSERT_EQ(data.GetHeap().Used(), 0u);
    data.SetHeapBudget(oneCell * 2 * kColumns / 3);

    auto frame = [&]() {
        g_DistrictText = CString(u"none");
        Frame(centre, 0);
        Picture p{log, {}, rendertest::Utf8(g_DistrictText)};
        renderer.GetDrawnRoads(p.drawn);
        return p;
    };
    std::vector<Picture> small;
    std::vector<uint64_t> reads;
    for (int f = 0; f < 5; ++f) {
        uint64_t before = data.GetBlockReads();
        small.push_back(frame());
        reads.push_back(data.GetBlockReads() - before);
    }
    // The names and shields of a frame come from what its road pass read.
    View(centre, 0);
    renderer.DrawLayers();
    const uint64_t afterRoads = data.GetBlockReads();
    renderer.DrawRoadNames();
    renderer.DrawShields();
    EXPECT_EQ(data.GetBlockReads(), afterRoads);
    EXPECT_FALSE(Texts(2).empty()) << "road names drawn";
    EXPECT_TRUE(HasBlit("FREEWAY1") && HasBlit("COUNTRY2")) << "shields drawn";
    EXPECT_LE(data.GetHeap().Peak(), data.GetHeap().Budget());

    // Cells of streets only are not read again once their classes are known.
    for (int col = 0; col < kColumns; ++col) {
        EXPECT_EQ(nd.GetKnownRoadClasses(cellAt(col, 0)), CNaviData::kClassesKnown | (1 << 8)) << col;
        EXPECT_EQ(data.GetBlock(cellAt(col, 0), 0, 1), nullptr) << col;
    }
    // The others do not all fit, but each frame finds the ones the last one
    // read last: fewer reads than cells with major roads.
    for (int f = 1; f < 5; ++f) {
        EXPECT_GT(reads[size_t(f)], 0u) << "frame " << f;
        EXPECT_LT(reads[size_t(f)], uint64_t(2 * kColumns)) << "frame " << f;
    }

    // With room for every block: the same frames.
    data.SetHeapBudget(CMapData::kHeapBudget);
    frame();
    Picture full = frame();
    const Picture again = frame();
    EXPECT_TRUE(Same(full, again));
    ASSERT_EQ(full.drawn.size(), size_t(2 * kColumns + 2));
    EXPECT_EQ(full.district, "中正區") << "the tie goes to the cell walked first";
    for (int f = 0; f < 5; ++f) EXPECT_TRUE(Same(small[size_t(f)], full)) << "frame " << f;
}
