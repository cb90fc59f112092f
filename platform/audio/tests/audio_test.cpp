#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "windows.h"
#include "audio/ce_audio.h"
#include "base/ce_clock.h"
#include "kernel/ce_kernel.h"
#include "ce_testing.h"
#include "device_root.h"
#include "sound_clock.h"
#include "wait_for.h"

namespace {

std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Le16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }

// A PCM wave file; dataLen may claim more than the samples given (a cut file).
std::string WaveBytes(uint32_t rate, uint16_t bits, uint16_t ch, const std::string& samples,
                      int64_t dataLen = -1) {
    std::string fmt = Le16(1) + Le16(ch) + Le32(rate) + Le32(rate * ch * bits / 8) + Le16(ch * bits / 8) + Le16(bits);
    std::string body = "WAVE" + std::string("fmt ") + Le32(16) + fmt + "LIST" + Le32(3) + "abc" + std::string(1, '\0') +
                       "data" + Le32(dataLen < 0 ? static_cast<uint32_t>(samples.size()) : static_cast<uint32_t>(dataLen)) +
                       samples;
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

// Real time, for what the player's thread does.
bool Eventually(const std::function<bool()>& f) { return ce::testing::WaitFor(f, 4000, 1); }

TEST(WaveFile, ParsesWhatItHasAndRefusesTheRest) {
    ce::audio::Wave w;
    std::string s(1600, '\x80');
    ASSERT_TRUE(ce::audio::ParseWave(WaveBytes(8000, 8, 1, s).data(), WaveBytes(8000, 8, 1, s).size(), w));
    EXPECT_EQ(w.rate, 8000u);
    EXPECT_EQ(w.bits, 8);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.data.size(), 1600u);
    // Cut: the header claims 16000 bytes, 1001 are there; 16-bit stereo keeps whole frames.
    std::string cut = WaveBytes(22050, 16, 2, std::string(1001, '\x01'), 16000);
    ASSERT_TRUE(ce::audio::ParseWave(cut.data(), cut.size(), w));
    EXPECT_EQ(w.data.size(), 1000u);
    // Cut inside the header, not a wave file, not PCM, nonsense format.
    std::string whole = WaveBytes(8000, 8, 1, s);
    std::string notPcm = whole;
    notPcm[20] = 3;  // float
    std::string zeroCh = whole;
    zeroCh[22] = 0;
    for (const std::string& bad : {whole.substr(0, 30), std::string("RIFX") + whole.substr(4), std::string(),
                                   std::string("RIFF\xff\xff\xff\xffWAVEdata\xff\xff\xff\xff", 20), notPcm, zeroCh}) {
        ce::audio::Wave b;
        EXPECT_FALSE(ce::audio::ParseWave(bad.data(), bad.size(), b)) << bad.size();
    }
    // The format, then the end of the file: a wave with nothing to play.
    std::string noData = whole.substr(0, 12 + 8 + 16);
    ASSERT_TRUE(ce::audio::ParseWave(noData.data(), noData.size(), w));
    EXPECT_TRUE(w.data.empty());
}

class SoundLogTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        setenv("CE_AUDIO", ("log:" + root_ + "/sound.log").c_str(), 1);
        std::filesystem::create_directories(root_ + "/Sound");
        ce::clock::UseVirtual(0);
    }
    void TearDown() override {
        PlaySound(nullptr, nullptr, 0);
        ce::clock::UseReal();
        setenv("CE_AUDIO", "null", 1);
        DeviceRoot::TearDown();
    }
    std::vector<std::string> Log() {
        std::ifstream f(root_ + "/sound.log");
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        return v;
    }
};

