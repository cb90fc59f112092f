// The synthesis back end over a small synthetic voice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "engine/Engine.h"
#include "engine/SpeechTables.h"
#include "engine/SyllableCodec.h"
#include "base/ce_clock.h"
#include "testing/sound_clock.h"
#include "testing/wait_for.h"
#include "window/ce_window.h"

using namespace talk;

namespace {

struct CaptureSink : CWaveSink {
    std::vector<std::vector<uint8_t>> buffers;
    bool IsIdle() override { return true; }
    void Output(const uint8_t* s, uint32_t n) override {
        buffers.emplace_back(s, s + n);
        m_count += n;
    }
};

// A voice whose units are constant-valued: unit of code c holds `len` bytes of `value`.
class SyntheticVoice : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/talkvoiceXXXXXX";
        dir = mkdtemp(tmpl);
        units[MakeCode(1, 0, 1, 3)] = {3000, 0x90};   // ㄅㄚˋ
        units[MakeCode(3, 0, 1, 0)] = {1000, 0x70};   // ㄇㄚ
        units[MakeCode(0, 0, 13, 1)] = {2000, 0xA0};  // ㄦˊ
        WriteVoice();
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    void WriteVoice() {
        std::map<std::string, std::vector<uint8_t>> recs;
        for (auto& [code, u] : units) {
            char key[6];
            MakeUnitKey(code, key);
            recs[std::string(key, 5)] = std::vector<uint8_t>(size_t(u.first), u.second);
        }
        for (int i = 0; recs.size() < kUnitRecords - 1; ++i) {
            char k[16];
            std::snprintf(k, sizeof k, "x%04d", i);
            recs[std::string(k, 5)] = {};
        }
        std::vector<uint8_t> ndx, wav;
        for (auto& [key, data] : recs) {
            ndx.insert(ndx.end(), key.begin(), key.end());
            uint8_t s[4];
            tables::PutU32(s, uint32_t(wav.size()));
            ndx.insert(ndx.end(), s, s + 4);
            wav.insert(wav.end(), data.begin(), data.end());
        }
        ndx.insert(ndx.end(), {'~', '~', '~', '~', '~'});
        uint8_t s[4];
        tables::PutU32(s, uint32_t(wav.size()));
        ndx.insert(ndx.end(), s, s + 4);
        std::ofstream(dir + "/OKMAIN.NDX", std::ios::binary).write(reinterpret_cast<char*>(ndx.data()), long(ndx.size()));
        std::ofstream(dir + "/OKMAIN.WAV", std::ios::binary).write(reinterpret_cast<char*>(wav.data()), long(wav.size()));
    }
    void Load(CUnitSynth& s) {
        ASSERT_EQ(s.LoadUnitIndex(dir + "/OKMAIN.NDX"), 0);
        ASSERT_EQ(s.OpenSamples(dir + "/OKMAIN.WAV"), 0);
        ASSERT_EQ(s.AllocBuffer(), 0);
        ASSERT_TRUE(s.AllocQueue(2000));
    }
    static std::vector<SyllableRecord> Records(std::initializer_list<uint16_t> codes) {
        std::vector<SyllableRecord> r;
        for (uint16_t c : codes) {
            SyllableRecord x;
            x.SetCode(c);
            r.push_back(x);
        }
        return r;
    }
    std::string dir;
    std::map<uint16_t, std::pair<int, uint8_t>> units;
};

TEST_F(SyntheticVoice, FindUnitByKey) {
    CUnitSynth s;
    Load(s);
    char key[6];
    MakeUnitKey(MakeCode(1, 0, 1, 3), key);
    EXPECT_GE(s.FindUnit(key), 0);
    MakeUnitKey(MakeCode(2, 0, 1, 3), key);  // not in the voice
    EXPECT_EQ(s.FindUnit(key), -9999);
    EXPECT_EQ(s.FindUnit("~~~~~"), -9999);  // the end record is no unit
}

