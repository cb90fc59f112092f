// The exported functions when memory runs out. The engine takes its work
// arrays with the C++ allocator (new without exceptions, and new that throws
// elsewhere), so this program replaces the allocation functions with ones that can refuse requests of chosen sizes;
// the library itself is not changed for it. It is a program of its own so
// that the other tests keep the sanitizer's own allocator checks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <new>
#include <sstream>
#include <thread>

#include "SpeechTestUtil.h"
#include "Talk32.h"
#include "device_root.h"
#include "kernel/ce_kernel.h"
#include "sound_clock.h"

namespace {

// While armed, requests of lo..hi bytes are refused, or, with nth set, the
// nth request of lo bytes or more; each refusal is counted. With a thread
// named, only its requests count: the audio device has a thread of its own.
std::atomic<bool> g_armed{false};
std::atomic<size_t> g_lo{0}, g_hi{0};
std::atomic<int> g_nth{0}, g_seen{0}, g_refused{0};
std::atomic<std::thread::id> g_thread{};

bool Refuse(size_t n) {
    if (!g_armed || n < g_lo) return false;
    if (g_thread.load() != std::thread::id() && g_thread.load() != std::this_thread::get_id()) return false;
    if (g_nth > 0) return ++g_seen == g_nth;
    return n <= g_hi;
}

void* Allocate(size_t n) {
    if (Refuse(n)) {
        ++g_refused;
        return nullptr;
    }
    return std::malloc(n ? n : 1);
}

void* AllocateOrThrow(size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}

}  // namespace

#define REPLACED __attribute__((visibility("default")))
REPLACED void* operator new(size_t n) { return AllocateOrThrow(n); }
REPLACED void* operator new[](size_t n) { return AllocateOrThrow(n); }
REPLACED void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
REPLACED void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
REPLACED void operator delete(void* p) noexcept { std::free(p); }
REPLACED void operator delete[](void* p) noexcept { std::free(p); }
REPLACED void operator delete(void* p, size_t) noexcept { std::free(p); }
REPLACED void operator delete[](void* p, size_t) noexcept { std::free(p); }
REPLACED void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
REPLACED void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using talk::test::B5;
using talk::test::SetRegistry;

class OutOfMemory : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        fs::path root = root_;
        fs::create_directories(root / "data");
        fs::copy(talk::test::DeviceDir() + "SPKTAB", root / "data" / "SPKTAB", fs::copy_options::recursive);
        log = root / "audio.log";
        setenv("CE_AUDIO", ("log:" + log.string()).c_str(), 1);
        TALKA_setPath("\\data");
        // Speaking returns once its buffers are heard: their time passes on
        // the virtual clock.
        ce::clock::UseVirtual(0);
        sound.emplace();
    }
    void TearDown() override {
        g_armed = false;
        g_thread = std::thread::id();
        TALKA_release();
        sound.reset();
        ce::clock::UseReal();
        DeviceRoot::TearDown();
    }
    // TALKA_install with requests of lo..hi bytes refused, or only the nth
    // request of lo bytes or more.
    int InstallRefusing(size_t lo, size_t hi, int nth = 0) {
        g_lo = lo;
        g_hi = hi;
        g_nth = nth;
        g_seen = 0;
        g_refused = 0;
        g_armed = true;
        int r = TALKA_install();
        g_armed = false;
        return r;
    }
    uintmax_t TableBytes(const char* name) { return fs::file_size(fs::path(root_) / "data" / "SPKTAB" / name); }
    int Heard() {
        std::ifstream f(log);
        std::stringstream s;
        s << f.rdbuf();
        std::string l = s.str();
        int n = 0;
        for (size_t p = l.find("buffer "); p != std::string::npos; p = l.find("buffer ", p + 1)) ++n;
        return n;
    }
    fs::path log;
    std::optional<ce::testing::SoundClock> sound;
};