TEST_F(SoundLogTest, SynchronousAndAsynchronousPlaysInOrder) {
    Put("Sound/Start.wav", WaveBytes(8000, 8, 1, std::string(8000, '\x80')));      // 1000 ms
    Put("Sound/Dir1.wav", WaveBytes(16000, 16, 1, std::string(16000, '\0')));      // 500 ms
    Put("Sound/Then.wav", WaveBytes(8000, 8, 1, std::string(800, '\x80'), 8000));  // cut: 100 ms of it
    // A synchronous play on this thread returns once its length has passed.
    ce::testing::SoundClock sound;
    EXPECT_TRUE(PlaySound(u"\\sound\\start.wav", nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT));
    EXPECT_TRUE(PlaySound(u"\\Sound\\Dir1.wav", nullptr, SND_FILENAME | SND_ASYNC));
    // A new play replaces the running one.
    EXPECT_TRUE(PlaySound(u"\\Sound\\Start.wav", nullptr, SND_FILENAME | SND_ASYNC));
    ce::clock::Advance(1000);  // Start.wav plays out
    ASSERT_TRUE(Eventually([&] { return PlaySound(u"\\Sound\\Then.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP); }));
    // A missing file plays nothing, but as a new play it still ends the running one.
    EXPECT_FALSE(PlaySound(u"\\Sound\\Missing.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
    EXPECT_TRUE(sndPlaySound(u"\\Sound\\Dir1.wav", SND_SYNC));
    EXPECT_FALSE(PlaySound(u"\\..\\Sound\\Dir1.wav", nullptr, SND_FILENAME));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "play \"\\sound\\start.wav\" sync 8000Hz 8bit 1ch 1000ms",
                         "play \"\\Sound\\Dir1.wav\" async 16000Hz 16bit 1ch 500ms",
                         "stop \"\\Sound\\Dir1.wav\"",
                         "play \"\\Sound\\Start.wav\" async 8000Hz 8bit 1ch 1000ms",
                         "play \"\\Sound\\Then.wav\" async 8000Hz 8bit 1ch 100ms",
                         "stop \"\\Sound\\Then.wav\"",
                         "play \"\\Sound\\Dir1.wav\" sync 16000Hz 16bit 1ch 500ms",
                     }));
}

struct Notices {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<UINT, WAVEHDR*>> got;
    std::vector<DWORD> flagsAtDone;
    std::vector<uint64_t> clockAtDone;  // the platform clock when each came
    void Add(UINT msg, WAVEHDR* h) {
        std::lock_guard<std::mutex> l(m);
        got.emplace_back(msg, h);
        if (msg == WOM_DONE || msg == MM_WOM_DONE) {
            std::lock_guard<std::mutex> w(ce::clock::WaitMutex());
            flagsAtDone.push_back(h->dwFlags);
            clockAtDone.push_back(ce::clock::NowMs());
        }
        cv.notify_all();
    }
    size_t CountLocked(UINT msg) {
        size_t n = 0;
        for (auto& g : got) n += g.first == msg;
        return n;
    }
    size_t Count(UINT msg) {
        std::lock_guard<std::mutex> l(m);
        return CountLocked(msg);
    }
    // Waits for the notice that makes n of them (the time limit only ends a
    // test that would hang).
    bool WaitCount(UINT msg, size_t n) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return CountLocked(msg) >= n; });
    }
};

void CALLBACK OnWave(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    reinterpret_cast<Notices*>(instance)->Add(msg, reinterpret_cast<WAVEHDR*>(p1));
}

Notices* g_windowNotices;
void PostToWindow(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
    if (hwnd == reinterpret_cast<HWND>(0x1234)) g_windowNotices->Add(msg, reinterpret_cast<WAVEHDR*>(lp));
}

