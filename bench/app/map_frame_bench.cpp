// One whole map screen frame (layers, route, names, shields, area names,
// points, car, overlay, flip) on the demo set and on the map maker's large set (the
// whole island with street grids everywhere towns are), flat and bird view,
// at every zoom index, over a town centre and over open country; each median
// reported as a share of the 13 ms in which the simulated tick redraws. Also
// the start-up of the map (database open, map screen with its styles and
// bitmaps, first frame) and of the program itself, from process start to its
// first map frame on the screen, on both sets.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapOverlay.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviState.h"
#include "base/ce_text.h"
#include "display/ce_display.h"

namespace {

namespace fs = std::filesystem;

enum class Set { kDemo, kLarge };

// The large set, made by the map maker on the first run (again when the
// maker is newer). It holds the styles of the demo set beside its data.
const std::string& LargeDir() {
    static const std::string dir = [] {
        std::string d = APP_BENCH_LARGE_DIR;
        struct stat st {}, maker {};
        bool stale = ::stat((d + "/MapData.dat").c_str(), &st) != 0 ||
                     (::stat(APP_BENCH_MAPMAKER, &maker) == 0 && maker.st_mtime > st.st_mtime);
        if (stale) {
            fs::create_directories(d);
            pid_t pid = ::fork();
            if (pid == 0) {
                const char* argv[] = {APP_BENCH_MAPMAKER, "large", d.c_str(), nullptr};
                ::execv(APP_BENCH_MAPMAKER, const_cast<char* const*>(argv));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        return d;
    }();
    return dir;
}

std::string SetDir(Set set) { return set == Set::kLarge ? LargeDir() : std::string(APP_BENCH_DEVICE_DIR); }

void UseFolder(Set set) {
    std::string dev = SetDir(set);
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

// One map screen over one set. The program folder and the drawing surface
// are process-wide, so one world is alive at a time.
struct World {
    Set set;
    CDxDraw dx;
    CMapData data;
    CMapScreen* screen = nullptr;
    bool opened = false;
    explicit World(Set s) : set(s) {
        Use();
        opened = data.Open();
        screen = new CMapScreen(nullptr, CString(), &data);
        GetNaviState()->SetMode(2);  // browsing: the centre stays where it is put
    }
    ~World() {
        delete screen;
        SetDxDraw(nullptr);
    }
    void Use() {
        UseFolder(set);
        SetDxDraw(&dx);
    }
};

World& TheWorld(Set set) {
    static std::unique_ptr<World> w;
    if (!w || w->set != set) {
        w.reset();
        w = std::make_unique<World>(set);
    }
    w->Use();
    return *w;
}

const POINT kTown{12151700, 2504780};

// The time of each frame of a run, reported against the 13 ms tick as its
// slowest frame and its 99th percentile (on a shared machine the slowest one
// also holds the times the process was not running at all).
class FrameTimes {
public:
    template <class F>
    void Time(F&& frame) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        m_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    void Report(benchmark::State& state) {
        if (m_ms.empty()) return;
        std::sort(m_ms.begin(), m_ms.end());
        state.counters["worst_of_13ms"] = m_ms.back() / 13.0;
        state.counters["p99_of_13ms"] = m_ms[std::min(m_ms.size() - 1, m_ms.size() * 99 / 100)] / 13.0;
    }

private:
    std::vector<double> m_ms;
};
const POINT kCountry{12135000, 2480000};

void MapFrame(benchmark::State& state, Set set) {
    World& w = TheWorld(set);
    if (!w.opened) {
        state.SkipWithError("the map set does not open");
        return;
    }
    int zoom = static_cast<int>(state.range(0));
    bool bird = state.range(1) != 0;
    POINT where = state.range(2) ? kCountry : kTown;
    w.screen->m_ViewMode = bird ? 3 : 2;
    w.screen->SetZoomIndex(zoom);
    RECT r{0, 0, 480, 234};
    w.screen->GetRenderer().SetView(r);
    w.screen->SetMapCenter(where);
    w.screen->SetCarPosition(where);
    w.screen->DrawMapScreen(r, 1);  // warm the block cache
    const uint64_t reads0 = w.data.GetBlockReads();
    FrameTimes times;
    for (auto _ : state) {
        times.Time([&] {
            w.screen->SetMapCenter(where);
            w.screen->DrawMapScreen(r, 1);
        });
    }
    times.Report(state);
    // Blocks read from the file per frame: 0 when the frame's blocks stay in
    // the cache from one frame to the next.
    state.counters["block_reads"] =
        benchmark::Counter(double(w.data.GetBlockReads() - reads0), benchmark::Counter::kAvgIterations);
    if (const char* dir = std::getenv("APP_BENCH_PNG_DIR"))
        ce::display::WritePng(std::string(dir) + "/frame_" + std::to_string(zoom) + (bird ? "b" : "f") +
                                  (state.range(2) ? "_country" : "_town") + (set == Set::kLarge ? "_large" : "") +
                                  ".png",
                              w.dx.GetDraw()->pixels.data(), 480, 234);
    state.SetLabel(std::string(state.range(2) ? "country" : "town") + (bird ? " bird" : " flat") +
                   (set == Set::kLarge ? " large" : ""));
}

void BM_MapFrame(benchmark::State& state) { MapFrame(state, Set::kDemo); }
void BM_MapFrameLarge(benchmark::State& state) { MapFrame(state, Set::kLarge); }

void FrameArgs(benchmark::internal::Benchmark* b) {
    for (int place = 0; place < 2; ++place)
        for (int bird = 0; bird < 2; ++bird)
            for (int z = 0; z < 10; ++z) b->Args({z, bird, place});
}

double MedianOf13ms(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2] / 13.0;
}

BENCHMARK(BM_MapFrame)->Apply(FrameArgs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
    ->ComputeStatistics("of_13ms", MedianOf13ms);
BENCHMARK(BM_MapFrameLarge)->Apply(FrameArgs)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true)->ComputeStatistics("of_13ms", MedianOf13ms);

// The overlay of a town frame at zoom 7, its bitmaps loaded.
CMapOverlay* OverlayOverTown(World& w) {
    RECT r{0, 0, 480, 234};
    w.screen->SetZoomIndex(7);
    w.screen->SetMapCenter(kTown);
    w.screen->DrawMapScreen(r, 1);
    CMapOverlay* overlay = GetMapOverlay();
    overlay->SetScreen(w.screen);
    overlay->RefreshStatusBlock(nullptr, r);
    return overlay;
}

// The per-tick refresh of the overlay's GPS and clock blocks alone.
void StatusRefresh(benchmark::State& state, Set set) {
    World& w = TheWorld(set);
    RECT r{0, 0, 480, 234};
    CMapOverlay* overlay = OverlayOverTown(w);
    FrameTimes times;
    for (auto _ : state) times.Time([&] { overlay->RefreshStatusBlock(nullptr, r); });
    times.Report(state);
}
void BM_StatusRefresh(benchmark::State& state) { StatusRefresh(state, Set::kDemo); }
void BM_StatusRefreshLarge(benchmark::State& state) { StatusRefresh(state, Set::kLarge); }
BENCHMARK(BM_StatusRefresh)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
    ->ComputeStatistics("of_13ms", MedianOf13ms);
BENCHMARK(BM_StatusRefreshLarge)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
    ->ComputeStatistics("of_13ms", MedianOf13ms);

// The overlay's own share of a frame: everything it draws over the map.
void OverlayDraw(benchmark::State& state) {
    CMapOverlay* overlay = OverlayOverTown(TheWorld(Set::kDemo));
    FrameTimes times;
    for (auto _ : state) times.Time([&] { overlay->Draw(0, 0, 480, 234, 1, 0); });
    times.Report(state);
}
void BM_OverlayDraw(benchmark::State& state) { OverlayDraw(state); }
BENCHMARK(BM_OverlayDraw)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
    ->ComputeStatistics("of_13ms", MedianOf13ms);

// Pen to screen while the map is dragged: from the pen's move reaching the
// map screen to the shifted frame flipped, 10 pixels a move, in both views.
void DragToScreen(benchmark::State& state, Set set) {
    World& w = TheWorld(set);
    w.screen->m_ViewMode = state.range(0) ? 3 : 2;
    w.screen->SetZoomIndex(7);
    w.screen->SetMapCenter(kTown);
    w.screen->GetResources().m_Dragging = 1;
    POINT from{240, 117};
    int step = 0;
    w.screen->DrawWhileDragging(from, POINT{250, 117});
    FrameTimes times;
    for (auto _ : state) {
        POINT to{240 + (step % 2 ? -10 : 10), 117};
        ++step;
        times.Time([&] { w.screen->DrawWhileDragging(from, to); });
    }
    w.screen->GetResources().m_Dragging = 0;
    times.Report(state);
    state.SetLabel(state.range(0) ? "bird" : "flat");
}
void BM_DragToScreen(benchmark::State& state) { DragToScreen(state, Set::kDemo); }
void BM_DragToScreenLarge(benchmark::State& state) { DragToScreen(state, Set::kLarge); }
BENCHMARK(BM_DragToScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
    ->ComputeStatistics("of_13ms", MedianOf13ms);
BENCHMARK(BM_DragToScreenLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true)->ComputeStatistics("of_13ms", MedianOf13ms);

// A frame while a planned route is followed on the demo set: the route, its
// flags, the top bar and trip block, and in the split view the junction
// close-up with its guide arrow.
void RouteFrame(benchmark::State& state) {
    World& w = TheWorld(Set::kDemo);
    CNaviGuide* guide = w.screen->GetGuide();
    if (!guide) {
        state.SkipWithError("no guidance engine");
        return;
    }
    static bool planned = false;
    if (!planned) {
        PlaceRecord from{}, to{};
        from.x = kTown.x, from.y = kTown.y;
        to.x = kTown.x + 3000, to.y = kTown.y + 2000;
        guide->GetRoutePoints()->Clear();
        guide->GetRoutePoints()->SetStart(from);
        guide->GetRoutePoints()->SetDestination(to);
        const int methods[3] = {1, 1, 1};
        planned = guide->PlanRoute(methods, false);
    }
    if (!planned || guide->GetRouteItemCount() < 3) {
        state.SkipWithError("no route planned");
        return;
    }
    w.screen->ShowRoute(true);
    // The car on the route's third item, followed in 2D.
    const RouteItem& item = guide->GetRouteItems()[2];
    std::vector<POINT> pts;
    w.data.GetNaviData().GetLinkPoints(item.cell, item.link, pts);
    POINT car = pts.empty() ? kTown : pts.front();
    g_CarRoadPosition.area = item.cell;
    g_CarRoadPosition.link = item.link;
    w.screen->SetCarPosition(car);
    w.screen->m_ViewMode = 2;
    w.screen->SetZoomIndex(static_cast<int>(state.range(0)));
    GetNaviState()->SetMode(1);
    SetOpenInterSection(true);
    w.screen->SetSplitView(state.range(1) ? 1 : 0);
    RECT r{0, 0, 480, 234};
    w.screen->DrawMapScreen(r, 1);
    const uint64_t reads0 = w.data.GetBlockReads();
    FrameTimes times;
    for (auto _ : state) times.Time([&] { w.screen->DrawMapScreen(r, 1); });
    times.Report(state);
    state.counters["block_reads"] =
        benchmark::Counter(double(w.data.GetBlockReads() - reads0), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(1) ? "route split" : "route");
    w.screen->SetSplitView(0);
    w.screen->ShowRoute(false);
    GetNaviState()->SetMode(2);
    g_CarRoadPosition = CarRoadPosition{};
}
void BM_MapFrameRoute(benchmark::State& state) { RouteFrame(state); }
BENCHMARK(BM_MapFrameRoute)->ArgsProduct({{3, 7, 9}, {0, 1}})->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true)->ComputeStatistics("of_13ms", MedianOf13ms);

void StartupToFirstFrame(benchmark::State& state, Set set) {
    UseFolder(set);
    for (auto _ : state) {
        CDxDraw dx;
        SetDxDraw(&dx);
        CMapData data;
        data.Open();
        CMapScreen screen(nullptr, CString(), &data);
        screen.SetZoomIndex(7);
        screen.SetCarPosition(kTown);
        screen.SetMapCenter(kTown);
        RECT r{0, 0, 480, 234};
        screen.DrawMapScreen(r, 1);
        SetDxDraw(nullptr);
    }
}
void BM_StartupToFirstFrame(benchmark::State& state) { StartupToFirstFrame(state, Set::kDemo); }
void BM_StartupToFirstFrameLarge(benchmark::State& state) { StartupToFirstFrame(state, Set::kLarge); }
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToFirstFrameLarge)->Unit(benchmark::kMillisecond)->Iterations(5);

// Whether the program has said on its debugging channel that its first map
// frame is on the screen.
bool FirstFrameSaid(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("Map screen: first frame on the screen") != std::string::npos;
}

// The program itself, from process start until its first map frame is on
// the screen, in a device tree of its own (the device tree's program and
// libraries with the set's data) on the headless screen. Every start finds
// the car where an earlier run left it, in the town centre, and no other
// file of that run.
void ProcessStartup(benchmark::State& state, Set set) {
    const char* const kWritten[] = {"BestPath.trk", "CarInfo.dat", "HisDest.dat", "Home.dat", "Config.ini"};
    auto written = [&](const std::string& n) {
        return std::find(std::begin(kWritten), std::end(kWritten), n) != std::end(kWritten);
    };
    fs::path root = fs::temp_directory_path() / ("app_bench_" + std::to_string(::getpid()));
    fs::path dev = root / "SDMMC" / "tarvik";
    fs::remove_all(root);
    fs::create_directories(dev);
    std::vector<fs::path> from{APP_BENCH_DEVICE_DIR};
    if (set == Set::kLarge) from.push_back(SetDir(set));  // its data over the demo set's
    for (const fs::path& dir : from)
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (written(n)) continue;
            fs::remove_all(dev / n);
            fs::copy(e.path(), dev / n, fs::copy_options::recursive);
        }
    fs::path config = fs::path(SetDir(set)) / "Config.ini", log = root / "debug.log";
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* n : kWritten) fs::remove(dev / n);
        fs::copy_file(config, dev / "Config.ini");
        {
            std::ofstream car(dev / "CarInfo.dat", std::ios::binary);
            int32_t xy[2] = {kTown.x, kTown.y};
            double heading[2] = {0, 0};
            car.write(reinterpret_cast<const char*>(xy), sizeof xy);
            car.write(reinterpret_cast<const char*>(heading), sizeof heading);
        }
        fs::remove(log);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            setenv("CE_ROOT", root.c_str(), 1);
            setenv("CE_DISPLAY", "headless", 1);
            setenv("CE_AUDIO", "null", 1);
            setenv("CE_DEBUGLOG", log.c_str(), 1);
            std::string exe = (dev / "tarvik.exe").string();
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        bool shown = false;
        while (!(shown = FirstFrameSaid(log)) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        kill(pid, SIGTERM);
        int st;
        waitpid(pid, &st, 0);
        totalMs += ms;
        state.counters["startup_ms"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
        if (!shown) state.SkipWithError("no first map frame within 20 s");
        state.ResumeTiming();
        if (!shown) break;
    }
    fs::remove_all(root);
}
void BM_ProcessStartup(benchmark::State& state) { ProcessStartup(state, Set::kDemo); }
void BM_ProcessStartupLarge(benchmark::State& state) { ProcessStartup(state, Set::kLarge); }
BENCHMARK(BM_ProcessStartup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcessStartupLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
