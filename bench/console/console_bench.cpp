// The speech library's console tools on big inputs, each against a plain
// reference on the same data in the same run:
//  - reading a 10 MB text file line by line into the console (with its
//    window, progress lines and break checks) against std::getline over a
//    buffered stream;
//  - collecting the folder tree of 100,000 entries against
//    std::filesystem::recursive_directory_iterator collecting its folders.
// CONSOLE_BENCH_QUICK=1 (scripts/bench --quick) makes both inputs a fifth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FolderWalk.h"
#include "StrUtil.h"
#include "TextView.h"
#include "base/ce_text.h"

namespace fs = std::filesystem;
using namespace talk;

namespace {

bool Quick() {
    const char* q = getenv("CONSOLE_BENCH_QUICK");
    return q && *q == '1';
}

// A device root of the benchmark's own with the inputs in it.
struct Inputs {
    std::string root;
    size_t textBytes = 0, lines = 0;
    int entries = 0;
    Inputs() {
        char tmpl[] = "/tmp/console_bench_XXXXXX";
        root = mkdtemp(tmpl);
        setenv("CE_ROOT", root.c_str(), 1);
        size_t want = (Quick() ? 2u : 10u) << 20;
        std::ofstream f(root + "/big.txt", std::ios::binary);
        std::string line;
        for (size_t n = 0; textBytes < want; ++n) {
            line = "line " + std::to_string(n) + " of the console benchmark, some words to read " +
                   std::string(n % 40, 'x') + "\r\n";
            f << line;
            textBytes += line.size();
            ++lines;
        }
        // 10 top folders x 10 folders x files: the rest of the entries.
        int total = Quick() ? 20000 : 100000;
        int filesPerLeaf = (total - 110) / 100;
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b) {
                std::string dir = root + "/tree/d" + std::to_string(a) + "/e" + std::to_string(b);
                fs::create_directories(dir);
                for (int c = 0; c < filesPerLeaf; ++c) std::ofstream(dir + "/f" + std::to_string(c) + ".txt");
            }
        entries = 110 + 100 * filesPerLeaf;
    }
    ~Inputs() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Inputs& Data() {
    static Inputs in;
    return in;
}

struct Counter : CTextFileConsole {
    size_t chars = 0, lines = 0;
    void ProcessLine(WCHAR* t) override {
        chars += WStrLen(t);
        ++lines;
    }
    int WantProgress(unsigned n) override { return n % 1000 == 0; }
};

void BM_ConsoleReadsTextFile(benchmark::State& state) {
    Inputs& in = Data();
    Counter console;
    console.Create(nullptr, 0, 0);
    double consoleTime = 0, plainTime = 0;
    size_t plainLines = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        console.lines = 0;
        if (!console.ReadTextFile(u"\\big.txt", nullptr, 0)) state.SkipWithError("the console could not read the file");
        auto t1 = std::chrono::steady_clock::now();
        std::ifstream f(in.root + "/big.txt");
        std::string line;
        plainLines = 0;
        size_t chars = 0;
        while (std::getline(f, line)) chars += line.size(), ++plainLines;
        benchmark::DoNotOptimize(chars);
        auto t2 = std::chrono::steady_clock::now();
        consoleTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    if (console.lines != plainLines) state.SkipWithError("the two reads saw different line counts");
    double n = double(state.iterations());
    state.counters["console_ms"] = 1000 * consoleTime / n;
    state.counters["getline_ms"] = 1000 * plainTime / n;
    state.counters["ratio"] = plainTime > 0 ? consoleTime / plainTime : 0;
    state.counters["MB"] = double(in.textBytes) / (1 << 20);
    state.counters["lines"] = double(in.lines);
    DestroyAllWindows();
}
BENCHMARK(BM_ConsoleReadsTextFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FolderWalk(benchmark::State& state) {
    Inputs& in = Data();
    double walkTime = 0, fsTime = 0;
    int walked = 0, listed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CPathList paths;
        CollectFolderTree(paths, u"\\tree", 0, 1);
        walked = paths.GetCount();
        auto t1 = std::chrono::steady_clock::now();
        listed = 0;
        for (auto it = fs::recursive_directory_iterator(in.root + "/tree"); it != fs::recursive_directory_iterator();
             ++it)
            if (it->is_directory() && !it->is_symlink()) ++listed;
        ++listed;  // and the start folder, as the walk lists it
        auto t2 = std::chrono::steady_clock::now();
        walkTime += std::chrono::duration<double>(t1 - t0).count();
        fsTime += std::chrono::duration<double>(t2 - t1).count();
    }
    if (walked != listed) state.SkipWithError("the walk and std::filesystem found different folders");
    double n = double(state.iterations());
    state.counters["walk_ms"] = 1000 * walkTime / n;
    state.counters["filesystem_ms"] = 1000 * fsTime / n;
    state.counters["ratio"] = fsTime > 0 ? walkTime / fsTime : 0;
    state.counters["entries"] = in.entries;
    state.counters["folders"] = walked;
}
BENCHMARK(BM_FolderWalk)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
