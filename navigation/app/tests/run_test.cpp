// tarvik.exe as a user starts it: from a device tree of its own, on the
// headless screen, with a replayed drive on its GPS port.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A device tree of its own: the program, its libraries and the demo data,
// hard-linked; the files the program writes are real copies.
std::string MakeTree(const std::string& name, bool withConfig) {
    fs::path root = fs::path(TARVIK_SCRATCH) / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path dev = root / "SDMMC" / "tarvik";
    fs::create_directories(dev);
    for (const auto& e : fs::directory_iterator(TARVIK_DEVICE_DIR)) {
        std::string n = e.path().filename().string();
        if (n == "Config.ini" || n == "CarInfo.dat" || n == "BestPath.trk" || n == "HisDest.dat" || n == "Home.dat")
            continue;
        if (e.is_directory()) fs::copy(e.path(), dev / n, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        else fs::create_hard_link(e.path(), dev / n);
    }
    if (withConfig) fs::copy_file(fs::path(TARVIK_DEVICE_DIR) / "Config.ini", dev / "Config.ini");
    return root.string();
}

struct RunResult {
    int status = -1;
    bool exited = false;
    double seconds = 0;
};

pid_t Spawn(const std::string& root, const std::string& script, const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid == 0) {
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

RunResult Wait(pid_t pid, int timeoutSeconds) {
    RunResult r;
    auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        int st = 0;
        pid_t w = waitpid(pid, &st, WNOHANG);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (w == pid) {
            r.exited = WIFEXITED(st);
            r.status = r.exited ? WEXITSTATUS(st) : -1;
            return r;
        }
        if (r.seconds > timeoutSeconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string WriteScript(const std::string& root, const std::string& text) {
    std::string p = root + "/script.txt";
    std::ofstream(p) << text;
    return p;
}

}  // namespace

TEST(TarvikRun, WithoutConfigIniItEndsWithCodeOne) {
    std::string root = MakeTree("noconfig", false);
    std::string shot = root + "/shot.png";
    RunResult r = Wait(Spawn(root, WriteScript(root, "wait 500\nshot " + shot + "\nquit\n"), {}), 30);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(shot));  // no window ever painted
    EXPECT_FALSE(fs::exists(root + "/SDMMC/tarvik/CarInfo.dat"));
}

TEST(TarvikRun, StartsFollowsTheDriveAndShutsDownInOrder) {
    std::string root = MakeTree("drive", true);
    std::string dev = root + "/SDMMC/tarvik";
    // A car position from an earlier run, in the demo town.
    {
        std::ofstream f(dev + "/CarInfo.dat", std::ios::binary);
        int32_t x = 12151000, y = 2504000;
        double h = 0, reserved = 0;
        f.write(reinterpret_cast<char*>(&x), 4);
        f.write(reinterpret_cast<char*>(&y), 4);
        f.write(reinterpret_cast<char*>(&h), 8);
        f.write(reinterpret_cast<char*>(&reserved), 8);
    }
    std::string log = root + "/drive.nmea";
    ASSERT_EQ(std::system((std::string(TARVIK_NMEA) + " make -o " + log + " >/dev/null").c_str()), 0);
    std::string ptyFile = root + "/pty";
    std::string cmd = std::string(TARVIK_NMEA) + " replay " + log + " --speed 4 --loop > " + ptyFile + " & echo $! > " +
                      root + "/replay.pid";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string pty;
    for (int i = 0; i < 100 && pty.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(ptyFile) >> pty;
    }
    ASSERT_FALSE(pty.empty());
    std::string s1 = root + "/first.png", s2 = root + "/later.png";
    pid_t pid = Spawn(root, WriteScript(root, "wait 2500\nshot " + s1 + "\nwait 2500\nshot " + s2 + "\nquit\n"),
                      {"CE_COM1=" + pty, "CE_DEBUGLOG=" + root + "/debug.log"});
    // A second start while the first runs ends at once, without a window.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::string other = root + "/second.png";
    RunResult second = Wait(Spawn(root, WriteScript(root + "/..", "wait 800\nshot " + other + "\nquit\n"), {}), 20);
    RunResult first = Wait(pid, 60);
    int rp = 0;
    std::ifstream(root + "/replay.pid") >> rp;
    if (rp > 0) kill(rp, SIGTERM);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
    EXPECT_LT(second.seconds, 0.8);
    EXPECT_FALSE(fs::exists(other));
    ASSERT_TRUE(first.exited) << "the first copy did not end by itself";
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(fs::exists(s1));
    EXPECT_TRUE(fs::exists(s2));
    // The car position of the drive was saved at shut-down.
    std::ifstream f(dev + "/CarInfo.dat", std::ios::binary);
    int32_t x = 0, y = 0;
    f.read(reinterpret_cast<char*>(&x), 4);
    f.read(reinterpret_cast<char*>(&y), 4);
    EXPECT_GT(x, 12140000);
    EXPECT_LT(x, 12170000);
    EXPECT_GT(y, 2495000);
    EXPECT_LT(y, 2515000);
    EXPECT_FALSE(x == 12151000 && y == 2504000) << "position not taken from the drive";
    EXPECT_TRUE(fs::exists(dev + "/BestPath.trk"));  // created when missing
    // The reader thread was still receiving the looped drive when the window
    // closed; once the window's destruction is done no thread but the one
    // that ran it may be left (the program says which ones are).
    std::ifstream debug(root + "/debug.log", std::ios::binary);
    std::string line, account;
    const std::string tag = "Shut-down done; other threads running: ";
    while (std::getline(debug, line))
        if (line.rfind(tag, 0) == 0) account = line.substr(tag.size());
    if (!account.empty() && account.back() == '\r') account.pop_back();
    EXPECT_EQ(account, "none") << "threads left after the shut-down (empty: the shut-down never finished)";
}

TEST(TarvikRun, MissingOrDamagedMapFilesLeaveTheScreenBlankAndTheProgramRunning) {
    std::string root = MakeTree("damaged", true);
    std::string dev = root + "/SDMMC/tarvik";
    fs::remove(dev + "/MapLayout.ini");
    fs::remove(dev + "/MapData.dat");
    {
        fs::remove(dev + "/Resource.ini");
        std::ofstream f(dev + "/Resource.ini", std::ios::binary);
        f << "ColorFreeWayDay = \xff\xfe,,\r\n\x01\x02 garbage without equals\r\n";
    }
    {
        fs::remove(dev + "/NaviData.dat");
        std::ofstream f(dev + "/NaviData.dat", std::ios::binary);
        f << "short";
    }
    std::string shot = root + "/blank.png";
    RunResult r = Wait(Spawn(root, WriteScript(root, "wait 1500\nshot " + shot + "\nquit\n"), {}), 30);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(shot));
}
