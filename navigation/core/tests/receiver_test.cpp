// The receiver on a real serial line: a pseudo-terminal stands for the GPS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "GpsReceiver.h"
#include "MapCommon.h"
#include "MemoryNetwork.h"
#include "NmeaGen.h"
#include "base/ce_text.h"
#include "base/ce_clock.h"
#include "test_util.h"

namespace {

struct Msg { HWND wnd; UINT msg; WPARAM wp; LPARAM lp; };
std::mutex g_m;
std::condition_variable g_cv;
std::vector<Msg> g_msgs;

BOOL Record(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    std::lock_guard<std::mutex> g(g_m);
    g_msgs.push_back({w, m, wp, lp});
    g_cv.notify_all();
    return TRUE;
}

HWND Wnd(intptr_t v) { return reinterpret_cast<HWND>(v); }

// Waits for a condition on the recorded messages; the bound only keeps a
// broken build from hanging, it is not a timing assumption.
template <class Pred>
bool WaitFor(Pred pred) {
    std::unique_lock<std::mutex> l(g_m);
    return g_cv.wait_for(l, std::chrono::seconds(20), [&] { return pred(g_msgs); });
}

int Count(const std::vector<Msg>& v, UINT msg, int status = -1) {
    int n = 0;
    for (const Msg& m : v) n += m.msg == msg && (status < 0 || int(m.wp) == status);
    return n;
}

class Pty {
public:
    Pty() {
        char name[256];
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    ~Pty() {
        StopRepeat();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void Send(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), ssize_t(s.size())); }
    // The reader flushes the line when it opens it, so a GPS that talks
    // before that is not heard: repeat, as a real receiver does every second.
    void Repeat(const std::string& s) {
        feeder = std::thread([this, s] {
            while (!stop.load()) {
                if (write(master, s.data(), s.size()) < 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    void StopRepeat() {
        stop.store(true);
        if (feeder.joinable()) feeder.join();
    }
    std::thread feeder;
    std::atomic<bool> stop{false};
    int master = -1, slave = -1;
    std::string path;
};

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ce::clock::UseVirtual(0);
        SetGpsMessagePoster(&Record);
        std::lock_guard<std::mutex> g(g_m);
        g_msgs.clear();
    }
    void TearDown() override {
        SetGpsMessagePoster(nullptr);
        for (int p = 0; p <= 10; ++p) unsetenv(("CE_COM" + std::to_string(p)).c_str());
    }
};

const std::string kRmc = Nmea("GPRMC,123519,A,2502.000,N,12133.000,E,022.4,084.4,230394,003.1,W") + "\r\n";
const std::string kGga = Nmea("GPGGA,123519,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";

}  // namespace

TEST_F(ReceiverTest, DriveThroughPtyArrivesAsFixesAndStatus) {
    Pty pty;
    setenv("CE_COM3", pty.path.c_str(), 1);
    std::string cfg = (std::filesystem::temp_directory_path() / ("cfg_" + std::to_string(getpid()) + ".ini")).string();
    { std::ofstream(cfg, std::ios::binary) << "; ComPort=7 in a comment\r\nComPort=3\r\nBaudRate=4800\r\n"; }
    GpsSettings s;
    s.comPort = 3;
    s.baudRate = 9600;
    s.configPath = cfg;
    CGpsReceiver rx(Wnd(1), s);
    rx.SetListener(Wnd(2));
    EXPECT_FALSE(rx.Start(12));
    ASSERT_TRUE(rx.Start(-2));
    EXPECT_TRUE(rx.IsStarted());
    pty.Repeat("garbage\r\n$GP\r\n" + kRmc + kGga);
    ASSERT_TRUE(WaitFor([](auto& v) { return Count(v, WM_GPS_SENTENCE) >= 2; }));
    pty.StopRepeat();
    GpsFixRecord f = rx.GetFix();
    EXPECT_EQ(f.x, 12155000);
    EXPECT_EQ(f.y, 2503333);
    EXPECT_EQ(f.ggaSeen, 1);
    EXPECT_EQ(f.satsUsed, 8);
    EXPECT_TRUE(rx.IsReceiving());
    EXPECT_EQ(rx.GetLastSentence(), kGga.substr(0, kGga.size() - 2));
    {
        std::lock_guard<std::mutex> g(g_m);
        ASSERT_EQ(Count(g_msgs, WM_GPS_STATUS, 0), 1);
        for (const Msg& m : g_msgs) {
            if (m.msg == WM_GPS_STATUS) {
                EXPECT_EQ(m.wnd, Wnd(1));
                EXPECT_EQ(m.lp, 3);
            }
            if (m.msg == WM_GPS_SENTENCE) {
                EXPECT_EQ(m.wnd, Wnd(2));
            }
        }
    }
    // Start on another port while running: keeps port 3, remembers 4.
    EXPECT_TRUE(rx.Start(4));
    EXPECT_EQ(rx.GetPort(), 4);
    rx.SignalStop();
    ASSERT_TRUE(WaitFor([](auto& v) { return Count(v, WM_GPS_STATUS, 5) == 1; }));
    rx.ClosePort();
    EXPECT_FALSE(rx.IsReceiving());
    EXPECT_FALSE(rx.IsStarted());
    std::ifstream in(cfg, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "; ComPort=7 in a comment\r\nComPort=03\r\nBaudRate=4800\r\n");
    std::filesystem::remove(cfg);
}

TEST_F(ReceiverTest, ComPortTenIsPortZeroAndIsWrittenBackAsTen) {
    Pty pty;
    setenv("CE_COM10", pty.path.c_str(), 1);  // port 0 is the tenth port
    std::string cfg = (std::filesystem::temp_directory_path() / ("cfg0_" + std::to_string(getpid()) + ".ini")).string();
    { std::ofstream(cfg, std::ios::binary) << "ComPort=10\nBaudRate=4800"; }
    GpsSettings s;
    s.comPort = 10;
    s.configPath = cfg;
    CGpsReceiver rx(Wnd(1), s);
    EXPECT_EQ(rx.GetPort(), 0);
    rx.SetListener(Wnd(2));
    ASSERT_TRUE(rx.Start(-2));
    pty.Repeat("$PXYZ,no checksum here\r\n" + kGga);  // the first line proves nothing
    ASSERT_TRUE(WaitFor([](auto& v) { return Count(v, WM_GPS_SENTENCE) >= 2; }));
    pty.StopRepeat();
    rx.ClosePort();
    std::ifstream in(cfg, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "ComPort=10\nBaudRate=4800");
    std::filesystem::remove(cfg);
}

// Each start writes its own port back once a GPS is heard on it, also a
// later start on another port; the user interface rewriting other keys of
// the same file meanwhile loses none of them, nor the port.
TEST_F(ReceiverTest, ComPortIsWrittenBackOnEveryStart) {
    namespace fs = std::filesystem;
    Pty first, second;
    setenv("CE_COM3", first.path.c_str(), 1);
    setenv("CE_COM5", second.path.c_str(), 1);
    fs::path dir = fs::temp_directory_path() / ("gpsport_" + std::to_string(getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "Config.ini", std::ios::binary) << "ComPort=3\r\nBaudRate=4800\r\nSoundVolume=0\r\n"; }
    std::string dev = dir.string();
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
    std::atomic<bool> uiDone{false};
    std::atomic<int> uiLast{0};
    std::thread ui([&] {
        CConfigFile cfg((CString(ce::FromUtf8(dev)) + u"\\Config.ini").GetString());
        for (int i = 1; !uiDone.load(); ++i) {
            cfg.WriteInt("SoundVolume", i);
            uiLast.store(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto config = [&] {
        std::ifstream in(dir / "Config.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };

    GpsSettings s;
    s.comPort = 3;
    s.configPath = (dir / "Config.ini").string();
    CGpsReceiver rx(Wnd(1), s);
    rx.SetListener(Wnd(2));
    int stops = 0, sentences = 0;
    for (Pty* pty : {&first, &second}) {
        ASSERT_TRUE(rx.Start(pty == &first ? -2 : 5));
        pty->Repeat(kGga);
        // The write-back follows the first sentence's message, so the second
        // one's message comes after it.
        ASSERT_TRUE(WaitFor([&](auto& v) { return Count(v, WM_GPS_SENTENCE) >= sentences + 2; }));
        pty->StopRepeat();
        rx.SignalStop();
        ++stops;
        ASSERT_TRUE(WaitFor([&](auto& v) { return Count(v, WM_GPS_STATUS, 5) == stops; }));
        rx.ClosePort();
        {
            std::lock_guard<std::mutex> g(g_m);
            sentences = Count(g_msgs, WM_GPS_SENTENCE);
        }
        EXPECT_NE(config().find(pty == &first ? "ComPort=03\r\n" : "ComPort=05\r\n"), std::string::npos) << config();
    }
    uiDone.store(true);
    ui.join();
    EXPECT_EQ(config(), "ComPort=05\r\nBaudRate=4800\r\nSoundVolume=" + std::to_string(uiLast.load()) + "\r\n");
    fs::remove_all(dir);
}

TEST_F(ReceiverTest, SilentPortShutsDownAndOpenFailureReportsOne) {
    {
        Pty pty;
        setenv("CE_COM2", pty.path.c_str(), 1);
        GpsSettings s;
        s.comPort = 2;
        auto rx = std::make_unique<CGpsReceiver>(Wnd(1), s);
        ASSERT_TRUE(rx->Start(-2));
        EXPECT_TRUE(rx->IsStarted());
        rx.reset();  // never a byte: the destructor still wakes and joins the reader
        std::lock_guard<std::mutex> g(g_m);
        EXPECT_EQ(Count(g_msgs, WM_GPS_STATUS, 5), 1);
    }
    setenv("CE_COM5", "/nonexistent/tty", 1);
    GpsSettings s;
    s.comPort = 5;
    CGpsReceiver rx(Wnd(1), s);
    ASSERT_TRUE(rx.Start(-2));
    ASSERT_TRUE(WaitFor([](auto& v) { return Count(v, WM_GPS_STATUS, 1) == 1; }));
    rx.ClosePort();
    EXPECT_FALSE(rx.IsStarted());
    // A rate the line cannot run at (the settings page offers "112500").
    Pty pty;
    setenv("CE_COM6", pty.path.c_str(), 1);
    GpsSettings bad;
    bad.comPort = 6;
    bad.baudRate = 112500;
    CGpsReceiver rx2(Wnd(1), bad);
    ASSERT_TRUE(rx2.Start(-2));
    ASSERT_TRUE(WaitFor([](auto& v) { return Count(v, WM_GPS_STATUS, 1) == 2; }));
}

TEST_F(ReceiverTest, ProbeFindsGgaOnPty) {
    Pty pty;
    setenv("CE_COM7", pty.path.c_str(), 1);
    pty.Repeat(kRmc + kGga);
    CSerialProbe probe;
    EXPECT_EQ(probe.Probe(7, 4800), 3);
    setenv("CE_COM8", "/nonexistent/tty", 1);
    EXPECT_EQ(probe.Probe(8, 4800), 0);
    Pty quiet;
    setenv("CE_COM9", quiet.path.c_str(), 1);
    probe.m_listenMs = 100;
    ce::clock::UseReal();  // a silent line ends the probe by its read time-out
    EXPECT_EQ(probe.Probe(9, 4800), 4);
    ce::clock::UseVirtual(0);
}

TEST_F(ReceiverTest, SettingsComeFromTheSettingsStore) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("gpscfg_" + std::to_string(getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "Config.ini", std::ios::binary) << "ComPort=10\r\nBaudRate=9600\r\nSTNMEA=1\r\n"; }
    std::string dev = dir.string();
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
    CConfigFile cfg((CString(ce::FromUtf8(dev)) + u"\\Config.ini").GetString());
    GpsSettings s = GpsSettingsFromConfig(&cfg);
    EXPECT_EQ(s.comPort, 10);
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_TRUE(s.stNmea);
    EXPECT_EQ(fs::path(s.configPath), dir / "Config.ini");
    GpsSettings none = GpsSettingsFromConfig(nullptr);
    EXPECT_EQ(none.comPort, -1);
    EXPECT_EQ(none.baudRate, 4800);
    CGpsReceiver rx(Wnd(1), s);
    EXPECT_EQ(rx.GetPort(), 0);
    EXPECT_EQ(rx.GetBaudRate(), 9600);
    fs::remove_all(dir);
}

// A whole made-up drive played into the line: every second arrives as a
// published fix, and the car is matched onto the road it drove.
TEST_F(ReceiverTest, GeneratedDriveThroughPtyIsPublishedAndMatched) {
    CMemoryNetwork net;
    std::vector<nmeagen::Point> route = nmeagen::DemoRoute();
    std::vector<int> nodes;
    for (const auto& p : route) nodes.push_back(net.AddNode(int(std::lround(p.lon * 100000)), int(std::lround(p.lat * 100000))));
    for (size_t i = 0; i + 1 < nodes.size(); ++i) net.AddLink(nodes[i], nodes[i + 1]);
    net.Finish();
    CMapMatcher matcher(&net);

    Pty pty;
    setenv("CE_COM1", pty.path.c_str(), 1);
    GpsSettings s;
    s.comPort = 1;
    CGpsReceiver rx(Wnd(1), s, &matcher);
    rx.SetListener(Wnd(2));
    ASSERT_TRUE(rx.Start(-2));
    const std::string hello = Nmea("GPTXT,01,01,02,hello") + "\r\n";
    pty.Repeat(hello);
    ASSERT_TRUE(WaitFor([](auto& v) { return Count(v, WM_GPS_SENTENCE) >= 1; }));
    pty.StopRepeat();

    nmeagen::Options o;
    o.speedKmh = 45;
    o.noiseMeters = 2;
    std::vector<std::string> lines = nmeagen::MakeDrive(route, o);
    ASSERT_GT(lines.size(), 600u);
    std::string all;
    for (const std::string& l : lines) all += l + "\r\n";
    std::thread writer([&] { pty.Send(all); });
    // Every sentence posts a message after the one before it was handled, so
    // the last second's GSA is seen only once its RMC has been published.
    const std::string& lastRmc =
        *std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.compare(3, 3, "RMC") == 0; });
    const int time = std::atoi(lastRmc.c_str() + 7);
    ASSERT_TRUE(WaitFor([&](auto&) { return rx.GetFix().time == time; }));
    writer.join();
    GpsFixRecord f = rx.GetFix();
    EXPECT_EQ(f.valid, 1);
    CarPositionRecord car = rx.GetMatchedPosition();
    EXPECT_EQ(car.locked, 1);
    POINT end{LONG(std::lround(route.back().lon * 100000)), LONG(std::lround(route.back().lat * 100000))};
    EXPECT_LT(DistanceEstimate(POINT{car.matchedX, car.matchedY}, end), 200);
    // On the last street, which runs north-south.
    EXPECT_EQ(car.matchedX, end.x);
}

// Each sentence reaches the listener as a copy of its own: a burst read
// before the listener gets to it loses none; a flood keeps the newest 200;
// a new listener starts empty.
TEST_F(ReceiverTest, ListenerTakesEverySentenceOfABurst) {
    CGpsReceiver rx(Wnd(1), GpsSettings{});
    rx.SetListener(Wnd(2));
    auto feed = [&](const std::string& s) {
        for (char c : s) rx.FeedByte(uint8_t(c));
    };
    feed("$GPAAA,1\r\n$GPBBB,2\r\n$GPCCC,3\r\n");
    {
        std::lock_guard<std::mutex> g(g_m);
        EXPECT_EQ(Count(g_msgs, WM_GPS_SENTENCE), 3);
    }
    std::string s;
    std::vector<std::string> got;
    while (rx.TakeSentence(s)) got.push_back(s);
    EXPECT_EQ(got, (std::vector<std::string>{"$GPAAA,1", "$GPBBB,2", "$GPCCC,3"}));
    for (int i = 0; i < 250; ++i) feed("$GPXYZ," + std::to_string(i) + "\r\n");
    ASSERT_TRUE(rx.TakeSentence(s));
    EXPECT_EQ(s, "$GPXYZ,50");
    int left = 1;
    while (rx.TakeSentence(s)) ++left;
    EXPECT_EQ(left, int(CGpsReceiver::kListenerQueue));
    EXPECT_EQ(s, "$GPXYZ,249");
    feed("$GPXYZ,old\r\n");
    rx.SetListener(Wnd(3));
    EXPECT_FALSE(rx.TakeSentence(s));
    rx.ClearListener();
    feed("$GPXYZ,nobody\r\n");
    EXPECT_FALSE(rx.TakeSentence(s));
}
