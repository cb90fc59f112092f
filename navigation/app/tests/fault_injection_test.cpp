// tarvik.exe on a failing storage card: started from a copy of the device
// tree with one of its files in turn missing, cut short, overwritten with
// noise, made a folder, or failing every read (the file layer's test hook),
// and driven for a few seconds by a replayed GPS drive. Every run must end by
// itself, normally, and leave the user's files whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Damage { kMissing, kCutShort, kNoise, kFolder, kReadError };

const char* NameOf(Damage d) {
    switch (d) {
    case Damage::kMissing: return "missing";
    case Damage::kCutShort: return "cut short";
    case Damage::kNoise: return "noise";
    case Damage::kFolder: return "a folder";
    case Damage::kReadError: return "read error";
    }
    return "";
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The user's own files, as an earlier drive left them: the car position, the
// home and three history places, a trip record and a planned trip.
std::map<std::string, std::string> UserFiles() {
    auto place = [](int32_t x, int32_t y, const char* name) {
        std::string r(80, '\0');
        int32_t kind = 1;
        std::memcpy(&r[0], &kind, 4);
        std::memcpy(&r[8], name, std::strlen(name));
        std::memcpy(&r[68], &x, 4);
        std::memcpy(&r[72], &y, 4);
        return r;
    };
    std::string car(24, '\0');
    int32_t xy[2] = {12151000, 2504000};
    double heading = 90.0, reserved = 0.392896432;
    std::memcpy(&car[0], xy, 8);
    std::memcpy(&car[8], &heading, 8);
    std::memcpy(&car[16], &reserved, 8);
    // A trip record: method, counter, one entry (name, position, index).
    std::string trip(4480, '\0');
    int32_t head[3] = {0, 1, 1}, entry[3] = {12152000, 2505000, 3};
    std::memcpy(&trip[0], head, 12);
    std::memcpy(&trip[12], u"Two", 6);
    std::memcpy(&trip[12 + 100], entry, 12);
    return {
        {"CarInfo.dat", car},
        {"Home.dat", place(12151500, 2504500, "Home")},
        {"HisDest.dat", place(12150000, 2503000, "One") + place(12152000, 2505000, "Two") +
                            place(12153000, 2502000, "Three")},
        {"BestPath.trk", trip},
        {"PathDest.dat", trip},
    };
}

bool IsProgramOrLibrary(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    return std::memcmp(head, "\x7f" "ELF", 4) == 0;
}

// Device-relative names (below SDMMC/tarvik) of every file the program may
// read: the built tree's data and the user files; programs and libraries are
// the loader's business and stay whole.
std::vector<std::string> FilesToDamage() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(TARVIK_DEVICE_DIR)) {
        if (!e.is_regular_file() || IsProgramOrLibrary(e.path())) continue;
        std::string rel = fs::relative(e.path(), TARVIK_DEVICE_DIR).string();
        if (!UserFiles().count(rel)) out.push_back(rel);
    }
    for (const auto& [name, bytes] : UserFiles()) out.push_back(name);
    std::sort(out.begin(), out.end());
    // FAULT_FILES=part runs only the files whose name holds it (to look at one).
    if (const char* only = std::getenv("FAULT_FILES"); only && *only)
        out.erase(std::remove_if(out.begin(), out.end(), [&](auto& f) { return f.find(only) == std::string::npos; }),
                  out.end());
    return out;
}

// A device tree of the run's own: the built data hard-linked (a damaged file
// is replaced, never written through its link), the settings and the user
// files as real copies, since the program rewrites them.
fs::path MakeTree(const fs::path& root) {
    fs::remove_all(root);
    fs::path dev = root / "SDMMC" / "tarvik";
    fs::create_directories(dev);
    for (const auto& e : fs::recursive_directory_iterator(TARVIK_DEVICE_DIR)) {
        fs::path to = dev / fs::relative(e.path(), TARVIK_DEVICE_DIR);
        if (e.is_directory()) {
            fs::create_directories(to);
        } else if (!UserFiles().count(fs::relative(e.path(), TARVIK_DEVICE_DIR).string())) {
            if (e.path().extension() == ".ini") fs::copy_file(e.path(), to);
            else fs::create_hard_link(e.path(), to);
        }
    }
    for (const auto& [name, bytes] : UserFiles()) WriteAll(dev / name, bytes);
    return dev;
}

struct Outcome {
    std::string problems;  // empty: the run held up
};