TEST_F(SyntheticVoice, LengthFactorTrimAndGain) {
    CUnitSynth s;
    Load(s);
    s.params.factor = 0.9;
    s.params.volume = 10.0f;
    CaptureSink sink;
    auto r = Records({MakeCode(1, 0, 1, 3)});
    s.SelectUnits(r.data(), 1, sink);
    ASSERT_EQ(sink.buffers.size(), 1u);
    EXPECT_EQ(sink.buffers[0].size(), 2550u);  // 3000 x 0.9 - 150
    // Gain 0.9 on 0x90: (16 x 0.9) + 128 = 142.4 -> 142.
    EXPECT_EQ(sink.buffers[0][0], 142);
}

TEST_F(SyntheticVoice, BuffersOfThirtyUnitsAndTheEndPause) {
    CUnitSynth s;
    Load(s);
    s.params.rest = 0;
    s.params.freq = 50;
    CaptureSink sink;
    std::vector<SyllableRecord> r;
    for (int i = 0; i < 45; ++i) r.push_back(Records({MakeCode(3, 0, 1, 0)})[0]);
    s.SelectUnits(r.data(), int(r.size()), sink);
    ASSERT_EQ(sink.buffers.size(), 2u);
    // 30 units of 850 samples, the last followed by 2992 silent samples.
    EXPECT_EQ(sink.buffers[0].size(), 30u * 850 + 2992);
    EXPECT_EQ(sink.buffers[1].size(), 15u * 850);  // the sentence's last unit has no pause
    EXPECT_EQ(sink.buffers[0].back(), 0x80);
}

TEST_F(SyntheticVoice, PausesFollowRestAndFrequency) {
    CUnitSynth s;
    Load(s);
    s.params.rest = 13;
    s.params.freq = 58;
    CaptureSink sink;
    auto r = Records({MakeCode(3, 0, 1, 0), MakeCode(3, 0, 1, 0), 0, MakeCode(2, 0, 1, 3)});
    s.SelectUnits(r.data(), int(r.size()), sink);
    ASSERT_EQ(sink.buffers.size(), 1u);
    // Unit, 704 samples of pause, unit; the mark and the missing unit add nothing.
    EXPECT_EQ(sink.buffers[0].size(), 850u + 704 + 850);
}

TEST_F(SyntheticVoice, EchoStaysInRange) {
    CUnitSynth s;
    Load(s);
    s.params.echo = 7;
    CaptureSink sink;
    auto r = Records({MakeCode(0, 0, 13, 1), MakeCode(1, 0, 1, 3)});
    s.SelectUnits(r.data(), 2, sink);
    ASSERT_EQ(sink.buffers.size(), 1u);
    auto [lo, hi] = std::minmax_element(sink.buffers[0].begin(), sink.buffers[0].end());
    EXPECT_GE(*lo, 0x70);
    EXPECT_LE(*hi, 0xB0);
}

TEST_F(SyntheticVoice, OverlongUnitNeverStallsTheBuffer) {
    units[MakeCode(1, 0, 1, 3)] = {300000, 0x90};
    WriteVoice();
    CUnitSynth s;
    Load(s);
    s.params.factor = 5.0;  // no clamp on the factor: the unit is cut to the buffer
    CaptureSink sink;
    auto r = Records({MakeCode(1, 0, 1, 3), MakeCode(1, 0, 1, 3)});
    s.SelectUnits(r.data(), 2, sink);
    EXPECT_EQ(sink.buffers.size(), 2u);
    for (auto& b : sink.buffers) EXPECT_LE(b.size(), kSampleBufferSize);
}

TEST_F(SyntheticVoice, DamagedIndexIsRefused) {
    CUnitSynth s;
    // Short index.
    std::ofstream(dir + "/SHORT.NDX", std::ios::binary) << "0@o4f";
    EXPECT_EQ(s.LoadUnitIndex(dir + "/SHORT.NDX"), kErrIndexRead);
    EXPECT_EQ(s.LoadUnitIndex(dir + "/MISSING.NDX"), kErrIndexOpen);
    // Samples shorter than the index says.
    ASSERT_EQ(s.LoadUnitIndex(dir + "/OKMAIN.NDX"), 0);
    std::ofstream(dir + "/TINY.WAV", std::ios::binary) << "abc";
    EXPECT_EQ(s.OpenSamples(dir + "/TINY.WAV"), kErrSamplesOpen);
}

}  // namespace

