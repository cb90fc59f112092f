// One whole map screen frame (layers, route, names, shields, area names,
// points, car, flip) on the demo set, flat and bird view, at every zoom
// index, over a town centre and over open country; each median reported as
// a share of the 13 ms in which the simulated tick redraws. Also the start-up
// of the map: database open, map screen with its styles and bitmaps, first
// frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <string>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviState.h"
#include "base/ce_text.h"
#include "display/ce_display.h"
#include <cstdlib>

namespace {

void UseDeviceFolder() {
    std::string dev = APP_BENCH_DEVICE_DIR;
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

struct World {
    CDxDraw dx;
    CMapData data;
    CMapScreen* screen = nullptr;
    World() {
        UseDeviceFolder();
        SetDxDraw(&dx);
        data.Open();
        screen = new CMapScreen(nullptr, CString(), &data);
        GetNaviState()->SetMode(2);  // browsing: the centre stays where it is put
    }
    ~World() {
        delete screen;
        SetDxDraw(nullptr);
    }
};

World& TheWorld() {
    static World w;
    return w;
}

const POINT kTown{12151700, 2504780};
const POINT kCountry{12135000, 2480000};

void BM_MapFrame(benchmark::State& state) {
    World& w = TheWorld();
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
    for (auto _ : state) {
        w.screen->SetMapCenter(where);
        w.screen->DrawMapScreen(r, 1);
    }
    if (const char* dir = std::getenv("APP_BENCH_PNG_DIR"))
        ce::display::WritePng(std::string(dir) + "/frame_" + std::to_string(zoom) + (bird ? "b" : "f") +
                                  (state.range(2) ? "_country" : "_town") + ".png",
                              w.dx.GetDraw()->pixels.data(), 480, 234);
    state.SetLabel(std::string(state.range(2) ? "country" : "town") + (bird ? " bird" : " flat"));
}

void FrameArgs(benchmark::internal::Benchmark* b) {
    for (int place = 0; place < 2; ++place)
        for (int bird = 0; bird < 2; ++bird)
            for (int z = 0; z < 10; ++z) b->Args({z, bird, place});
}

BENCHMARK(BM_MapFrame)->Apply(FrameArgs)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
    ->ComputeStatistics("of_13ms", [](const std::vector<double>& v) {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2] / 13.0;
    });

void BM_StartupToFirstFrame(benchmark::State& state) {
    UseDeviceFolder();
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
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program itself, from process start until its start-up load has made
// "BestPath.trk" (its last step before the first map frame is drawn), in a
// device tree of its own on the headless screen.
void BM_ProcessStartup(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("app_bench_" + std::to_string(::getpid()));
    fs::path dev = root / "SDMMC" / "tarvik";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root);
        fs::create_directories(dev);
        for (const auto& e : fs::directory_iterator(APP_BENCH_DEVICE_DIR)) {
            std::string n = e.path().filename().string();
            if (n == "BestPath.trk" || n == "CarInfo.dat") continue;
            fs::copy(e.path(), dev / n, fs::copy_options::recursive);
        }
        fs::path trip = dev / "BestPath.trk";
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            setenv("CE_ROOT", root.c_str(), 1);
            setenv("CE_DISPLAY", "headless", 1);
            setenv("CE_AUDIO", "null", 1);
            std::string exe = (dev / "tarvik.exe").string();
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        while (!fs::exists(trip) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        kill(pid, SIGTERM);
        int st;
        waitpid(pid, &st, 0);
        state.counters["startup_ms"] = ms;
        state.ResumeTiming();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_ProcessStartup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
