// What the run tests of tarvik.exe share: a device tree of the test's own,
// the car position an earlier run left, and the screen shots the program
// writes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/ce_display.h"

namespace tarvik_test {

// A device tree of its own: the program, its libraries and the demo data,
// hard-linked; the files the program writes are real copies. A file a test
// changes must be replaced (fs::remove first), never written through its link.
inline std::string MakeTree(const std::string& name, bool withConfig) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(TARVIK_SCRATCH) / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path dev = root / "SDMMC" / "tarvik";
    fs::create_directories(dev);
    for (const auto& e : fs::directory_iterator(TARVIK_DEVICE_DIR)) {
        std::string n = e.path().filename().string();
        if (n == "Config.ini" || n == "CarInfo.dat" || n == "BestPath.trk" || n == "HisDest.dat" || n == "Home.dat" ||
            n == "PathDest.dat")
            continue;
        if (e.is_directory()) fs::copy(e.path(), dev / n, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        else fs::create_hard_link(e.path(), dev / n);
    }
    if (withConfig) fs::copy_file(fs::path(TARVIK_DEVICE_DIR) / "Config.ini", dev / "Config.ini");
    return root.string();
}

// The program of the tree under ROOT, started on the headless screen with no
// sound card, running SCRIPT (none if empty) with ENV's VAR=VALUE pairs added;
// its standard error goes to STDERRFILE when one is named.
inline pid_t Spawn(const std::string& root, const std::string& script, const std::vector<std::string>& env,
                   const std::string& stderrFile = std::string()) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!stderrFile.empty() && !std::freopen(stderrFile.c_str(), "w", stderr)) _exit(126);
        setenv("CE_ROOT", root.c_str(), 1);
        setenv("CE_DISPLAY", "headless", 1);
        setenv("CE_AUDIO", "null", 1);
        if (!script.empty()) setenv("CE_SCRIPT", script.c_str(), 1);
        for (const std::string& kv : env) putenv(strdup(kv.c_str()));
        std::string exe = root + "/SDMMC/tarvik/tarvik.exe";
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The car position of an earlier run ("CarInfo.dat"), in map units.
inline void WriteCarInfo(const std::string& dev, int32_t x, int32_t y) {
    std::ofstream f(dev + "/CarInfo.dat", std::ios::binary);
    double h = 0, reserved = 0;
    f.write(reinterpret_cast<char*>(&x), 4);
    f.write(reinterpret_cast<char*>(&y), 4);
    f.write(reinterpret_cast<char*>(&h), 8);
    f.write(reinterpret_cast<char*>(&reserved), 8);
}

// A screen shot of the program (480 x 234, 0x00RRGGBB); empty when missing.
struct Shot {
    std::basic_string<uint32_t> px;
    int width = 0, height = 0;
    bool Read(const std::string& path) {
        px.clear();
        return ce::display::ReadPng(path, px, width, height) && width == 480 && height == 234;
    }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * 480 + static_cast<size_t>(x)] & 0xFFFFFF; }
};

}  // namespace tarvik_test
