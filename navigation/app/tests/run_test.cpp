// tarvik.exe as a user starts it: from a device tree of its own, on the
// headless screen, with a replayed drive on its GPS port.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tarvik_tree.h"
#include "wait_for.h"
#include "window/ce_dib.h"

namespace fs = std::filesystem;

namespace {

using tarvik_test::MakeTree;
using tarvik_test::Shot;
using tarvik_test::Spawn;
using tarvik_test::WriteCarInfo;

struct RunResult {
    int status = -1;
    bool exited = false;
    double seconds = 0;
};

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

// The smallest rectangle holding every pixel a test picked (right and
// bottom exclusive).
struct Box {
    int left = 480, top = 234, right = 0, bottom = 0;
    int count = 0;
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
        ++count;
    }
    bool Empty() const { return count == 0; }
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    std::string Text() const {
        return Empty() ? "nothing" : std::to_string(count) + " pixels in (" + std::to_string(left) + "," +
                                         std::to_string(top) + ")-(" + std::to_string(right) + "," +
                                         std::to_string(bottom) + ")";
    }
};

// Where two shots differ.
// The part of the screen that is map alone: the overlay's bars, buttons,
// scale, panel and clock lie around it (and show the time, which differs
// from run to run).
constexpr int kMapLeft = 55, kMapTop = 36, kMapRight = 338, kMapBottom = 199;

Box Differing(const Shot& a, const Shot& b) {
    Box box;
    for (int y = kMapTop; y < kMapBottom; ++y)
        for (int x = kMapLeft; x < kMapRight; ++x)
            if (a.At(x, y) != b.At(x, y)) box.Add(x, y);
    return box;
}

// The colour most pixels of a shot have, and where the others are.
uint32_t MostCommon(const Shot& s) {
    std::map<uint32_t, int> n;
    for (int y = kMapTop; y < kMapBottom; ++y)
        for (int x = kMapLeft; x < kMapRight; ++x) ++n[s.At(x, y)];
    return std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}
Box Unlike(const Shot& s, uint32_t colour) {
    Box box;
    for (int y = kMapTop; y < kMapBottom; ++y)
        for (int x = kMapLeft; x < kMapRight; ++x)
            if (s.At(x, y) != colour) box.Add(x, y);
    return box;
}

// Replaces a linked file of the tree by a copy of its own, changed by edit.
// Replays a drive into a pseudo-terminal; its device path, empty when the
// replayer gave none. The replayer's process id goes to root/replay.pid.
std::string StartReplay(const std::string& root, const std::string& log, bool loop) {
    std::string ptyFile = root + "/pty";
    std::string cmd = std::string(TARVIK_NMEA) + " replay " + log + " --speed 4" + (loop ? " --loop" : "") + " > " +
                      ptyFile + " & echo $! > " + root + "/replay.pid";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::string pty;
    for (int i = 0; i < 100 && pty.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(ptyFile) >> pty;
    }
    return pty;
}

void StopReplay(const std::string& root) {
    int rp = 0;
    std::ifstream(root + "/replay.pid") >> rp;
    if (rp > 0) kill(rp, SIGTERM);
}

void ReplaceFile(const std::string& path, const std::function<void(std::string&)>& edit) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    edit(bytes);
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the program said at the end of its shut-down about the threads still
// running ("none"); empty when the shut-down never finished.
std::string ShutDownAccount(const std::string& debugLog) {
    std::ifstream debug(debugLog, std::ios::binary);
    std::string line, account;
    const std::string tag = "Shut-down done; other threads running: ";
    while (std::getline(debug, line))
        if (line.rfind(tag, 0) == 0) account = line.substr(tag.size());
    if (!account.empty() && account.back() == '\r') account.pop_back();
    return account;
}

// A run that stops nowhere: the car of an earlier run in the demo town, no
// GPS, one shot once the map has settled.
const int32_t kTownX = 12151000, kTownY = 2504000;
RunResult ShotOfTown(const std::string& root, const std::string& shot) {
    WriteCarInfo(root + "/SDMMC/tarvik", kTownX, kTownY);
    return Wait(Spawn(root, WriteScript(root, "wait 1500\nshot " + shot + "\nquit\n"), {}), 30);
}

// The flat view's car pictures are 29 x 40 pixels.
constexpr int kCarWidth = 29, kCarHeight = 40;

}  // namespace

