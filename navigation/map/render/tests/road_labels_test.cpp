// Road names along their roads, and road number shields.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "frame_fixture.h"

using rendertest::At;
using rendertest::Call;
using rendertest::CellPoint;
using rendertest::FrameTest;
using rendertest::LayoutIni;

namespace {

// Twelve roads leaving a hub every 30 degrees, each with a name of three
// characters no other name has.
const char* const kSpokes[12] = {"東西南", "北上下", "左右前", "後中外", "內春夏", "秋冬梅",
                                 "蘭竹菊", "松柏桃", "李杏梨", "棗柿橘", "柚桐楓", "樟榕檜"};
const int kHubX = 5000, kHubY = 5000;

mapmaker::Road MakeRoad(std::vector<mapmaker::Pt> pts, const char* name, int cls, int form = 0) {
    mapmaker::Road r;
    r.pts = std::move(pts);
    r.name = name;
    r.cls = cls;
    r.form = form;
    r.town = 2100;
    return r;
}

mapmaker::Model CompassModel() {
    mapmaker::Model m;
    for (int k = 0; k < 12; ++k) {
        double a = k * M_PI / 6;
        auto ring = [&](int r) {
            return CellPoint(kHubX + int(std::lround(r * std::cos(a))), kHubY + int(std::lround(r * std::sin(a))));
        };
        m.roads.push_back(MakeRoad({ring(300), ring(900)}, kSpokes[k], 5));
    }
    return m;
}

}  // namespace

// Whichever way a road was digitised and however the map is turned, its name
// reads left to right, or top to bottom where the road is steeper than 45
// degrees; the characters follow the road from its middle, 18 pixels apart.
TEST_F(FrameTest, RoadNamesReadTheRightWayInEveryDirection) {
    ASSERT_NO_FATAL_FAILURE(OpenModel(CompassModel()));
    for (int rotation : {0, 10, 100}) {
        Frame(At(kHubX, kHubY), 6, false, rotation);
        std::vector<Call> chars = Texts(2);
        ASSERT_EQ(chars.size(), 36u) << "rotation " << rotation;
        int reversed = 0, steep = 0;
        for (int k = 0; k < 12; ++k) {
            CString name(ce::FromUtf8(kSpokes[k]));
            std::vector<const Call*> mine;  // in drawing order
            for (const Call& c : chars)
                if (name.Find(c.Text()) >= 0) mine.push_back(&c);
            ASSERT_EQ(mine.size(), 3u) << kSpokes[k] << " rotation " << rotation;
            int dxs = mine.back()->x - mine.front()->x, dys = mine.back()->y - mine.front()->y;
            bool isSteep = std::abs(dys) > std::abs(dxs);
            std::vector<const Call*> read = mine;
            std::sort(read.begin(), read.end(), [&](const Call* a, const Call* b) {
                return isSteep ? a->y < b->y : a->x < b->x;
            });
            CString text;
            for (const Call* c : read) text += c->Text();
            EXPECT_EQ(rendertest::Utf8(text), kSpokes[k]) << "rotation " << rotation << (isSteep ? " steep" : " flat");
            // 18 pixels apart along the road, from its start outwards.
            for (size_t i = 1; i < mine.size(); ++i) {
                double d = std::hypot(mine[i]->x - mine[i - 1]->x, mine[i]->y - mine[i - 1]->y);
                EXPECT_NEAR(d, 18.0, 1.5) << kSpokes[k];
            }
            reversed += mine.front()->Text().Compare(name.Mid(0, 1)) != 0;
            steep += isSteep;
        }
        // Both ways of taking the characters, and both readings, were needed.
        EXPECT_GT(reversed, 2);
        EXPECT_LT(reversed, 10);
        EXPECT_GT(steep, 2);
        EXPECT_LT(steep, 10);
    }
    // The east road: its first character at the road's start, one box up-left.
    Frame(At(kHubX, kHubY), 6);
    POINT a = Screen(At(kHubX + 300, kHubY));
    std::vector<Call> chars = Texts(2);
    std::vector<Call> east;
    for (const Call& c : chars)
        if (CString(ce::FromUtf8(kSpokes[0])).Find(c.Text()) >= 0) east.push_back(c);
    ASSERT_EQ(east.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(east[size_t(i)].x, a.x + 18 * i - 8);
        EXPECT_EQ(east[size_t(i)].y, a.y - 8);
    }
}