// One run: the file damaged, the program started with a replayed drive on
// its GPS port, a few seconds of driving, then the script ends it.
Outcome RunOnce(const std::string& rel, Damage damage, int index, const std::string& drive) {
    Outcome o;
    auto fail = [&](const std::string& s) { o.problems += "  " + s + "\n"; };
    const fs::path root = fs::path(TARVIK_SCRATCH) / ("fault_" + std::to_string(int(damage)) + "_" +
                                                     std::to_string(index) + "_" + std::to_string(getpid()));
    const fs::path dev = MakeTree(root);
    const fs::path target = dev / rel;
    const std::string original = ReadAll(target);
    std::vector<std::string> env;
    fs::remove(target);
    switch (damage) {
    case Damage::kMissing: break;
    case Damage::kCutShort: WriteAll(target, original.substr(0, original.size() / 2)); break;
    case Damage::kNoise: {
        std::mt19937 rng(unsigned(index) * 7919u + 1);
        std::string noise(std::max<size_t>(original.size(), 64), '\0');
        for (char& c : noise) c = char(rng());
        WriteAll(target, noise);
        break;
    }
    case Damage::kFolder: fs::create_directory(target); break;
    case Damage::kReadError:
        WriteAll(target, original);
        env.push_back("CE_FAIL_READS=" + target.string());
        break;
    }
    // What the user files hold now, damaged or not, to compare afterwards.
    std::map<std::string, std::string> before;
    for (const auto& [name, bytes] : UserFiles())
        if (fs::is_regular_file(dev / name)) before[name] = ReadAll(dev / name);

    const fs::path ptyFile = root / "pty", replayPid = root / "replay.pid";
    std::string cmd = std::string(TARVIK_NMEA) + " replay " + drive + " --speed 8 --loop > " + ptyFile.string() +
                      " 2>/dev/null & echo $! > " + replayPid.string();
    if (std::system(cmd.c_str()) != 0) {
        fail("the drive could not be replayed");
        return o;
    }
    std::string pty;
    for (int i = 0; i < 200 && pty.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(ptyFile) >> pty;
    }
    const fs::path script = root / "script.txt", log = root / "debug.log";
    WriteAll(script, "wait 3000\nquit\n");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("CE_ROOT", root.c_str(), 1);
        setenv("CE_DISPLAY", "headless", 1);
        setenv("CE_AUDIO", "null", 1);
        setenv("CE_SCRIPT", script.c_str(), 1);
        setenv("CE_DEBUGLOG", log.c_str(), 1);
        setenv("CE_COM1", pty.c_str(), 1);
        for (const std::string& kv : env) putenv(strdup(kv.c_str()));
        std::string exe = (dev / "tarvik.exe").string();
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A hang is a finding; the limit leaves room for a sanitizer build.
    int st = 0;
    bool ended = false;
    for (auto t0 = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - t0 < std::chrono::seconds(90);) {
        if (waitpid(pid, &st, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    int rp = 0;
    std::ifstream(replayPid) >> rp;
    if (rp > 0) kill(rp, SIGTERM);

    if (!ended) fail("hung: still running after 90 s");
    else if (WIFSIGNALED(st)) fail("ended by signal " + std::to_string(WTERMSIG(st)) + " (" + strsignal(WTERMSIG(st)) + ")");
    else if (WEXITSTATUS(st) != 0 && !(rel == "Config.ini" && WEXITSTATUS(st) == 1))
        fail("exit code " + std::to_string(WEXITSTATUS(st)));  // only a missing Config.ini ends with 1

    // The user files: each still there as a whole record file. The car
    // position may have been saved (its 24 bytes, a shorter one filled up to
    // them); a damaged one that the program could not read stays as it was.
    for (const auto& [name, bytes] : before) {
        const fs::path p = dev / name;
        if (name == "PathDest.dat" && !fs::exists(p)) continue;  // the declined resume offer
        if (!fs::is_regular_file(p)) {
            fail(name + " is gone");
            continue;
        }
        std::string now = ReadAll(p);
        if (name == "PathDest.dat") {
            // The resume offer: the run's end declines it, which removes the
            // trip; one taken is written again whole.
            if (!now.empty() && now.size() != 4480 && now != bytes) fail(name + " has " + std::to_string(now.size()) + " bytes");
        } else if (name == "CarInfo.dat") {
            size_t want = bytes.empty() ? 0 : std::max<size_t>(bytes.size(), 24);
            if (now.size() != want && now != bytes) fail(name + " has " + std::to_string(now.size()) + " bytes");
            if (damage == Damage::kReadError && rel == name && now != bytes) fail(name + " was written unread");
        } else if (now != bytes) {
            fail(name + " changed (" + std::to_string(bytes.size()) + " -> " + std::to_string(now.size()) + " bytes)");
        }
    }
    if (damage == Damage::kFolder && !fs::is_directory(target)) fail(rel + ": the folder in its place is gone");
    for (const auto& e : fs::directory_iterator(dev))
        if (e.path().filename().string().find(".new") != std::string::npos)
            fail("half-written file left: " + e.path().filename().string());
    if (!o.problems.empty()) {
        std::string tail = ReadAll(log);
        if (tail.size() > 1500) tail = tail.substr(tail.size() - 1500);
        o.problems += "  debug log (end):\n" + tail + "\n";
    }
    fs::remove_all(root);
    return o;
}

// Every file in turn, a few runs at once (they mostly wait on their clocks).
void RunAll(Damage damage) {
    const std::string drive = (fs::path(TARVIK_SCRATCH) / ("fault_drive_" + std::to_string(int(damage)) + "_" +
                                                           std::to_string(getpid()) + ".nmea")).string();
    fs::create_directories(TARVIK_SCRATCH);
    ASSERT_EQ(std::system((std::string(TARVIK_NMEA) + " make -o " + drive + " >/dev/null").c_str()), 0);
    const std::vector<std::string> files = FilesToDamage();
    ASSERT_GT(files.size(), std::getenv("FAULT_FILES") ? 0u : 60u);
    std::vector<Outcome> outcomes(files.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < files.size();) outcomes[i] = RunOnce(files[i], damage, int(i), drive);
        });
    for (auto& t : workers) t.join();
    fs::remove(drive);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(outcomes[i].problems.empty()) << files[i] << " " << NameOf(damage) << ":\n" << outcomes[i].problems;
}

}  // namespace

TEST(FaultInjection, EachFileMissing) { RunAll(Damage::kMissing); }
TEST(FaultInjection, EachFileCutShort) { RunAll(Damage::kCutShort); }
TEST(FaultInjection, EachFileOverwrittenWithNoise) { RunAll(Damage::kNoise); }
TEST(FaultInjection, EachFileAFolder) { RunAll(Damage::kFolder); }
TEST(FaultInjection, EachFileFailingToRead) { RunAll(Damage::kReadError); }