namespace {

// The hidden playback window over the platform's wave-out device, heard
// through the platform's sound log.
struct ProbeWnd : CWaveWnd {
    int done = 0;
    int pitch = 58;
    void OnDone() override { ++done; }
    int GetPitch() override { return pitch; }
};

std::vector<std::string> SoundLog(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

// The end-of-buffer notices waiting in this thread's queue for the window.
std::vector<MSG> Notices(HWND hwnd) {
    std::vector<MSG> out;
    MSG m;
    while (PeekMessage(&m, hwnd, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE)) out.push_back(m);
    return out;
}

TEST(PlaybackWindow, PlaysEachBufferToItsEndAndTidiesUp) {
    char tmpl[] = "/tmp/talkplayXXXXXX";
    std::string dir = mkdtemp(tmpl), log = dir + "/audio.log";
    setenv("CE_AUDIO", ("log:" + log).c_str(), 1);
    ce::clock::UseVirtual(1000);
    auto sound = std::make_unique<ce::testing::SoundClock>();
    ProbeWnd w;
    ASSERT_EQ(w.Create(), 0);
    ASSERT_NE(w.Hwnd(), nullptr);
    EXPECT_EQ(w.Create(), 0);  // once made, made
    std::vector<uint8_t> a(800, 0x90), b(1234, 0x70);
    w.Play(0, a.data());  // nothing to play: the device is not even opened
    EXPECT_TRUE(SoundLog(log).empty());
    w.Play(uint32_t(a.size()), a.data());
    // Synchronous: done and closed when Play returns, once its 90 ms at the
    // pitch's rate have passed.
    EXPECT_EQ(w.State(), 0);
    EXPECT_EQ(w.LastError(), 0);
    EXPECT_EQ(w.Rate(), 8848u);
    EXPECT_EQ(ce::clock::NowMs(), 1000u + 800 * 1000 / 8848);
    w.Play(uint32_t(b.size()), b.data());
    EXPECT_EQ(SoundLog(log), (std::vector<std::string>{"buffer 800 bytes 8848Hz 8bit 1ch",
                                                       "buffer 1234 bytes 8848Hz 8bit 1ch"}));
    // The second play handled the first one's notice: only the last waits,
    // naming the device it came from.
    auto notices = Notices(w.Hwnd());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].wParam, 0u);
    // A late notice only calls OnDone: the device is closed already.
    w.OnWaveDone(reinterpret_cast<HWAVEOUT>(notices[0].wParam));
    EXPECT_EQ(w.done, 1);
    EXPECT_EQ(w.State(), 0);
    // Pause and restart without an open device change nothing.
    w.Pause();
    w.Restart();
    w.Play(uint32_t(a.size()), a.data());
    EXPECT_EQ(SoundLog(log).size(), 3u);
    w.Destroy();
    EXPECT_FALSE(w.Exists());
    sound.reset();
    ce::clock::UseReal();
    unsetenv("CE_AUDIO");
    std::remove(log.c_str());
    rmdir(dir.c_str());
}

// A device that never reports a buffer done: the sound log is a pipe that
// nobody reads until the test lets it go, and the device writes a buffer's
// line before it marks the buffer done. Time is virtual, so that the wait for
// the notice is seen on both sides of its time-out.
class StalledDevice : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/talkstallXXXXXX";
        dir = mkdtemp(tmpl);
        pipe = dir + "/audio.log";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        signal(SIGPIPE, SIG_IGN);
        setenv("CE_AUDIO", ("log:" + pipe).c_str(), 1);
        ce::clock::UseVirtual(1000);
    }
    void TearDown() override {
        ce::clock::UseReal();
        unsetenv("CE_AUDIO");
        std::remove(pipe.c_str());
        rmdir(dir.c_str());
    }
    // Plays in a thread of its own, as the speaking thread does while the
    // program pauses it; returns once the play waits for the notice with a
    // time-out.
    void Start(ProbeWnd& w, const std::vector<uint8_t>& samples) {
        const int before = ce::clock::TimedWaiters();
        player = std::thread([&w, &samples] { w.Play(uint32_t(samples.size()), samples.data()); });
        EXPECT_TRUE(WaitingWithClock(before + 1)) << "the play never waited for its notice";
    }
    static bool WaitingWithClock(int waiters, int ms = 5000) {
        return ce::testing::WaitFor([waiters] { return ce::clock::TimedWaiters() == waiters; }, ms, 1);
    }
    // Lets the device go on with what it holds, and waits for the play to
    // end; returns the line the device logged.
    std::string Finish() {
        std::string got;
        int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        for (int i = 0; fd >= 0 && i < 5000 && got.find('\n') == std::string::npos; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1) > 0) {
                char b[256];
                ssize_t n = read(fd, b, sizeof b);
                if (n > 0) got.append(b, size_t(n));
            }
        }
        if (fd >= 0) close(fd);
        if (player.joinable()) player.join();
        return got;
    }
    std::string dir, pipe;
    std::thread player;
};

