// Hand-made road networks for the guidance engine, and the engine wired to
// them with a car record the test moves.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MemoryNetwork.h"
#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviState.h"

// Cameras and facility points in memory.
class CMemGuideData : public IGuideData {
public:
    std::vector<std::pair<int, POINT>> cameras;  // (cell, position)
    std::vector<std::pair<int, int>> facilities;
    int GetCameraCount(int cell) override {
        int n = 0;
        for (auto& c : cameras) n += c.first == cell;
        return n;
    }
    POINT GetCamera(int cell, int k) override {
        for (auto& c : cameras)
            if (c.first == cell && k-- == 0) return c.second;
        return POINT{0, 0};
    }
    void AddFacilityPoint(int cell, int link) override { facilities.push_back({cell, link}); }
};

// The middle of one map cell: every link of a small fixture lies in it.
constexpr int kX0 = 12155000, kY0 = 2505000;

inline POINT Toward(POINT from, double bearing, int length) {
    double r = bearing * 3.14159265358979 / 180.0;
    return POINT{LONG(from.x + std::lround(length * std::sin(r))), LONG(from.y + std::lround(length * std::cos(r)))};
}

class GuideFixture : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteNaviState();
        GetNaviState();
        SetNaviAppValues(&app);
        car.cell = -1;
        car.direction = -1;
    }
    void TearDown() override {
        guide.reset();
        snapper.reset();
        SetNaviAppValues(nullptr);
        DeleteNaviState();
    }
    // Builds the engine once the network is finished.
    void MakeGuide() {
        net.Finish();
        snapper = std::make_unique<CRoadSnapper>(&net);
        guide = std::make_unique<CNaviGuide>(&net, snapper.get(), &data);
        guide->SetDataFolder(folder);
        guide->SetCarSource([this]() { return car; });
        guide->SetMessageSink([this](const CString& a, const CString& b) { messages.push_back(a + u"/" + b); });
    }
    PlaceRecord Place(POINT p) {
        PlaceRecord r{};
        r.x = p.x;
        r.y = p.y;
        r.kind = 0;
        return r;
    }
    RouteItem Item(int linkId, int end) {
        auto [c, l] = net.Address(linkId);
        return RouteItem{int16_t(c), int16_t(l), int16_t(end), 0, 0, 0};
    }

    CMemoryNetwork net;
    CMemGuideData data;
    NaviAppValues app;
    std::unique_ptr<CRoadSnapper> snapper;
    std::unique_ptr<CNaviGuide> guide;
    CarPositionRecord car{};
    std::vector<CString> messages;
    CString folder{u"\\nowhere"};
};
