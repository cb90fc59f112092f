// The voice prompt thread: the lowest raised event first, each event's
// files in order, a manoeuvre's whole sequence, and the quit event that
// ends the thread before what it reads goes away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MapCommon.h"
#include "NaviMainDlg.h"
#include "base/ce_clock.h"
#include "kernel/ce_path.h"
#include "sound_clock.h"
#include "wait_for.h"

namespace {

class VoiceThread : public ::testing::Test {
protected:
    void SetUp() override {
        navmap::SetAppFolder(CString(ce::DevicePath(VOICE_DEVICE_DIR)));
        log = ::testing::TempDir() + "voice_" + std::to_string(getpid()) + ".log";
        std::remove(log.c_str());
        setenv("CE_AUDIO", ("log:" + log).c_str(), 1);
        for (HANDLE& e : g_hVoiceEvents) e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // The thread waits out each file it plays: on the virtual clock, which
        // moves to the end of each by itself.
        ce::clock::UseVirtual(0);
        sound = std::make_unique<ce::testing::SoundClock>();
    }
    void TearDown() override {
        CNaviMainDlg::StopVoiceThread();
        sound.reset();
        ce::clock::UseReal();
        for (HANDLE& e : g_hVoiceEvents) {
            CloseHandle(e);
            e = nullptr;
        }
        setenv("CE_AUDIO", "null", 1);
        std::remove(log.c_str());
    }
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        std::ifstream f(log);
        for (std::string line; std::getline(f, line);) {
            if (line.rfind("play ", 0) != 0) continue;
            size_t slash = line.find_last_of('\\');
            std::string name = line.substr(slash + 1, line.find('"', slash) - slash - 1);
            out.push_back(name + (line.find("\" async") != std::string::npos ? " async" : ""));
        }
        return out;
    }
    bool AllReset() {
        for (HANDLE e : g_hVoiceEvents)
            if (WaitForSingleObject(e, 0) == WAIT_OBJECT_0) return false;
        return true;
    }
    std::string log;
    std::unique_ptr<ce::testing::SoundClock> sound;
};

}  // namespace

TEST_F(VoiceThread, LowestEventFirstEachWithItsFiles) {
    // Raised before the thread starts, so it finds them all at once.
    for (int e : {9, 2, 8, 3}) SetEvent(g_hVoiceEvents[e]);
    ASSERT_TRUE(CNaviMainDlg::StartVoiceThread());
    ASSERT_TRUE(ce::testing::WaitFor([&] { return AllReset() && Played().size() >= 5; }));
    EXPECT_EQ(Played(), (std::vector<std::string>{"Dir10.wav", "OutWay.wav async", "SlowDown.wav", "Level5.wav",
                                                  "SpeedPhoto.wav"}));
}

TEST_F(VoiceThread, ManoeuvreSequencesAndTheCameraAfterThem) {
    ASSERT_TRUE(CNaviMainDlg::StartVoiceThread());
    struct Row {
        PromptRecord p;
        int roadKind;
        bool camera;
        std::vector<std::string> files;
    } rows[] = {
        // Two-file direction, then the following manoeuvre by its short form.
        {{3, 23, 0, 19, 1}, 3, true, {"Level3.wav", "Dir23.wav", "Dir26.wav", "Then.wav", "Dir19.wav", "Level5.wav", "SpeedPhoto.wav"}},
        // A turn announced from afar gets its lane advice.
        {{3, 3, 0, 0, 0}, 3, false, {"Level3.wav", "Dir3.wav", "Dir22.wav"}},
        // Onto a ramp from a road of display code 4: the right-side prefix.
        {{4, 15, 0, 0, 0}, 4, false, {"Level4.wav", "Dir28.wav", "Dir15.wav"}},
        // Far away: the level alone.
        {{6, 14, 0, 0, 0}, 5, false, {"Level6.wav"}},
        // A way point with a turn after it; one reached straight on with "then".
        {{5, 33, 0, 0, 0}, 3, false, {"WayPointVoice.wav", "Then.wav", "Dir3.wav"}},
        {{5, 35, 0, 7, 1}, 3, false, {"WayPointVoice.wav", "Then.wav", "Dir7.wav"}},
        // The named elevated road is spoken, not played.
        {{5, 20, 0, 0, 0}, 3, false, {"Level5.wav"}},
    };
    size_t seen = 0;
    for (const Row& r : rows) {
        VoicePrompt v;
        v.valid = true;
        v.prompt = r.p;
        v.roadKind = r.roadKind;
        CNaviMainDlg::QueueManoeuvre(v, r.camera);
        ASSERT_TRUE(ce::testing::WaitFor([&] { return AllReset() && Played().size() >= seen + r.files.size(); }));
        std::vector<std::string> all = Played();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(seen), all.end()), r.files) << r.p.direction;
        seen = all.size();
    }
}

TEST_F(VoiceThread, QuitEndsTheThreadWhileEventsAreStillRaised) {
    ASSERT_TRUE(CNaviMainDlg::StartVoiceThread());
    CNaviMainDlg::StopVoiceThread();  // joined: nothing plays after it returns
    size_t before = Played().size();
    SetEvent(g_hVoiceEvents[2]);
    EXPECT_EQ(g_hVoiceThread, nullptr);
    EXPECT_EQ(Played().size(), before);
}