TEST_F(StalledDevice, PlaybackGivesUpAtItsLengthAndTwoSeconds) {
    struct Case { int pitch; uint32_t bytes; uint64_t giveUpMs; const char* line; };
    const Case cases[] = {
        {58, 8848, 3000, "buffer 8848 bytes 8848Hz 8bit 1ch\n"},       // one second at 8848 Hz
        {58, 1, 2000, "buffer 1 bytes 8848Hz 8bit 1ch\n"},             // under a millisecond
        {0, 5400, 4000, "buffer 5400 bytes 2700Hz 8bit 1ch\n"},        // two seconds at the slowest pitch
        {100, 13300 * 9, 11000, "buffer 119700 bytes 13300Hz 8bit 1ch\n"},  // nine at the fastest
    };
    for (const auto& c : cases) {
        ProbeWnd w;
        w.pitch = c.pitch;
        ASSERT_EQ(w.Create(), 0);
        std::vector<uint8_t> samples(c.bytes, 0x90);
        const int idle = ce::clock::TimedWaiters();
        const uint64_t start = ce::clock::NowMs();
        Start(w, samples);
        ce::clock::AdvanceTo(start + c.giveUpMs - 1);
        EXPECT_FALSE(WaitingWithClock(idle, 100)) << c.bytes << " bytes: gave up a millisecond early";
        ce::clock::AdvanceTo(start + c.giveUpMs);
        // Given up: the play resets the device, which ends the buffer.
        EXPECT_TRUE(WaitingWithClock(idle)) << c.bytes << " bytes: still waiting";
        EXPECT_EQ(Finish(), c.line);
        EXPECT_EQ(w.LastError(), -16) << c.bytes;
        EXPECT_EQ(w.State(), 0) << c.bytes;
        w.Destroy();
    }
}

TEST_F(StalledDevice, PausedPlaybackHasNoClock) {
    ProbeWnd w;
    ASSERT_EQ(w.Create(), 0);
    std::vector<uint8_t> samples(8848, 0x90);  // one second
    const int idle = ce::clock::TimedWaiters();
    Start(w, samples);
    ce::clock::Advance(2500);
    w.Pause();
    EXPECT_TRUE(WaitingWithClock(idle)) << "a paused play still has a time-out";
    ce::clock::Advance(3600 * 1000);
    // Restarted an hour later, the play waits again, for the whole length
    // and margin from the restart.
    w.Restart();
    EXPECT_TRUE(WaitingWithClock(idle + 1)) << "the play gave up while paused";
    const uint64_t restart = ce::clock::NowMs();
    ce::clock::AdvanceTo(restart + 2999);
    EXPECT_FALSE(WaitingWithClock(idle, 100)) << "the time before the pause was counted";
    EXPECT_EQ(w.State(), 2);
    ce::clock::AdvanceTo(restart + 3000);
    EXPECT_TRUE(WaitingWithClock(idle));
    EXPECT_EQ(Finish(), "buffer 8848 bytes 8848Hz 8bit 1ch\n");
    EXPECT_EQ(w.LastError(), -16);
    EXPECT_EQ(w.State(), 0);
    w.Destroy();
}

}  // namespace
