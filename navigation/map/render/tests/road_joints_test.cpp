// Thick roads as the map draws them: the joints at shape points come from a
// table of disc rows and are left out where the road runs straight on, and
// the screen must come out exactly as when every joint is scanned as its
// own polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "MapProjection.h"
#include "RoadDrawer.h"
#include "drawkit/drawkit.h"

namespace {

void ReferenceJoints(CDxDraw& dx, const std::vector<POINT>& pts, int radius, COLORREF fill, bool aa) {
    for (const POINT& p : pts) {
        DiscShape disc;
        if (!MakeDisc(p, radius, nullptr, disc)) return;
        dx.FillAnyPolygon(disc.pts, 12, fill);
        if (aa) dx.DrawAntiAliasEllipse(&disc.bounds, fill);
    }
}

}  // namespace

TEST(RoadJoints, TableAndStraightRunsDrawWhatEveryPolygonDrew) {
    std::mt19937 rng(5);
    auto coord = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo)); };
    for (int round = 0; round < 400; ++round) {
        // A polyline with straight runs (points on one line at equal steps)
        // and bends, anywhere on the screen and a little beyond it.
        std::vector<POINT> pts{{coord(-30, 510), coord(-30, 264)}};
        const int parts = coord(1, 5);
        for (int k = 0; k < parts; ++k) {
            const int sx = coord(-25, 26), sy = coord(-25, 26), steps = coord(1, 5);
            for (int i = 0; i < steps; ++i) pts.push_back({pts.back().x + sx, pts.back().y + sy});
        }
        std::vector<double> angles;
        SegmentAngles(pts, angles);
        const int radius = coord(1, 15);
        const bool aa = round % 2 == 1;
        const COLORREF fill = RGB(240, 200, 60), edge = RGB(200, 160, 40);
        CDxDraw got, want;
        DrawThickSegments(&got, pts.data(), int(pts.size()), angles.data(), radius, fill, edge, nullptr, aa);
        DrawJoints(&got, pts.data(), int(pts.size()), radius, fill, edge, nullptr, aa, angles.data());
        DrawThickSegments(&want, pts.data(), int(pts.size()), angles.data(), radius, fill, edge, nullptr, aa);
        ReferenceJoints(want, pts, radius, fill, aa);
        ASSERT_EQ(got.GetDraw()->pixels, want.GetDraw()->pixels)
            << "round " << round << ": " << pts.size() << " points, radius " << radius << (aa ? ", anti-aliased" : "");
    }
}

// The bird view's disc: each of its twelve points where the perspective
// step puts the flat disc's point, for every radius, on rows near and far.
TEST(RoadJoints, BirdViewDiscIsTheFlatDiscThroughThePerspective) {
    CMapProjection proj;
    proj.SetViewRect(RECT{0, 0, 480, 234});
    proj.SetCenter(POINT{0, 0});
    proj.SetHalfSize(240, 117);
    proj.SetPerspective(true);
    proj.UpdateBox();
    for (int radius = 1; radius <= 14; ++radius)
        for (int y = -400; y <= 320; y += 7)
            for (int x : {-300, -1, 0, 3, 240, 479, 800}) {
                DiscShape flat, bird;
                ASSERT_TRUE(MakeDisc(POINT{x, y}, radius, nullptr, flat));
                ASSERT_TRUE(MakeDisc(POINT{x, y}, radius, &proj, bird));
                for (int i = 0; i < 12; ++i) {
                    POINT want = flat.pts[i];
                    proj.PerspectiveStep(want);
                    ASSERT_EQ(bird.pts[i].x, want.x) << "radius " << radius << " at " << x << "," << y << " point " << i;
                    ASSERT_EQ(bird.pts[i].y, want.y) << "radius " << radius << " at " << x << "," << y << " point " << i;
                }
            }
}