TEST(TarvikRun, WithoutConfigIniItEndsWithCodeOneAndSaysWhy) {
    std::string root = MakeTree("noconfig", false);
    std::string shot = root + "/shot.png";
    std::string err = root + "/stderr.txt";
    RunResult r = Wait(Spawn(root, WriteScript(root, "wait 500\nshot " + shot + "\nquit\n"), {}, err), 30);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(shot));  // no window ever painted
    EXPECT_FALSE(fs::exists(root + "/SDMMC/tarvik/CarInfo.dat"));
    std::ifstream in(err);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(root + "/SDMMC/tarvik/Config.ini"), std::string::npos) << said;
    EXPECT_NE(said.find("missing"), std::string::npos) << said;
}

TEST(TarvikRun, StartsFollowsTheDriveAndShutsDownInOrder) {
    std::string root = MakeTree("drive", true);
    std::string dev = root + "/SDMMC/tarvik";
    // A car position from an earlier run, in the demo town.
    WriteCarInfo(dev, kTownX, kTownY);
    std::string log = root + "/drive.nmea";
    ASSERT_EQ(std::system((std::string(TARVIK_NMEA) + " make -o " + log + " >/dev/null").c_str()), 0);
    std::string pty = StartReplay(root, log, true);
    ASSERT_FALSE(pty.empty());
    std::string s1 = root + "/first.png", s2 = root + "/later.png";
    pid_t pid = Spawn(root, WriteScript(root, "wait 2500\nshot " + s1 + "\nwait 2500\nshot " + s2 + "\nquit\n"),
                      {"CE_COM1=" + pty, "CE_DEBUGLOG=" + root + "/debug.log"});
    // A second start while the first runs ends at once, without a window.
    // The first runs once its map is on the screen.
    EXPECT_TRUE(ce::testing::WaitFor(
        [&] {
            std::ifstream debug(root + "/debug.log", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(debug)), std::istreambuf_iterator<char>());
            return text.find("Map screen: first frame on the screen") != std::string::npos;
        },
        30000, 10));
    std::string other = root + "/second.png";
    // Its script would keep it a minute: ending within the bound shows it
    // never got as far as running it.
    RunResult second = Wait(Spawn(root, WriteScript(root + "/..", "wait 60000\nshot " + other + "\nquit\n"), {}), 20);
    RunResult first = Wait(pid, 60);
    StopReplay(root);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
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
    EXPECT_FALSE(x == kTownX && y == kTownY) << "position not taken from the drive";
    EXPECT_TRUE(fs::exists(dev + "/BestPath.trk"));  // created when missing
    // The reader thread was still receiving the looped drive when the window
    // closed; once the window's destruction is done no thread but the one
    // that ran it may be left (the program says which ones are).
    std::ifstream debug(root + "/debug.log", std::ios::binary);
    std::string line, account;
    const std::string tag = "Shut-down done; other threads running: ";
    int firstFrame = 0;  // the start-up benchmark stops at this line
    while (std::getline(debug, line)) {
        if (line.rfind(tag, 0) == 0) account = line.substr(tag.size());
        if (line.rfind("Map screen: first frame on the screen", 0) == 0 && account.empty()) ++firstFrame;
    }
    if (!account.empty() && account.back() == '\r') account.pop_back();
    EXPECT_EQ(account, "none") << "threads left after the shut-down (empty: the shut-down never finished)";
    EXPECT_EQ(firstFrame, 1) << "the first map frame is said once, before the shut-down";
}

