// The whole program on its own device tree, driven by a script as a user
// drives it: the menu key, the settings page, a choice; the choice is in
// "Config.ini" and the next start shows it chosen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tarvik_tree.h"

namespace {

int RunProgram(const std::string& root, const std::string& script) {
    std::string path = root + "/script.txt";
    std::ofstream(path) << script;
    pid_t pid = tarvik_test::Spawn(root, path, {});
    auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(60)) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Pixels of a rectangle that differ between two shots.
int Differ(const tarvik_test::Shot& a, const tarvik_test::Shot& b, int l, int t, int r, int bt) {
    int n = 0;
    for (int y = t; y < bt; ++y)
        for (int x = l; x < r; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

}  // namespace

TEST(MenuRun, ACarColourChosenFromTheMapHoldsAfterARestart) {
    std::string root = tarvik_test::MakeTree("menurun", true);
    std::string dev = root + "/SDMMC/tarvik";
    ASSERT_NE(Read(dev + "/Config.ini").find("CarType=0"), std::string::npos);
    const std::string open = "wait 2500\nkey 120\nwait 500\ntap 83 192\nwait 500\ntap 397 31\nwait 500\n";
    // The car colour page opens on the stored colour (0); red (2) is taken.
    ASSERT_EQ(RunProgram(root, open + "shot " + root + "/before.png\ntap 397 31\nwait 800\nquit\n"), 0);
    std::string config = Read(dev + "/Config.ini");
    EXPECT_NE(config.find("CarType=2\r\n"), std::string::npos) << config;
    // The next start: the same page shows red chosen.
    ASSERT_EQ(RunProgram(root, open + "shot " + root + "/after.png\nwait 200\nquit\n"), 0);
    tarvik_test::Shot before, after;
    ASSERT_TRUE(before.Read(root + "/before.png"));
    ASSERT_TRUE(after.Read(root + "/after.png"));
    EXPECT_GT(Differ(before, after, 9, 5, 157, 57), 100);     // the first colour no longer chosen
    EXPECT_GT(Differ(before, after, 323, 5, 471, 57), 100);   // red chosen
    EXPECT_EQ(Differ(before, after, 166, 5, 314, 57), 0);     // yellow as it was
}