TEST_F(OutOfMemory, EachWorkArrayHasItsCode) {
    // Queues far larger than anything else the install asks for: a sentence
    // queue of a million entries (8 MB of pointers) and a unit queue of half
    // a million (6 bytes a unit, 3 MB).
    SetRegistry(HKEY_CURRENT_USER, u"MAXSPL", u"1000000");
    SetRegistry(HKEY_CURRENT_USER, u"MAXWIDX", u"500000");
    struct Case {
        const char* what;
        size_t lo, hi;
        int code;
        int speaking;  // what a speaking call returns afterwards
    };
    const Case cases[] = {
        {"sentence queue", 7000000, 9000000, -11, 0},  // no queues: as before any install
        {"unit queue", 2900000, 3100000, -11, 0},
        {"unit index", 1519 * 9, 1519 * 9, -21, -41},
        {"sample buffer", 400000, 400000, -25, -41},
        // The language module's one block: the tables and room for the user's words.
        {"language tables", size_t(TableBytes("S2P.TAB")),
         size_t(TableBytes("S2P.TAB") + TableBytes("B2P.TAB") + TableBytes("ENV.TAB") + 16384), -40, -41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InstallRefusing(c.lo, c.hi), c.code);
        EXPECT_EQ(g_refused, 1);  // that one request, and nothing tried again
        EXPECT_EQ(TALKA_textOut(B5("請往中山路方向").c_str()), c.speaking);
        EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\oom.wav"), c.speaking);
        EXPECT_EQ(fs::file_size(fs::path(root_) / "oom.wav"), 46u);
        EXPECT_NE(TALKA_isStop(), 0);
        EXPECT_EQ(Heard(), 0);
        // With the memory back, the same engine installs and speaks.
        ASSERT_EQ(TALKA_install(), 0);
        EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
        EXPECT_EQ(Heard(), 1);
        TALKA_release();
        std::filesystem::remove(log);
    }
}

// Whichever of the install's larger requests is refused, the install fails
// with a code of its own and leaves the engine able to install again.
TEST_F(OutOfMemory, AnyRefusedRequestIsAFailedInstall) {
    const int codes[] = {-11, -21, -25, -40};
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE("request " + std::to_string(n));
        int r = InstallRefusing(256, 0, n);
        if (g_refused == 0) {
            EXPECT_EQ(r, 0);  // fewer requests than n: nothing was refused
            break;
        }
        EXPECT_NE(std::find(std::begin(codes), std::end(codes), r), std::end(codes)) << r;
        EXPECT_LE(TALKA_textOut(B5("好").c_str()), 0);
        TALKA_release();
        ASSERT_EQ(TALKA_install(), 0);
        TALKA_release();
    }
    EXPECT_GT(n, 5);  // the queues, index, buffer and tables at the least
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(Heard(), 1);
}

// Memory running out while speaking: the call fails with the allocation
// code (or, where the engine drops a sentence it cannot queue, speaks
// nothing), never throws into the caller, and the next call speaks in full.
TEST_F(OutOfMemory, AnyRefusedRequestWhileSpeakingFailsThatCallOnly) {
    ASSERT_EQ(TALKA_install(), 0);
    const std::string text = B5("請往中山路方向");
    g_thread = std::this_thread::get_id();
    int failed = 0, n = 1;
    for (;; ++n) {
        SCOPED_TRACE("request " + std::to_string(n));
        g_lo = 1;
        g_nth = n;
        g_seen = 0;
        g_refused = 0;
        g_armed = true;
        int r = 0;
        bool threw = false;
        try {
            r = TALKA_textOut(text.c_str());
        } catch (...) {
            threw = true;
        }
        g_armed = false;
        ASSERT_FALSE(threw);
        if (g_refused == 0) {
            EXPECT_EQ(r, 0);  // fewer requests than n: nothing was refused
            break;
        }
        EXPECT_TRUE(r == 0 || r == -11) << r;
        failed += r == -11;
        int before = Heard();
        ASSERT_EQ(TALKA_textOut(B5("好").c_str()), 0);
        EXPECT_EQ(Heard(), before + 1);  // that syllable only: nothing left over is spoken
    }
    EXPECT_GT(n, 10);
    EXPECT_GT(failed, 0);
}

TEST_F(OutOfMemory, ASecondInstallNeedsNoNewQueues) {
    ASSERT_EQ(TALKA_install(), 0);
    // The queues exist: only the data is loaded again, and it fails alone.
    EXPECT_EQ(InstallRefusing(400000, 400000), -25);
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), -41);
    ASSERT_EQ(TALKA_install(), 0);
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(Heard(), 1);
}

}  // namespace