// The lines "Map files: ..." of a run's debug log.
std::vector<std::string> MapFileLines(const std::string& debugLog) {
    std::ifstream debug(debugLog, std::ios::binary);
    std::vector<std::string> said;
    for (std::string line; std::getline(debug, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Map files: ", 0) == 0) said.push_back(line);
    }
    return said;
}

TEST(TarvikRun, MissingOrDamagedMapFilesAreNamedOnceAndLeaveTheScreenBlankAndTheProgramRunning) {
    // The same place with the files intact: roads and names cover it.
    std::string intact = MakeTree("intact", true);
    std::string full = intact + "/town.png";
    RunResult ok = ShotOfTown(intact, full);
    ASSERT_TRUE(ok.exited);
    ASSERT_EQ(ok.status, 0);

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
    // The pop-up comes once the first screen is up and stays until answered.
    WriteCarInfo(dev, kTownX, kTownY);
    std::string popup = root + "/popup.png", shot = root + "/blank.png";
    std::string script = "waitfor 地圖檔案無法開啟\nshot " + popup + "\nkey 13\nwait 1500\nshot " + shot + "\nquit\n";
    RunResult r = Wait(Spawn(root, WriteScript(root, script), {"CE_DEBUGLOG=" + root + "/debug.log"}), 30);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(MapFileLines(root + "/debug.log"), std::vector<std::string>{"Map files: 地圖檔案無法開啟 NaviData.dat"});
    Shot town, blank, asked;
    ASSERT_TRUE(town.Read(full));
    ASSERT_TRUE(blank.Read(shot));
    ASSERT_TRUE(asked.Read(popup));
    Box box = Differing(asked, blank);
    EXPECT_TRUE(box.Holds(240, 117)) << "no pop-up in the middle of the screen: " << box.Text();
    // Nothing but the background where the map would be, apart from the car
    // (its pictures come from the library, not from the map files).
    Box drawn = Unlike(blank, MostCommon(blank));
    EXPECT_LE(drawn.right - drawn.left, kCarWidth) << drawn.Text();
    EXPECT_LE(drawn.bottom - drawn.top, kCarHeight) << drawn.Text();
    const uint32_t ground = MostCommon(town);
    int outsideCar = 0;
    for (int y = kMapTop; y < kMapBottom; ++y)
        for (int x = kMapLeft; x < kMapRight; ++x)
            if (!drawn.Holds(x, y) && town.At(x, y) != ground) ++outsideCar;
    EXPECT_GT(outsideCar, 2000) << "the intact run drew no map there: " << Unlike(town, ground).Text();

    // A map file that is not there at all is said to be missing.
    std::string lost = MakeTree("nomapdata", true);
    fs::remove(lost + "/SDMMC/tarvik/MapData.dat");
    WriteCarInfo(lost + "/SDMMC/tarvik", kTownX, kTownY);
    RunResult m = Wait(Spawn(lost, WriteScript(lost, "waitfor 找不到地圖檔案\nkey 13\nwait 500\nquit\n"),
                             {"CE_DEBUGLOG=" + lost + "/debug.log"}),
                       30);
    ASSERT_TRUE(m.exited);
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(MapFileLines(lost + "/debug.log"), std::vector<std::string>{"Map files: 找不到地圖檔案 MapData.dat"});
}

TEST(TarvikRun, ABitmapMissingFromTheLibraryLeavesItsPlaceToTheMap) {
    std::string intact = MakeTree("withcar", true);
    std::string withCar = intact + "/car.png";
    RunResult a = ShotOfTown(intact, withCar);
    // The flat view's car of type 0 no longer found under its name.
    std::string root = MakeTree("nocar", true);
    int renamed = 0;
    ReplaceFile(root + "/SDMMC/tarvik/Skinpack.dll", [&](std::string& bytes) {
        const std::u16string name = u"IDB_CAR_2D_0";
        std::string pattern(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * 2);
        for (size_t at = bytes.find(pattern); at != std::string::npos; at = bytes.find(pattern, at + 1)) {
            bytes[at + (name.size() - 1) * 2] = 'X';
            ++renamed;
        }
    });
    ASSERT_EQ(renamed, 1);
    std::string noCar = root + "/nocar.png";
    RunResult b = ShotOfTown(root, noCar);
    ASSERT_TRUE(a.exited && b.exited);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    Shot with, without;
    ASSERT_TRUE(with.Read(withCar));
    ASSERT_TRUE(without.Read(noCar));
    // Only the car's own place changed: the rest of the frame is drawn as before.
    Box gone = Differing(with, without);
    ASSERT_FALSE(gone.Empty()) << "the car was drawn without its bitmap";
    EXPECT_LE(gone.right - gone.left, kCarWidth) << gone.Text();
    EXPECT_LE(gone.bottom - gone.top, kCarHeight) << gone.Text();
}

// A message of the settings store (here: "Config.ini" holds as many fields as
// the store keeps) is a message box that holds the load until it is
// answered; then the map comes up as it always does.
TEST(TarvikRun, AMessageOfTheMapEngineIsABoxThatHoldsTheLoadUntilAnswered) {
    std::string intact = MakeTree("nomessage", true);
    std::string town = intact + "/town.png";
    RunResult a = ShotOfTown(intact, town);

    std::string root = MakeTree("message", true);
    std::string dev = root + "/SDMMC/tarvik";
    int fields = 0;
    ReplaceFile(dev + "/Config.ini", [&](std::string& text) {
        fields = static_cast<int>(std::count(text.begin(), text.end(), '='));
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        for (int i = fields; i < 180; ++i) text += "Spare" + std::to_string(i) + " = 0\r\n";
    });
    ASSERT_LT(fields, 180);
    WriteCarInfo(dev, kTownX, kTownY);
    std::string script = "waitfor The fields are more\nshot " + root + "/held.png\nkey 13\nwait 1500\nshot " + root +
                         "/after.png\nquit\n";
    RunResult b = Wait(Spawn(root, WriteScript(root, script), {}), 30);
    ASSERT_TRUE(a.exited && b.exited);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    Shot normal, held, after;
    ASSERT_TRUE(normal.Read(town));
    ASSERT_TRUE(held.Read(root + "/held.png"));
    ASSERT_TRUE(after.Read(root + "/after.png"));
    // The box is centred on the screen (300 x 130) and stands there while
    // the load waits: the screen is not yet the map's.
    Box waiting = Differing(held, normal);
    EXPECT_TRUE(waiting.Holds(240, 117)) << waiting.Text();
    const uint32_t boxFace = held.At(240, 60);
    int face = 0;
    for (int y = 56; y < 178; ++y)
        for (int x = 94; x < 386; ++x) face += held.At(x, y) == boxFace;
    EXPECT_GT(face, 292 * 122 / 2) << "no box face in the centre of the screen";
    // Answered, it is gone and the map is drawn as in a run without it.
    Box left = Differing(after, normal);
    EXPECT_TRUE(left.Empty()) << left.Text();
}

// The splash is on the screen only while the start-up load runs; a trip file
// that cannot be opened holds the load at its message box, over the splash.
TEST(TarvikRun, MissingOrDamagedSplashLeavesItsPlaceEmptyAndTheProgramRunning) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;  // null: the file is removed
    };
    const Case cases[] = {
        {"intact", [](std::string&) {}},
        {"missing", nullptr},
        {"cut_short", [](std::string& b) { b.resize(b.size() / 2); }},
        {"bad_header", [](std::string& b) { std::fill(b.begin() + 14, b.begin() + 54, '\xff'); }},
        {"not_a_bitmap", [](std::string& b) { b = "Loading.bmp\r\n"; }},
    };
    struct Run {
        std::string root;
        pid_t pid = 0;
        RunResult result;
        Shot held, after;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        Run run;
        run.root = MakeTree(std::string("splash_") + c.name, true);
        std::string dev = run.root + "/SDMMC/tarvik";
        WriteCarInfo(dev, kTownX, kTownY);
        fs::create_directory(dev + "/BestPath.trk");
        if (c.damage) ReplaceFile(dev + "/Loading.bmp", c.damage);
        else fs::remove(dev + "/Loading.bmp");
        // The start sound (2.6 s, begun before the box) has ended by the
        // quit, so that the shut-down account names only what the load left.
        std::string script = "waitfor 無法開啟!\nshot " + run.root + "/held.png\nkey 13\nwait 3000\nshot " + run.root +
                             "/after.png\nquit\n";
        run.pid = Spawn(run.root, WriteScript(run.root, script), {"CE_DEBUGLOG=" + run.root + "/debug.log"});
        runs.push_back(run);
    }
    for (Run& run : runs) run.result = Wait(run.pid, 40);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(runs[i].result.exited);
        EXPECT_EQ(runs[i].result.status, 0);
        ASSERT_TRUE(runs[i].held.Read(runs[i].root + "/held.png"));
        ASSERT_TRUE(runs[i].after.Read(runs[i].root + "/after.png"));
        // The message box's own message loop paints the window below it. A
        // load started again from there leaves the first load's objects
        // behind (under the sanitizers the leak check then ends the program
        // with status 1) and the first box open under the map.
        EXPECT_EQ(ShutDownAccount(runs[i].root + "/debug.log"), "none");
    }
    // The intact splash fills the screen around the message box.
    std::vector<uint32_t> splash;
    {
        std::ifstream in(std::string(TARVIK_DEVICE_DIR) + "/Loading.bmp", std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int w = 0, h = 0;
        ASSERT_GT(file.size(), 14u);
        ASSERT_TRUE(ce::dib::Decode(file.data() + 14, file.size() - 14, &w, &h, &splash));
        ASSERT_EQ(w, 480);
        ASSERT_EQ(h, 234);
    }
    const Shot& shown = runs[0].held;
    std::vector<bool> pictured(480 * 234);
    int around = 0;
    for (int y = 0; y < 234; ++y)
        for (int x = 0; x < 480; ++x)
            if (shown.At(x, y) == (splash[static_cast<size_t>(y) * 480 + x] & 0xFFFFFF)) {
                pictured[static_cast<size_t>(y) * 480 + x] = true;
                ++around;
            }
    ASSERT_GT(around, 480 * 234 / 2) << "the splash was not on the screen during the load";
    for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Shot& held = runs[i].held;
        // The same message box at the same step, and around it one colour.
        std::map<uint32_t, int> colours;
        int boxDiffers = 0;
        for (int y = 0; y < 234; ++y)
            for (int x = 0; x < 480; ++x) {
                if (pictured[static_cast<size_t>(y) * 480 + x]) ++colours[held.At(x, y)];
                else boxDiffers += held.At(x, y) != shown.At(x, y);
            }
        EXPECT_EQ(colours.size(), 1u) << "something of a picture where the splash would be";
        EXPECT_EQ(boxDiffers, 0);
        // Once the load goes on, the map frame is the one of the intact run.
        EXPECT_TRUE(Differing(runs[i].after, runs[0].after).Empty()) << Differing(runs[i].after, runs[0].after).Text();
    }
}

