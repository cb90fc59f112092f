// The resident memory of the running program on the large set while it
// plans a long route: the program is started from a device tree of its own
// (the device tree's program and libraries with the large set's data) on
// the headless screen, with a trip from Taipei to Kaohsiung left as the last
// one; the script answers the resume offer, the route is planned and the
// program runs on for a few seconds. The peak (VmHWM) and the resident size
// at the end are read from /proc. The reference is the same program started
// without a trip, which never plans: the difference is what planning holds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// kB of a "Vm...:" line of /proc/<pid>/status; 0 when the process is gone.
long StatusKb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

void PutRecord(std::vector<char>& rec, size_t at, const std::u16string& name, int x, int y, int slot) {
    for (size_t i = 0; i < name.size() && i < 49; ++i) std::memcpy(&rec[at + 2 * i], &name[i], 2);
    int32_t v[3] = {x, y, slot};
    std::memcpy(&rec[at + 100], v, sizeof v);
}

struct Run {
    long peakKb = 0, endKb = 0;
    bool planned = false;
};

Run RunProgram(bool withTrip) {
    fs::path root = fs::temp_directory_path() / ("memory_bench_" + std::to_string(::getpid()));
    fs::path dev = root / "SDMMC" / "tarvik";
    fs::remove_all(root);
    fs::create_directories(dev);
    const char* const kWritten[] = {"BestPath.trk", "CarInfo.dat", "HisDest.dat", "Home.dat", "PathDest.dat"};
    for (const fs::path& dir : {fs::path(MEMORY_BENCH_DEVICE_DIR), fs::path(MEMORY_BENCH_LARGE_DIR)})
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (std::find(std::begin(kWritten), std::end(kWritten), n) != std::end(kWritten)) continue;
            fs::remove_all(dev / n);
            fs::copy(e.path(), dev / n, fs::copy_options::recursive);
        }
    const int carX = 12151700, carY = 2504780;  // Taipei
    {
        std::ofstream car(dev / "CarInfo.dat", std::ios::binary);
        int32_t xy[2] = {carX, carY};
        double heading[2] = {0, 0};
        car.write(reinterpret_cast<const char*>(xy), sizeof xy);
        car.write(reinterpret_cast<const char*>(heading), sizeof heading);
    }
    if (withTrip) {
        std::vector<char> rec(4480, 0);
        int32_t head[3] = {0, 0, 2};
        std::memcpy(rec.data(), head, sizeof head);
        PutRecord(rec, 12, u"車子位置", carX, carY, 0);
        PutRecord(rec, 12 + 112, u"目的地", 12030000, 2263000, 3);  // Kaohsiung
        std::ofstream(dev / "PathDest.dat", std::ios::binary).write(rec.data(), std::streamsize(rec.size()));
    }
    // Enter answers the resume offer (half a second after the first paint).
    fs::path script = root / "script.txt", log = root / "debug.log";
    std::ofstream(script) << "wait 2500\nkey 13\nwait 5000\n";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("CE_ROOT", root.c_str(), 1);
        setenv("CE_DISPLAY", "headless", 1);
        setenv("CE_AUDIO", "null", 1);
        setenv("CE_SCRIPT", script.c_str(), 1);
        setenv("CE_DEBUGLOG", log.c_str(), 1);
        std::string exe = (dev / "tarvik.exe").string();
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(7)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const long hwm = StatusKb(pid, "VmHWM:");
        if (hwm == 0) break;
        r.peakKb = std::max(r.peakKb, hwm);
        r.endKb = StatusKb(pid, "VmRSS:");
    }
    kill(pid, SIGTERM);
    int st;
    waitpid(pid, &st, 0);
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    r.planned = withTrip && text.find("nothing planned") == std::string::npos &&
                text.find("not offered") == std::string::npos;
    fs::remove_all(root);
    return r;
}

void BM_ResidentWhilePlanning(benchmark::State& state) {
    Run plan, idle;
    for (auto _ : state) {
        plan = RunProgram(true);
        idle = RunProgram(false);
    }
    if (plan.peakKb == 0 || idle.peakKb == 0) {
        state.SkipWithError("the program did not run");
        return;
    }
    state.counters["peak_rss_mb"] = double(plan.peakKb) / 1024.0;
    state.counters["end_rss_mb"] = double(plan.endKb) / 1024.0;
    state.counters["idle_peak_rss_mb"] = double(idle.peakKb) / 1024.0;
    state.counters["planning_adds_mb"] = double(plan.peakKb - idle.peakKb) / 1024.0;
    state.counters["within_64mb"] = plan.peakKb <= 64 * 1024;
    state.counters["trip_taken"] = plan.planned;
}
BENCHMARK(BM_ResidentWhilePlanning)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