// Which roads get no name: another class's ramp (form 2), the generic
// "一般道路", a class whose Text flag is off, and a name already written
// in the frame.
TEST_F(FrameTest, RoadNamesLeftOutAndWrittenOnce) {
    mapmaker::Model m;
    auto row = [](int y, int x0 = 4000) { return std::vector<mapmaker::Pt>{CellPoint(x0, y), CellPoint(x0 + 600, y)}; };
    m.roads.push_back(MakeRoad(row(7600), "匝道甲", 5, 2));
    m.roads.push_back(MakeRoad(row(7800), "國道乙", 1, 2));
    m.roads.push_back(MakeRoad(row(8000), "一般道路", 5));
    m.roads.push_back(MakeRoad(row(8200), "小巷路", 7));
    m.roads.push_back(MakeRoad(row(8400), "重複路", 5));
    m.roads.push_back(MakeRoad(row(8400, 5400), "重複路", 5));
    ASSERT_NO_FATAL_FAILURE(OpenModel(m, LayoutIni({{"TextNormalWay", "1,1,1,1,1,1,0,1,1,1"}})));
    auto written = [&]() {
        std::map<std::string, int> n;
        for (const Call& c : Texts(2)) ++n[rendertest::Utf8(c.Text())];
        return n;
    };
    Frame(At(5000, 8000), 6);
    std::map<std::string, int> w = written();
    for (const char* c : {"匝", "般", "小"}) EXPECT_EQ(w.count(c), 0u) << c;
    for (const char* c : {"國", "道", "乙", "重", "複"}) EXPECT_EQ(w[c], 1) << c;
    EXPECT_EQ(w["路"], 1);  // 重複路 once; 小巷路 and 一般道路 not at all
    // With the class's Text flag on it is written.
    Relayout(LayoutIni());
    Frame(At(5000, 8000), 6);
    w = written();
    EXPECT_EQ(w["小"], 1);
    EXPECT_EQ(w["路"], 2);
}

// Shields on the tiny set: the number's picture centred on the middle shape
// point, once per number in a frame, at the zoom indexes its class allows,
// and only with the RoadIcon layer on.
TEST_F(FrameTest, ShieldsOnTheMiddlePointOncePerNumber) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    std::vector<POINT> pts;
    data.GetLinkPoints(860, 23, pts);  // 縣道106 (1061), four points
    ASSERT_EQ(pts.size(), 4u);
    ASSERT_EQ(data.GetNaviData().GetRoadNumber(860, 23), 1061);
    Frame(pts[2], 9);
    EXPECT_NE(std::find(log.begin(), log.end(), "MaskBitBlt TOWN106_1 228 105"), log.end());

    // A wide view with both carriageways of the freeway: one FREEWAY1 only.
    // Class 4 shields are hidden at zoom index 1 and 2, freeway ones are not.
    // (No road names here: in these wide views they would take the room.)
    std::map<std::string, std::string> noNames;
    for (const char* c : {"FreeWay", "FastWay", "ProvWay", "HsienWay", "ImportantWay", "CountryWay", "NormalWay", "AlleyWay"})
        noNames[std::string("Text") + c] = "0,0,0,0,0,0,0,0,0,0";
    Relayout(LayoutIni(noNames));
    struct Case {
        int zoom;
        int freeway, town;
    } cases[] = {{3, 1, 1}, {2, 1, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        Frame(At(8000, 11000), c.zoom);
        int freeway = 0, town = 0;
        for (const Call& b : Calls("MaskBitBlt")) {
            freeway += b.text == "FREEWAY1";
            town += b.text == "TOWN106_1";
        }
        EXPECT_EQ(freeway, c.freeway) << "zoom " << c.zoom;
        EXPECT_EQ(town, c.town) << "zoom " << c.zoom;
    }
    noNames["LayerRoadIcon"] = "1,1,1,0,1,1,1,1,1,1";
    Relayout(LayoutIni(noNames));
    Frame(At(8000, 11000), 3);
    for (const Call& b : Calls("MaskBitBlt")) EXPECT_EQ(b.text.find("WAY"), std::string::npos) << b.text;
    for (const Call& b : Calls("MaskBitBlt")) EXPECT_EQ(b.text.find("TOWN"), std::string::npos) << b.text;
}