// The run command's trip: the end of the replayed drive as the last trip,
// the offer answered with Enter, the route planned and the drive guided
// with its prompts in the sound log.
TEST(TarvikRun, ResumesTheLastTripAndGuidesTheReplayedDrive) {
    std::string root = MakeTree("resume", true);
    std::string dev = root + "/SDMMC/tarvik";
    std::string log = root + "/drive.nmea";
    ASSERT_EQ(std::system((std::string(TARVIK_NMEA) + " make --map " + dev +
                           " --from 121.55887,25.03800 --to 121.54000,25.05000 --speed 30 -o " + log + " >/dev/null")
                              .c_str()),
              0);
    // First and last fix of the drive, as the run command takes them.
    std::vector<std::pair<int, int>> fixes;
    {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find("RMC") == std::string::npos) continue;
            std::vector<std::string> f;
            std::stringstream ss(line);
            for (std::string part; std::getline(ss, part, ',');) f.push_back(part);
            if (f.size() < 7 || f[2] != "A") continue;
            auto deg = [](const std::string& v) {
                double d = std::floor(std::stod(v) / 100);
                return d + (std::stod(v) - d * 100) / 60;
            };
            fixes.push_back({int(std::lround(deg(f[5]) * 100000)), int(std::lround(deg(f[3]) * 100000))});
        }
    }
    ASSERT_GT(fixes.size(), 10u);
    WriteCarInfo(dev, fixes.front().first, fixes.front().second);
    {
        std::vector<uint8_t> trip(4480, 0);
        auto put = [&](size_t at, int32_t v) { std::memcpy(&trip[at], &v, 4); };
        put(8, 2);
        put(112, fixes.front().first);
        put(116, fixes.front().second);
        put(120, 0);
        put(112 + 112, fixes.back().first);
        put(116 + 112, fixes.back().second);
        put(120 + 112, 3);
        std::ofstream(dev + "/PathDest.dat", std::ios::binary).write(reinterpret_cast<const char*>(trip.data()), 4480);
    }
    std::string pty = StartReplay(root, log, false);
    ASSERT_FALSE(pty.empty());
    std::string sound = root + "/sound.log", shot = root + "/route.png";
    pid_t pid = Spawn(root, WriteScript(root, "waitfor 是否要繼續上一次的行程\nkey 13\nwait 15000\nshot " + shot + "\nquit\n"),
                      {"CE_COM1=" + pty, "CE_AUDIO=log:" + sound});
    RunResult r = Wait(pid, 60);
    StopReplay(root);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // Manoeuvre prompts: a distance class followed by its direction.
    std::ifstream in(sound);
    std::vector<std::string> played;
    for (std::string line; std::getline(in, line);) {
        size_t slash = line.find_last_of('\\');
        if (line.rfind("play ", 0) == 0 && slash != std::string::npos) played.push_back(line.substr(slash + 1, line.find('"', slash) - slash - 1));
    }
    int prompts = 0;
    for (size_t i = 0; i + 1 < played.size(); ++i)
        if (played[i].rfind("Level", 0) == 0 && played[i + 1].rfind("Dir", 0) == 0) ++prompts;
    EXPECT_GE(prompts, 1) << "no manoeuvre prompt was played";
    // The trip was planned and saved again at its plan (its save counter
    // went up), or ended at its arrival.
    std::ifstream saved(dev + "/PathDest.dat", std::ios::binary);
    int32_t head[2] = {0, 0};
    saved.read(reinterpret_cast<char*>(head), 8);
    EXPECT_GE(head[1], 1) << "the trip was not saved by a plan";
    Shot s;
    EXPECT_TRUE(s.Read(shot));
}