TEST_F(SoundLogTest, WaveOutBuffersComeBackDoneInOrder) {
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    EXPECT_EQ(waveOutSetVolume(nullptr, 0x80008000u), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    Notices n;
    HWAVEOUT wo = nullptr;
    ASSERT_EQ(waveOutOpen(&wo, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&OnWave),
                          reinterpret_cast<DWORD_PTR>(&n), CALLBACK_FUNCTION),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    std::vector<std::string> data{std::string(4000, 'a'), std::string(2000, 'b'), std::string(800, 'c')};
    WAVEHDR hdr[3] = {};
    EXPECT_EQ(waveOutWrite(wo, &hdr[0], sizeof hdr[0]), static_cast<MMRESULT>(WAVERR_UNPREPARED));
    for (int i = 0; i < 3; ++i) {
        hdr[i].lpData = data[static_cast<size_t>(i)].data();
        hdr[i].dwBufferLength = static_cast<DWORD>(data[static_cast<size_t>(i)].size());
        ASSERT_EQ(waveOutPrepareHeader(wo, &hdr[i], sizeof hdr[i]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
        ASSERT_EQ(waveOutWrite(wo, &hdr[i], sizeof hdr[i]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    ce::clock::AdvanceTo(850);  // 500, 250 and 100 ms
    ASSERT_TRUE(n.WaitCount(WOM_DONE, 3));
    for (auto& h : hdr) {
        EXPECT_TRUE(h.dwFlags & WHDR_DONE);
        EXPECT_FALSE(h.dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(waveOutUnprepareHeader(wo, &h, sizeof h), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    {
        std::lock_guard<std::mutex> l(n.m);
        ASSERT_EQ(n.got.size(), 4u);
        EXPECT_EQ(n.got[0].first, static_cast<UINT>(WOM_OPEN));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(n.got[static_cast<size_t>(i) + 1].second, &hdr[i]);
            EXPECT_TRUE(n.flagsAtDone[static_cast<size_t>(i)] & WHDR_DONE);  // set before the notice
        }
    }
    DWORD vol = 0;
    waveOutGetVolume(wo, &vol);
    EXPECT_EQ(vol, 0x80008000u);

    // Paused before they were written, nothing is taken up; a reset hands
    // the queued buffers back done.
    EXPECT_EQ(waveOutPause(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    for (auto& h : hdr) {
        waveOutPrepareHeader(wo, &h, sizeof h);
        waveOutWrite(wo, &h, sizeof h);
    }
    for (auto& h : hdr) EXPECT_TRUE(h.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(n.Count(WOM_DONE), 3u);
    EXPECT_EQ(waveOutClose(wo), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    EXPECT_EQ(waveOutReset(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(n.Count(WOM_DONE), 6u);
    for (auto& h : hdr) EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    // Restart plays what is written afterwards.
    waveOutRestart(wo);
    waveOutWrite(wo, &hdr[2], sizeof hdr[2]);
    ce::clock::Advance(100);
    ASSERT_TRUE(n.WaitCount(WOM_DONE, 7));
    EXPECT_EQ(waveOutClose(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(n.Count(WOM_CLOSE), 1u);
    EXPECT_EQ(waveOutWrite(wo, &hdr[0], sizeof hdr[0]), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
    auto log = Log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "volume 0x80008000");
    EXPECT_EQ(log[1], "buffer 4000 bytes 8000Hz 8bit 1ch");
    EXPECT_EQ(log[2], "buffer 2000 bytes 8000Hz 8bit 1ch");
    EXPECT_EQ(log[3], "buffer 800 bytes 8000Hz 8bit 1ch");
    EXPECT_EQ(log.back(), "buffer 800 bytes 8000Hz 8bit 1ch");
    EXPECT_EQ(log.size(), 5u);  // the reset buffers were never heard
}

TEST_F(SoundLogTest, ASetNotifierTakesThePlaceOfPosting) {
    Notices n;
    g_windowNotices = &n;
    ce::audio::SetWindowNotifier(&PostToWindow);
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    HWAVEOUT wo = nullptr;
    ASSERT_EQ(waveOutOpen(&wo, 0, &fmt, 0x1234, 0, CALLBACK_WINDOW), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    std::string d(4410 * 4, '\0');
    WAVEHDR h{};
    h.lpData = d.data();
    h.dwBufferLength = static_cast<DWORD>(d.size());
    h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;  // one buffer played three times
    h.dwLoops = 3;
    waveOutPrepareHeader(wo, &h, sizeof h);
    waveOutWrite(wo, &h, sizeof h);
    ce::clock::AdvanceTo(599);
    EXPECT_EQ(ce::testing::SoundCaughtUp(), 600u);  // three loops of 200 ms
    ce::clock::AdvanceTo(600);
    ASSERT_TRUE(n.WaitCount(MM_WOM_DONE, 1));
    EXPECT_EQ(n.clockAtDone, (std::vector<uint64_t>{600}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"buffer 17640 bytes 22050Hz 16bit 2ch x3"}));
    EXPECT_EQ(waveOutClose(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    ce::audio::SetWindowNotifier(nullptr);
    std::lock_guard<std::mutex> l(n.m);
    ASSERT_EQ(n.got.size(), 3u);
    EXPECT_EQ(n.got[0].first, static_cast<UINT>(MM_WOM_OPEN));
    EXPECT_EQ(n.got[1], std::make_pair(static_cast<UINT>(MM_WOM_DONE), &h));
    EXPECT_EQ(n.got[2].first, static_cast<UINT>(MM_WOM_CLOSE));
    // Formats the device does not take.
    WAVEFORMATEX bad = fmt;
    bad.wFormatTag = 3;
    EXPECT_EQ(waveOutOpen(&wo, 0, &bad, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(WAVERR_BADFORMAT));
    bad = fmt;
    bad.nChannels = 0;
    EXPECT_EQ(waveOutOpen(&wo, 0, &bad, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(WAVERR_BADFORMAT));
    EXPECT_EQ(waveOutOpen(&wo, 0, &fmt, 0, 0, WAVE_FORMAT_QUERY), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(waveOutOpen(&wo, 5, &fmt, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(MMSYSERR_BADDEVICEID));
}

TEST_F(SoundLogTest, WindowNoticesArePostedToTheWindowsQueue) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"WaveTestWnd";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, u"WaveTestWnd", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    HWAVEOUT wo = nullptr;
    ASSERT_EQ(waveOutOpen(&wo, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(hwnd), 0, CALLBACK_WINDOW),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    std::string d(800, '\x80');
    WAVEHDR h{};
    h.lpData = d.data();
    h.dwBufferLength = 800;
    waveOutPrepareHeader(wo, &h, sizeof h);
    waveOutWrite(wo, &h, sizeof h);
    ce::clock::Advance(100);
    std::vector<UINT> got;
    EXPECT_TRUE(Eventually([&] {
        MSG m;
        while (PeekMessage(&m, hwnd, 0, 0, PM_REMOVE)) {
            got.push_back(m.message);
            if (m.message == MM_WOM_DONE) {
                EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(wo));
                EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&h));
            }
        }
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_DONE}));
    EXPECT_EQ(waveOutClose(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    DestroyWindow(hwnd);
}

using SoundCard = ce::testing::DeviceRoot;

TEST_F(SoundCard, AlsaWithoutACardFallsBackAndStillAnswers) {
    setenv("CE_AUDIO", "alsa", 1);
    ce::clock::UseVirtual(0);
    // 10 ms of silence: harmless where a card exists.
    Put("quiet.wav", WaveBytes(8000, 8, 1, std::string(80, '\x80')));
    {
        ce::testing::SoundClock sound;
        EXPECT_TRUE(PlaySound(u"\\quiet.wav", nullptr, SND_FILENAME | SND_SYNC));
    }
    EXPECT_EQ(ce::clock::NowMs(), 10u);
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    HWAVEOUT wo = nullptr;
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(waveOutOpen(&wo, 0, &fmt, reinterpret_cast<DWORD_PTR>(ev), 0, CALLBACK_EVENT),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    std::string d(80, '\x80');
    WAVEHDR h{};
    h.lpData = d.data();
    h.dwBufferLength = 80;
    waveOutPrepareHeader(wo, &h, sizeof h);
    waveOutWrite(wo, &h, sizeof h);
    ce::clock::Advance(10);  // with or without a card, the buffer's time is up
    {
        // The device marks the header under the platform's wait lock.
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        EXPECT_TRUE(ce::clock::WaitUntil(l, UINT64_MAX, [&] { return (h.dwFlags & WHDR_DONE) != 0; }));
    }
    EXPECT_EQ(waveOutClose(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    CloseHandle(ev);
    ce::clock::UseReal();
    setenv("CE_AUDIO", "null", 1);
}

// A device root where ALSA's default device is ALSA's own null device, with
// the file plugin in front of it keeping every sample the stream took; the
// sink is ALSA, the clock virtual.
class AlsaNullRoot : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        raw_ = root_ + "/heard.raw";
        std::ofstream(root_ + "/asound.conf") << "pcm.!default { type file slave { pcm { type null } } file \""
                                              << raw_ << "\" format raw }\n";
        setenv("ALSA_CONFIG_PATH", (root_ + "/asound.conf").c_str(), 1);
        setenv("CE_AUDIO", "alsa", 1);
        ce::clock::UseVirtual(0);
    }
    void TearDown() override {
        ce::clock::UseReal();
        waveOutSetVolume(nullptr, 0xFFFFFFFFu);
        unsetenv("ALSA_CONFIG_PATH");
        setenv("CE_AUDIO", "null", 1);
        DeviceRoot::TearDown();
    }
    std::string Heard() {
        std::ifstream f(raw_, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::string raw_;
};

// The ALSA sink: a wave-out buffer plays, a reset cuts the stream, and what
// is written afterwards plays again; the volume scales samples of every width.
using AlsaNull = AlsaNullRoot;

TEST_F(AlsaNull, PlaysResetsAndPlaysAgain) {
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    Notices n;
    HWAVEOUT wo = nullptr;
    ASSERT_EQ(waveOutOpen(&wo, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&OnWave),
                          reinterpret_cast<DWORD_PTR>(&n), CALLBACK_FUNCTION),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // Half a second each, told apart by their samples.
    std::string first(4000, '\x11'), cut(4000, '\x22'), again(4000, '\x33');
    WAVEHDR h[3] = {};
    std::string* data[3] = {&first, &cut, &again};
    for (int i = 0; i < 3; ++i) {
        h[i].lpData = data[i]->data();
        h[i].dwBufferLength = 4000;
        ASSERT_EQ(waveOutPrepareHeader(wo, &h[i], sizeof h[i]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    waveOutWrite(wo, &h[0], sizeof h[0]);
    ce::clock::Advance(500);
    ASSERT_TRUE(n.WaitCount(WOM_DONE, 1));
    // Paused, then reset: the second buffer comes back unplayed.
    waveOutPause(wo);
    waveOutWrite(wo, &h[1], sizeof h[1]);
    EXPECT_EQ(waveOutReset(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    ASSERT_TRUE(n.WaitCount(WOM_DONE, 2));
    waveOutWrite(wo, &h[2], sizeof h[2]);
    ce::clock::Advance(500);
    ASSERT_TRUE(n.WaitCount(WOM_DONE, 3));
    EXPECT_EQ(waveOutClose(wo), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    std::string heard = Heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), '\x22'), 0);
    // The stream took the last buffer after the reset (the file plugin
    // passes on whole periods; what it holds back at the end is less).
    EXPECT_GT(std::count(heard.begin(), heard.end(), '\x33'), 3000);
    EXPECT_GT(std::count(heard.begin(), heard.end(), '\x11'), 3000);
}

TEST_F(AlsaNull, TheDevicesVolumeScalesEverySampleWidth) {
    EXPECT_EQ(waveOutSetVolume(nullptr, 0x40004000u), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    DWORD v = 0;
    EXPECT_EQ(waveOutGetVolume(nullptr, &v), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(v, 0x40004000u);
    // A device number past the only device is no device.
    EXPECT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(1), 0), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
    struct Case {
        uint16_t bits;
        std::string sample, scaled;  // one full-scale sample, and at a quarter (0x4000 / 0xFFFF)
    } cases[] = {
        {8, "\xFF", std::string(1, char(0x80 + 127 * 0x4000 / 0xFFFF))},
        {16, std::string("\x00\x80", 2), Le16(static_cast<uint16_t>(int64_t(-32768) * 0x4000 / 0xFFFF))},
        {24, std::string("\x00\x00\x80", 3), Le32(static_cast<uint32_t>(int64_t(-8388608) * 0x4000 / 0xFFFF)).substr(0, 3)},
        {32, std::string("\x00\x00\x00\x80", 4), Le32(static_cast<uint32_t>(int64_t(INT32_MIN) * 0x4000 / 0xFFFF))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string samples;
        for (int i = 0; i < 8000; ++i) samples += c.sample;  // one second
        Put("loud.wav", WaveBytes(8000, c.bits, 1, samples));
        ce::testing::SoundClock sound;
        ASSERT_TRUE(PlaySound(u"\\loud.wav", nullptr, SND_FILENAME | SND_SYNC));
        std::string heard = Heard();
        ASSERT_GE(heard.size(), c.scaled.size() * 4000);
        EXPECT_EQ(heard.substr(0, c.scaled.size()), c.scaled);
        EXPECT_EQ(heard.find(c.sample), std::string::npos);  // nothing at full scale
    }
}

// Every sink times wave-out buffers alike on the platform clock: each ends
// when its length has passed (the time paused not counted), the next one
// starts where it ended, a reset hands back at once what is pending, and a
// device cannot be closed before its last buffer is done. The ALSA sink
// plays over ALSA's null device here, its samples kept by the file plugin.
struct SinkCase {
    const char* name;
    const char* setting;  // CE_AUDIO; "log" writes the log beside the device root
};

class EverySink : public AlsaNullRoot, public ::testing::WithParamInterface<SinkCase> {
protected:
    void SetUp() override {
        AlsaNullRoot::SetUp();
        std::string setting = GetParam().setting;
        if (setting == "log") setting = "log:" + root_ + "/sound.log";
        setenv("CE_AUDIO", setting.c_str(), 1);
        ce::clock::UseVirtual(1000);
        WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
        ASSERT_EQ(waveOutOpen(&wo_, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&OnWave),
                              reinterpret_cast<DWORD_PTR>(&n_), CALLBACK_FUNCTION),
                  static_cast<MMRESULT>(MMSYSERR_NOERROR));
        for (WAVEHDR* h : {&a_, &b_}) {
            std::string& d = h == &a_ ? aData_ : bData_;
            h->lpData = d.data();
            h->dwBufferLength = static_cast<DWORD>(d.size());
            ASSERT_EQ(waveOutPrepareHeader(wo_, h, sizeof *h), static_cast<MMRESULT>(MMSYSERR_NOERROR));
        }
    }
    void TearDown() override {
        if (wo_) {
            waveOutReset(wo_);
            waveOutClose(wo_);
        }
        AlsaNullRoot::TearDown();
    }
    void Write(WAVEHDR& h) { ASSERT_EQ(waveOutWrite(wo_, &h, sizeof h), static_cast<MMRESULT>(MMSYSERR_NOERROR)); }
    static bool Done(const WAVEHDR& h) {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        return (h.dwFlags & WHDR_DONE) != 0;
    }
    static uint64_t NextEnd() {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        return ce::audio::NextSoundEnd();
    }
    // The buffers that came back done, in order, each with the clock then.
    std::vector<std::pair<WAVEHDR*, uint64_t>> DoneSoFar() {
        std::lock_guard<std::mutex> l(n_.m);
        std::vector<std::pair<WAVEHDR*, uint64_t>> out;
        size_t i = 0;
        for (auto& g : n_.got)
            if (g.first == WOM_DONE) out.emplace_back(g.second, n_.clockAtDone[i++]);
        return out;
    }
    std::vector<std::string> Log() {
        std::ifstream f(root_ + "/sound.log");
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        return v;
    }
    std::string aData_ = std::string(4000, '\x11'), bData_ = std::string(2000, '\x22');  // 500 and 250 ms
    WAVEHDR a_{}, b_{};
    HWAVEOUT wo_ = nullptr;
    Notices n_;
};

TEST_P(EverySink, BuffersEndOnTheClockInOrder) {
    // Moves the clock to t; then, once the device caught up, when the next
    // buffer ends.
    auto to = [](uint64_t t) {
        ce::clock::AdvanceTo(t);
        return ce::testing::SoundCaughtUp();
    };
    constexpr uint64_t kNone = UINT64_MAX;
    // Two queued: the second starts where the first ends.
    Write(a_);
    Write(b_);
    EXPECT_EQ(to(1499), 1500u);
    EXPECT_FALSE(Done(a_));
    EXPECT_EQ(to(1500), 1750u);
    EXPECT_TRUE(Done(a_));
    EXPECT_FALSE(Done(b_));
    EXPECT_EQ(to(1749), 1750u);
    EXPECT_EQ(to(1750), kNone);
    EXPECT_TRUE(Done(b_));

    // Paused 200 ms into the first: its clock stands until the restart.
    Write(a_);
    EXPECT_EQ(to(1950), 2250u);
    EXPECT_EQ(waveOutPause(wo_), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(to(5000), kNone);
    EXPECT_FALSE(Done(a_));
    EXPECT_EQ(waveOutRestart(wo_), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(to(5299), 5300u);
    EXPECT_FALSE(Done(a_));
    EXPECT_EQ(to(5300), kNone);

    // A reset while one plays and one waits: both back at once, in order.
    Write(a_);
    Write(b_);
    EXPECT_EQ(to(5400), 5800u);
    EXPECT_EQ(waveOutReset(wo_), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_TRUE(Done(a_));
    EXPECT_TRUE(Done(b_));
    EXPECT_EQ(to(5400), kNone);
    // What is written afterwards plays from then on.
    Write(b_);
    EXPECT_EQ(to(5400), 5650u);
    EXPECT_EQ(to(5650), kNone);

    // A close while one plays is refused; the buffer plays out.
    Write(a_);
    EXPECT_EQ(waveOutClose(wo_), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    EXPECT_EQ(to(6150), kNone);
    EXPECT_EQ(waveOutClose(wo_), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    wo_ = nullptr;
    EXPECT_EQ(DoneSoFar(), (std::vector<std::pair<WAVEHDR*, uint64_t>>{
                               {&a_, 1500}, {&b_, 1750}, {&a_, 5300}, {&a_, 5400}, {&b_, 5400}, {&b_, 5650}, {&a_, 6150}}));
    EXPECT_EQ(n_.Count(WOM_CLOSE), 1u);

    // What each sink made of it: the buffer waiting at the reset was never
    // heard. (ALSA's file plugin passes on whole periods: what it holds back
    // at the end is less than 1000 samples a buffer.)
    const std::string setting = GetParam().setting;
    if (setting == "log") {
        EXPECT_EQ(Log(), (std::vector<std::string>{
                             "buffer 4000 bytes 8000Hz 8bit 1ch", "buffer 2000 bytes 8000Hz 8bit 1ch",
                             "buffer 4000 bytes 8000Hz 8bit 1ch", "buffer 4000 bytes 8000Hz 8bit 1ch",
                             "buffer 2000 bytes 8000Hz 8bit 1ch", "buffer 4000 bytes 8000Hz 8bit 1ch"}));
    } else if (setting == "alsa") {
        const std::string heard = Heard();
        EXPECT_GT(std::count(heard.begin(), heard.end(), '\x11'), 3 * 3000);
        EXPECT_GT(std::count(heard.begin(), heard.end(), '\x22'), 2 * 1000);
    }
}

// The test driver's Advance hands each buffer back at its own end, as the
// device would in real time, however far it moves the clock in one call.
TEST_P(EverySink, TheTestDriverStopsAtEachEnd) {
    Write(a_);
    Write(b_);
    ce::testing::Ui ui;
    const uint64_t start = ce::clock::NowMs();
    ui.Advance(1000);
    EXPECT_EQ(DoneSoFar(), (std::vector<std::pair<WAVEHDR*, uint64_t>>{{&a_, start + 500}, {&b_, start + 750}}));
}

// A synchronous play on another thread (the voice prompts' own): when it
// returns, on the platform clock.
class SyncPlayer {
public:
    explicit SyncPlayer(const char16_t* file) : th_([this, file] {
        {
            std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
            tid_ = GetCurrentThreadId();
        }
        PlaySound(file, nullptr, SND_FILENAME | SND_SYNC);
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        returnedAt_ = ce::clock::NowMs();
        ce::clock::Notify();
    }) {
        // Running once its end is there for a test's clock to see.
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        ce::clock::WaitUntil(l, UINT64_MAX, [&] { return ce::audio::SyncPlayEnd(tid_) != UINT64_MAX || returnedAt_; });
    }
    ~SyncPlayer() { th_.join(); }
    // When it returned (0: not yet).
    uint64_t ReturnedAt() {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        return returnedAt_;
    }
    // Waits for it to return (the time limit only ends a test that would hang).
    uint64_t WaitReturned() {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        ce::clock::WaitUntil(l, UINT64_MAX, [&] { return returnedAt_ || std::chrono::steady_clock::now() > giveUp; });
        return returnedAt_;
    }

private:
    DWORD tid_ = 0;
    uint64_t returnedAt_ = 0;
    std::thread th_;
};

// A synchronous play lasts its length on the clock, on every sink: it
// returns when the clock passes its end, or as soon as a newer play (or the
// stop) from another thread ends it.
TEST_P(EverySink, ASynchronousPlayLastsItsLength) {
    Put("Sync.wav", WaveBytes(8000, 8, 1, std::string(4000, '\x44')));  // 500 ms
    Put("Other.wav", WaveBytes(8000, 8, 1, std::string(800, '\x55')));  // 100 ms
    // The player alone on the card: the stream of an open device would share
    // the file that keeps what was heard.
    ASSERT_EQ(waveOutClose(wo_), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    wo_ = nullptr;
    {
        SyncPlayer p(u"\\Sync.wav");
        EXPECT_EQ(NextEnd(), 1500u);
        ce::clock::AdvanceTo(1499);
        EXPECT_EQ(ce::testing::SoundCaughtUp(), 1500u);
        EXPECT_EQ(p.ReturnedAt(), 0u);
        ce::clock::AdvanceTo(1500);
        EXPECT_EQ(p.WaitReturned(), 1500u);
        EXPECT_EQ(ce::testing::SoundCaughtUp(), UINT64_MAX);
    }
    if (std::string(GetParam().setting) == "alsa") {
        // The card took the samples (each play's stream starts the file anew).
        const std::string heard = Heard();
        EXPECT_GT(std::count(heard.begin(), heard.end(), '\x44'), 3000);
    }
    struct Ender {
        const char* name;
        std::function<void()> end;
        uint64_t lasts;  // how long the ender itself keeps the caller
    } enders[] = {
        {"stop", [] { EXPECT_TRUE(PlaySound(nullptr, nullptr, 0)); }, 0},
        {"newer async play", [] { EXPECT_TRUE(PlaySound(u"\\Other.wav", nullptr, SND_FILENAME | SND_ASYNC)); }, 0},
        {"newer sync play",
         [] {
             // The clock moves to the end of this thread's own play only.
             ce::testing::SoundClock sound([tid = GetCurrentThreadId()] { return ce::audio::SyncPlayEnd(tid); });
             EXPECT_TRUE(PlaySound(u"\\Other.wav", nullptr, SND_FILENAME | SND_SYNC));
         },
         100},
    };
    for (const Ender& e : enders) {
        SCOPED_TRACE(e.name);
        const uint64_t start = ce::clock::NowMs();
        SyncPlayer p(u"\\Sync.wav");
        ce::clock::AdvanceTo(start + 200);
        EXPECT_EQ(ce::testing::SoundCaughtUp(), start + 500);
        // Not while one plays: SND_NOSTOP leaves it be.
        EXPECT_FALSE(PlaySound(u"\\Other.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
        e.end();
        EXPECT_EQ(ce::clock::NowMs(), start + 200 + e.lasts);
        // Let go at once, long before its own end.
        const uint64_t returned = p.WaitReturned();
        EXPECT_GE(returned, start + 200);
        EXPECT_LE(returned, start + 200 + e.lasts);
        PlaySound(nullptr, nullptr, 0);
        ce::clock::AdvanceTo(start + 500);
    }
    const std::string setting = GetParam().setting;
    if (setting == "log") {
        EXPECT_EQ(Log(), (std::vector<std::string>{
                             "play \"\\Sync.wav\" sync 8000Hz 8bit 1ch 500ms",
                             "play \"\\Sync.wav\" sync 8000Hz 8bit 1ch 500ms",
                             "play \"\\Sync.wav\" sync 8000Hz 8bit 1ch 500ms",
                             "play \"\\Other.wav\" async 8000Hz 8bit 1ch 100ms",
                             "stop \"\\Other.wav\"",
                             "play \"\\Sync.wav\" sync 8000Hz 8bit 1ch 500ms",
                             "play \"\\Other.wav\" sync 8000Hz 8bit 1ch 100ms",
                         }));
    }
}

// The test driver waits out a synchronous play of the screen's thread (the
// test's own, or a UI thread of its own) as a user would, and stops its
// Advance at the end of one that another thread plays.
TEST_P(EverySink, TheTestDriverWaitsOutSynchronousPlays) {
    Put("Sync.wav", WaveBytes(8000, 8, 1, std::string(4000, '\x44')));  // 500 ms
    ce::testing::Ui ui;
    const uint64_t start = ce::clock::NowMs();
    EXPECT_TRUE(PlaySound(u"\\Sync.wav", nullptr, SND_FILENAME | SND_SYNC));
    EXPECT_EQ(ce::clock::NowMs(), start + 500);
    uint64_t returnedAt = 0;
    ui.Start([&] {
        PlaySound(u"\\Sync.wav", nullptr, SND_FILENAME | SND_SYNC);
        returnedAt = ce::clock::NowMs();
    });
    ui.Join();
    EXPECT_EQ(returnedAt, start + 1000);
    // Another thread's play, beside a buffer: each ends at its own time
    // within one Advance.
    Write(a_);
    {
        SyncPlayer p(u"\\Sync.wav");
        Write(b_);
        ui.Advance(1000);
        // Returned once the clock passed its end (its thread reads the clock
        // a moment later, while the driver goes on).
        EXPECT_GE(p.WaitReturned(), start + 1500);
    }
    EXPECT_EQ(DoneSoFar(), (std::vector<std::pair<WAVEHDR*, uint64_t>>{{&a_, start + 1500}, {&b_, start + 1750}}));
    EXPECT_EQ(ce::clock::NowMs(), start + 2000);
}

INSTANTIATE_TEST_SUITE_P(Sinks, EverySink,
                         ::testing::Values(SinkCase{"null", "null"}, SinkCase{"log", "log"}, SinkCase{"alsa", "alsa"}),
                         [](const ::testing::TestParamInfo<SinkCase>& i) { return std::string(i.param.name); });

}  // namespace
