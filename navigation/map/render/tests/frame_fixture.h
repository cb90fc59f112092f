// A renderer over a map set in a folder of its own (a copy of the tiny set,
// or a few records written by the map maker's writer), with our layout and
// style files; the drawing calls of each frame are logged and parsed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapRenderer.h"
#include "MapResources.h"
#include "MapWriter.h"
#include "render_fixture.h"
#include "render_ini.h"
#include "tiny_set.h"

namespace rendertest {

// One logged drawing call: "DrawStr <Big5> <size> <x> <y> <type>" or
// "MaskBitBlt <name> <x> <y>"; other calls keep only their op and text.
struct Call {
    std::string op, text;
    int x = 0, y = 0, type = 0;
    CString Text() const { return Big5ToString(text.c_str()); }
};

inline Call ParseCall(const std::string& line) {
    Call c;
    size_t sp = line.find(' ');
    c.op = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    std::vector<std::string> tail;
    std::string body = rest;
    // The numbers are the last fields; the text (Big5 has no blanks) comes first.
    int want = c.op == "DrawStr" ? 4 : c.op == "MaskBitBlt" ? 2 : 0;
    for (int i = 0; i < want; ++i) {
        size_t p = body.rfind(' ');
        if (p == std::string::npos) break;
        tail.insert(tail.begin(), body.substr(p + 1));
        body = body.substr(0, p);
    }
    c.text = body;
    if (c.op == "DrawStr" && tail.size() == 4) {
        c.x = std::atoi(tail[1].c_str());
        c.y = std::atoi(tail[2].c_str());
        c.type = std::atoi(tail[3].c_str());
    } else if (c.op == "MaskBitBlt" && tail.size() == 2) {
        c.x = std::atoi(tail[0].c_str());
        c.y = std::atoi(tail[1].c_str());
    }
    return c;
}

using maptest::TinyDir;

// The cell of the tiny set at column 20, row 30 (cell 860) starts here; the
// sets written below use the same grid.
inline mapmaker::Pt CellPoint(int dx, int dy) {
    mapmaker::Model m;
    return mapmaker::Pt{(m.minX + 20) * 10000 + dx, (m.minY + 30) * 10000 + dy};
}

inline POINT ToPoint(mapmaker::Pt p) { return POINT{p.x, p.y}; }
// A point of that cell, as the renderer takes it.
inline POINT At(int dx, int dy) { return ToPoint(CellPoint(dx, dy)); }

class FrameTest : public ::testing::Test {
protected:
    void TearDown() override {
        ce::drawkit::SetCallLog(nullptr);
        SetDxDraw(nullptr);
    }
    void OpenTiny(const std::string& layout = LayoutIni()) {
        namespace fs = std::filesystem;
        dir = TempFolder("frame");
        fs::copy(TinyDir(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Start(layout);
    }
    void OpenModel(mapmaker::Model m, const std::string& layout = LayoutIni()) {
        dir = TempFolder("model");
        if (m.towns.empty()) m.towns = {mapmaker::Town{2100, "台北市", "中正區", CellPoint(5000, 5000)}};
        if (m.addrWords.empty()) m.addrWords = {"1號"};
        if (m.areaCodes.empty()) m.areaCodes = {"02"};
        mapmaker::WriteStats st;
        ASSERT_TRUE(mapmaker::WriteAll(m, dir, st, nullptr));
        Start(layout);
    }
    // A new layout for the renderer (the next frame uses it).
    void Relayout(const std::string& layout) {
        Write(dir + "/MapLayout.ini", layout);
        int zoom = renderer.GetZoomIndex();
        ASSERT_TRUE(renderer.GetLayout().Load());
        renderer.SetZoomIndex(zoom);
    }
    // Sets the view up without drawing.
    void View(POINT centre, int zoom, bool bird = false, int rotation = 0) {
        renderer.SetZoomIndex(zoom);
        renderer.SetRotation(rotation);
        renderer.GetMainProjection().SetPerspective(bird);
        renderer.SetView(RECT{0, 0, 480, 234});
        renderer.SetCenter(centre);
        dx.SetActiveRect(nullptr);
        RECT all{0, 0, 480, 234};
        dx.FillRect(&all, res.GetBackgroundStartColour(), 0);
        log.clear();
    }
    // A whole frame in the map screen's order.
    void Frame(POINT centre, int zoom, bool bird = false, int rotation = 0) {
        View(centre, zoom, bird, rotation);
        renderer.DrawLayers();
        renderer.DrawRoute();
        renderer.DrawRoadNames();
        renderer.DrawShields();
        renderer.DrawAreaNames();
        renderer.DrawPoints();
    }
    std::vector<Call> Calls(const std::string& op) const {
        std::vector<Call> out;
        for (const std::string& s : log) {
            Call c = ParseCall(s);
            if (c.op == op) out.push_back(c);
        }
        return out;
    }
    std::vector<Call> Texts(int type) const {
        std::vector<Call> out;
        for (const Call& c : Calls("DrawStr"))
            if (c.type == type) out.push_back(c);
        return out;
    }
    bool HasBlit(const std::string& name) const {
        for (const Call& c : Calls("MaskBitBlt"))
            if (c.text == name) return true;
        return false;
    }
    POINT Screen(POINT m) const {
        renderer.GetMainProjectionConst().WorldToScreen(m);
        return m;
    }
    COLORREF PixelColour(POINT s) const {
        uint32_t p = dx.PixelAt(s.x, s.y);  // 0x00RRGGBB
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    COLORREF PixelAtMap(POINT m) const { return PixelColour(Screen(m)); }

    std::string dir;
    CMapData data;
    CDxDraw dx;
    CMapResources res;
    CMapRenderer renderer;
    std::vector<std::string> log;

private:
    void Start(const std::string& layout) {
        Write(dir + "/MapLayout.ini", layout);
        Write(dir + "/Resource.ini", ResourceIni());
        UseFolder(dir);
        ASSERT_TRUE(data.Open());
        SetDxDraw(&dx);
        ASSERT_TRUE(renderer.Init(nullptr, &data, &res));
        ce::drawkit::SetCallLog([this](const std::string& s) { log.push_back(s); });
    }
};

inline std::string Utf8(const CString& s) { return ce::ToUtf8(s.str()); }

}  // namespace rendertest
