#include "ce_audio.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "../base/ce_clock.h"
#include "../base/ce_debug.h"
#include "../base/ce_text.h"
#include "../kernel/ce_path.h"
#include "../kernel/ce_read.h"
#include "../kernel/ce_sync.h"
#include "../window/ce_window.h"

namespace ce::audio {

bool ParseWave(const void* bytes, size_t size, Wave& out) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    auto u32 = [&](size_t at) {
        uint32_t v;
        memcpy(&v, p + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        memcpy(&v, p + at, 2);
        return v;
    };
    if (size < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return false;
    bool haveFmt = false;
    size_t at = 12;
    while (at + 8 <= size) {
        uint32_t len = u32(at + 4);
        size_t body = at + 8;
        size_t avail = size - body;
        if (memcmp(p + at, "fmt ", 4) == 0) {
            if (len < 16 || avail < 16) return false;
            uint16_t tag = u16(body);
            // WAVE_FORMAT_EXTENSIBLE carries the real tag in its sub-format.
            if (tag == 0xFFFE && len >= 40 && avail >= 40) tag = u16(body + 24);
            if (tag != WAVE_FORMAT_PCM) return false;
            out.channels = u16(body + 2);
            out.rate = u32(body + 4);
            out.bits = u16(body + 14);
            if (out.channels < 1 || out.channels > 8 || out.rate < 1000 || out.rate > 192000 ||
                (out.bits != 8 && out.bits != 16 && out.bits != 24 && out.bits != 32))
                return false;
            haveFmt = true;
        } else if (memcmp(p + at, "data", 4) == 0) {
            if (!haveFmt) return false;
            size_t n = std::min<size_t>(len, avail);
            size_t frame = static_cast<size_t>(out.channels) * (out.bits / 8);
            n -= n % frame;
            out.data.assign(reinterpret_cast<const char*>(p + body), n);
            return true;
        }
        if (len > avail) break;
        at = body + len + (len & 1);
    }
    // A file cut before its data chunk has nothing to play.
    if (haveFmt) {
        out.data.clear();
        return true;
    }
    return false;
}

namespace {

std::atomic<WindowNotifier> g_notifier{nullptr};
// The volume of each output device (low word left, high word right).
constexpr UINT kDeviceCount = 1;
std::atomic<DWORD> g_volume[kDeviceCount] = {0xFFFFFFFFu};

std::string Describe(DWORD rate, WORD bits, WORD ch) {
    return std::to_string(rate) + "Hz " + std::to_string(bits) + "bit " + std::to_string(ch) + "ch";
}

// ---- sinks -----------------------------------------------------------------

enum class Kind { Null, Log, Alsa };

struct Setting {
    Kind kind;
    std::string logFile;
};

Setting CurrentSetting() {
    const char* e = getenv("CE_AUDIO");
    std::string s = e ? e : "alsa";
    if (s.compare(0, 4, "log:") == 0 && s.size() > 4) return {Kind::Log, s.substr(4)};
    if (s == "null") return {Kind::Null, {}};
    if (s != "alsa" && !s.empty()) ce::DebugLog("CE_AUDIO=%s is not known; using alsa", s.c_str());
    return {Kind::Alsa, {}};
}

std::mutex g_logMutex;

void LogLine(const Setting& s, const std::string& line) {
    if (s.kind != Kind::Log) return;
    std::lock_guard<std::mutex> l(g_logMutex);
    int fd = open(s.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string out = line + "\n";
    (void)!write(fd, out.data(), out.size());
    close(fd);
}

// Applies a device's volume to samples of any width the player takes:
// 8-bit unsigned, 16-, 24- (three bytes) and 32-bit signed, little endian.
// The second channel follows the right volume, every other the left one.
void ScaleVolume(std::string& buf, WORD bits, WORD channels, UINT device) {
    DWORD v = g_volume[device < kDeviceCount ? device : 0];
    if (v == 0xFFFFFFFFu) return;
    const int64_t left = v & 0xFFFF, right = v >> 16;
    const size_t width = bits / 8;
    if (width < 1 || width > 4) return;
    const size_t n = buf.size() / width;
    auto* p = reinterpret_cast<unsigned char*>(buf.data());
    for (size_t i = 0; i < n; ++i, p += width) {
        int64_t gain = (channels >= 2 && i % channels == 1) ? right : left;
        int64_t s;
        if (width == 1) {
            s = int64_t(p[0]) - 128;
        } else {
            uint32_t u = 0;
            for (size_t b = 0; b < width; ++b) u |= uint32_t(p[b]) << (8 * b);
            u <<= 8 * (4 - width);  // sign in the top bit
            s = int64_t(static_cast<int32_t>(u)) >> (8 * (4 - width));
        }
        s = s * gain / 65535;
        if (width == 1) {
            p[0] = static_cast<unsigned char>(s + 128);
        } else {
            uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(s));
            for (size_t b = 0; b < width; ++b) p[b] = static_cast<unsigned char>(u >> (8 * b));
        }
    }
}

// One output stream on the sound card.
class Pcm {
public:
    // Null when there is no card; the first failure says so once.
    static std::unique_ptr<Pcm> Open(DWORD rate, WORD bits, WORD channels) {
        // The library's own complaints would repeat on every play; the one
        // warning below says it all.
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(&Quiet); });
        if (s_noCard) return nullptr;
        snd_pcm_t* h = nullptr;
        if (snd_pcm_open(&h, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            s_noCard = true;  // from now on the null sink, as the setting says
            Warn();
            return nullptr;
        }
        snd_pcm_format_t f = bits == 8    ? SND_PCM_FORMAT_U8
                             : bits == 16 ? SND_PCM_FORMAT_S16_LE
                             : bits == 24 ? SND_PCM_FORMAT_S24_3LE
                                          : SND_PCM_FORMAT_S32_LE;
        if (snd_pcm_set_params(h, f, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 100000) < 0) {
            snd_pcm_close(h);
            Warn();
            return nullptr;
        }
        auto p = std::make_unique<Pcm>();
        p->h_ = h;
        p->frame_ = static_cast<size_t>(channels) * (bits / 8);
        return p;
    }
    ~Pcm() {
        if (h_) snd_pcm_close(h_);
    }
    // Writes whole frames, blocking as the card plays them.
    void Write(const char* data, size_t bytes) {
        size_t frames = bytes / frame_;
        while (frames > 0) {
            snd_pcm_sframes_t r = snd_pcm_writei(h_, data, frames);
            if (r == -EAGAIN) continue;
            // A stream stopped by a drop takes samples again once prepared.
            if (r == -EBADFD && snd_pcm_prepare(h_) == 0) continue;
            if (r < 0) {
                if (snd_pcm_recover(h_, static_cast<int>(r), 1) < 0) return;
                continue;
            }
            frames -= static_cast<size_t>(r);
            data += static_cast<size_t>(r) * frame_;
        }
    }
    void Drain() { snd_pcm_drain(h_); }
    // Stops at once, what the card still holds too, and leaves the stream
    // ready for the next samples (a dropped stream takes none until
    // prepared again).
    void Drop() {
        snd_pcm_drop(h_);
        snd_pcm_prepare(h_);
    }

private:
    static void Quiet(const char*, int, const char*, int, const char*, ...) {}
    static inline std::atomic<bool> s_noCard{false};
    static void Warn() {
        static std::once_flag once;
        std::call_once(once, [] {
            ce::DebugLog("audio: no sound card; sounds are not heard (CE_AUDIO=null)");
            fprintf(stderr, "warning: no sound card; playing nothing\n");
        });
    }
    snd_pcm_t* h_ = nullptr;
    size_t frame_ = 1;
};

// ---- the sound-file player -------------------------------------------------

struct Player {
    std::mutex m;  // one play starts at a time
    int asyncThreads = 0;  // under the platform's wait lock; the threads are detached
    std::atomic<unsigned> gen{0};
    std::string asyncName;
    std::atomic<bool> asyncRunning{false};
    // Under the platform's wait lock: the synchronous play its caller waits
    // for (one at a time: it runs under m), and that caller's thread.
    uint64_t syncEnd = UINT64_MAX;
    DWORD syncThread = 0;
};
// Never destroyed: a play may still run while the process ends.
Player& g_player = *new Player;

uint64_t DurationMs(const Wave& w) {
    uint64_t perSec = static_cast<uint64_t>(w.rate) * w.channels * (w.bits / 8);
    return perSec ? w.data.size() * 1000 / perSec : 0;
}

// Plays until its end on the platform clock (endMs) or until a newer play
// (gen changed). True when it ran to the end. Every sink keeps this timing;
// ALSA also hands the samples to the card first, so on the real clock the
// card sets the pace and the clock's end has mostly passed by then.
bool Play(const Setting& s, Wave& w, unsigned myGen, uint64_t endMs) {
    std::unique_ptr<Pcm> pcm;
    if (s.kind == Kind::Alsa) pcm = Pcm::Open(w.rate, w.bits, w.channels);  // null: no card, heard as the null sink
    if (pcm) {
        ScaleVolume(w.data, w.bits, w.channels, 0);  // the sound-file player plays on device 0
        size_t slice = static_cast<size_t>(w.rate / 50) * w.channels * (w.bits / 8);  // 20 ms
        if (slice == 0) slice = w.data.size();
        for (size_t at = 0; at < w.data.size(); at += slice) {
            if (g_player.gen != myGen) {
                pcm->Drop();
                return false;
            }
            pcm->Write(w.data.data() + at, std::min(slice, w.data.size() - at));
        }
        pcm->Drain();
    }
    std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
    return !ce::clock::WaitUntil(l, endMs, [&] { return g_player.gen != myGen; });
}

// A synchronous play: the caller's thread waits it out, and while it does a
// test's clock can see when it ends.
void PlaySync(const Setting& s, Wave& w, unsigned myGen) {
    const uint64_t end = ce::clock::NowMs() + DurationMs(w);
    {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        g_player.syncEnd = end;
        g_player.syncThread = GetCurrentThreadId();
        ce::clock::Notify();
    }
    Play(s, w, myGen, end);
    std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
    g_player.syncEnd = UINT64_MAX;
    g_player.syncThread = 0;
    ce::clock::Notify();
}

// A new play ends the one running, a synchronous one on another thread too:
// that thread lets go of the player before this one takes it.
void EndRunningPlay() {
    ++g_player.gen;
    ce::clock::Notify();
}

bool SyncPlaying() {
    std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
    return g_player.syncEnd != UINT64_MAX;
}

// Ends a running asynchronous play (its stop is logged) and waits for it.
void StopAsync(const Setting& s) {
    ++g_player.gen;
    ce::clock::Notify();
    {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        ce::clock::WaitUntil(l, UINT64_MAX, [] { return g_player.asyncThreads == 0; });
    }
    if (g_player.asyncRunning.exchange(false)) LogLine(s, "stop \"" + g_player.asyncName + "\"");
}

bool ReadWaveFile(LPCWSTR name, Wave& w) {
    std::string host;
    if (!ce::HostPath(std::u16string_view(name), host)) return false;
    std::string bytes;
    switch (ce::ReadHostFile(host, bytes, size_t(256) << 20)) {
    case ce::ReadResult::kRead: break;
    case ce::ReadResult::kMissing: return false;
    case ce::ReadResult::kFailed:
        ce::DebugLog("PlaySound: %s cannot be read", host.c_str());
        return false;
    }
    if (!ParseWave(bytes.data(), bytes.size(), w)) {
        ce::DebugLog("PlaySound: %s is not a PCM wave file", host.c_str());
        return false;
    }
    return true;
}

}  // namespace

void SetWindowNotifier(WindowNotifier fn) { g_notifier = fn; }

}  // namespace ce::audio

using namespace ce::audio;

extern "C" BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
    Setting s = CurrentSetting();
    if (!sound) {
        EndRunningPlay();
        std::lock_guard<std::mutex> l(g_player.m);
        StopAsync(s);
        return TRUE;
    }
    if ((flags & SND_MEMORY) || (flags & SND_RESOURCE) == SND_RESOURCE || ((flags & SND_ALIAS) && !(flags & SND_FILENAME))) {
        // Sounds here are files; the system's named sounds do not exist.
        ce::DebugLog("PlaySound: only files are played");
        return FALSE;
    }
    if (flags & SND_NOSTOP) {
        if (SyncPlaying()) return FALSE;
    } else {
        EndRunningPlay();
    }
    std::lock_guard<std::mutex> l(g_player.m);
    if ((flags & SND_NOSTOP) && g_player.asyncRunning) return FALSE;
    Wave w;
    std::string name = ce::ToUtf8(sound);
    if (!ReadWaveFile(sound, w)) {
        // Nothing plays: neither the file nor a default sound.
        ce::DebugLog("PlaySound: cannot play %s", name.c_str());
        StopAsync(s);
        return FALSE;
    }
    StopAsync(s);
    bool async = (flags & SND_ASYNC) != 0;
    LogLine(s, "play \"" + name + "\" " + (async ? "async " : "sync ") + Describe(w.rate, w.bits, w.channels) + " " +
                   std::to_string(DurationMs(w)) + "ms");
    unsigned gen = g_player.gen;
    if (!async) {
        PlaySync(s, w, gen);
        return TRUE;
    }
    g_player.asyncName = name;
    g_player.asyncRunning = true;
    // The length counts from now, not from when the player thread runs.
    uint64_t end = ce::clock::NowMs() + DurationMs(w);
    {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        ++g_player.asyncThreads;
    }
    // Detached: a play still running when the process ends is no thread
    // left behind; a newer play waits for it to be gone.
    std::thread([s, w = std::move(w), gen, end]() mutable {
        if (Play(s, w, gen, end)) g_player.asyncRunning = false;
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        --g_player.asyncThreads;
        ce::clock::Notify();
    }).detach();
    return TRUE;
}

extern "C" BOOL sndPlaySoundW(LPCWSTR sound, UINT flags) {
    return PlaySoundW(sound, nullptr, (flags & (SND_ASYNC | SND_NODEFAULT | SND_LOOP | SND_NOSTOP)) | SND_FILENAME);
}

// ---- the wave-out device ---------------------------------------------------

namespace ce::audio {
namespace {

using ce::clock::WaitMutex;

// One open device. Buffers play in the order written, each for its length
// on the platform clock (its loops included, the time paused not counted):
// the first starts when it is written, each later one when the one before
// it ends. Every sink keeps this timing; the ALSA sink also hands the
// samples to the card, and a buffer is done once the card took them and its
// time is up. Each finished buffer gets WHDR_DONE and a WOM_DONE notice.
struct WaveOut {
    UINT device = 0;
    WAVEFORMATEX fmt{};
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD type = CALLBACK_NULL;
    Setting sink;
    std::unique_ptr<Pcm> pcm;
    // Under WaitMutex:
    std::deque<WAVEHDR*> queue;  // the first one plays, the others wait for it
    uint64_t frontEnd = 0;       // when the first one ends, while not paused
    uint64_t frontLeft = 0;      // what is left of it, while paused
    bool busy = false;           // the device thread works on the first one
    uint64_t noticeDue = UINT64_MAX;  // the end of a done buffer whose notice is on its way
    bool paused = false;
    bool closing = false;
    unsigned resets = 0;
    unsigned timing = 0;  // pauses and restarts: the first one's end moved
    std::thread th;
};

// A buffer that begins and ends a loop plays dwLoops times.
DWORD Loops(const WAVEHDR* hdr) {
    return ((hdr->dwFlags & WHDR_BEGINLOOP) && (hdr->dwFlags & WHDR_ENDLOOP) && hdr->dwLoops > 1)
               ? std::min<DWORD>(hdr->dwLoops, 1000)
               : 1;
}
// A buffer's length on the clock, its loops included.
uint64_t LengthMs(const WaveOut& d, const WAVEHDR* hdr) {
    return d.fmt.nAvgBytesPerSec
               ? uint64_t(hdr->dwBufferLength) * Loops(hdr) * 1000 / d.fmt.nAvgBytesPerSec
               : 0;
}

// The first buffer of the queue begins to play at `at` (under WaitMutex).
void StartFront(WaveOut& d, uint64_t at) {
    if (d.queue.empty()) return;
    uint64_t len = LengthMs(d, d.queue.front());
    if (d.paused)
        d.frontLeft = len;
    else
        d.frontEnd = at + len;
}

std::mutex g_devsMutex;
std::set<WaveOut*>& Devs() {
    static auto* s = new std::set<WaveOut*>;
    return *s;
}

WaveOut* Dev(HWAVEOUT h) {
    std::lock_guard<std::mutex> l(g_devsMutex);
    auto* d = reinterpret_cast<WaveOut*>(h);
    return Devs().count(d) ? d : nullptr;
}

void Notice(WaveOut& d, UINT msg, WAVEHDR* hdr) {
    HWAVEOUT h = reinterpret_cast<HWAVEOUT>(&d);
    switch (d.type) {
        case CALLBACK_FUNCTION:
            if (d.callback)
                reinterpret_cast<LPWAVECALLBACK>(d.callback)(h, msg, d.instance, reinterpret_cast<DWORD_PTR>(hdr), 0);
            break;
        case CALLBACK_WINDOW:
            if (auto fn = g_notifier.load())
                fn(reinterpret_cast<HWND>(d.callback), msg, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(hdr));
            else
                PostMessage(reinterpret_cast<HWND>(d.callback), msg, reinterpret_cast<WPARAM>(h),
                            reinterpret_cast<LPARAM>(hdr));
            break;
        case CALLBACK_EVENT:
            SetEvent(reinterpret_cast<HANDLE>(d.callback));
            break;
        default:
            break;
    }
}

void MarkDone(WaveOut& d, WAVEHDR* hdr) {
    {
        std::lock_guard<std::mutex> l(WaitMutex());
        hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        ce::clock::Notify();
    }
    Notice(d, WOM_DONE, hdr);
}

void DeviceLoop(WaveOut* d) {
    for (;;) {
        WAVEHDR* hdr = nullptr;
        unsigned resets;
        {
            std::unique_lock<std::mutex> l(WaitMutex());
            ce::clock::WaitUntil(l, UINT64_MAX, [&] { return d->closing || (!d->paused && !d->queue.empty()); });
            if (d->closing) return;
            hdr = d->queue.front();
            d->busy = true;
            resets = d->resets;
            ce::clock::Notify();  // taken up: its end is what a test's clock waits for now
        }
        // Under WaitMutex: a reset or the close ends the buffer early; the
        // reset hands it back.
        auto cut = [&] { return d->closing || d->resets != resets; };
        const DWORD loops = Loops(hdr);
        LogLine(d->sink, "buffer " + std::to_string(hdr->dwBufferLength) + " bytes " +
                             Describe(d->fmt.nSamplesPerSec, d->fmt.wBitsPerSample, d->fmt.nChannels) +
                             (loops > 1 ? " x" + std::to_string(loops) : std::string()));
        bool played = true;
        if (d->pcm) {
            std::string buf(hdr->lpData, hdr->dwBufferLength);
            ScaleVolume(buf, d->fmt.wBitsPerSample, d->fmt.nChannels, d->device);
            size_t slice = static_cast<size_t>(d->fmt.nAvgBytesPerSec / 50);
            slice -= slice % (d->fmt.nBlockAlign ? d->fmt.nBlockAlign : 1);
            if (slice == 0) slice = buf.size();
            for (DWORD loop = 0; loop < loops && played; ++loop)
                for (size_t at = 0; at < buf.size(); at += slice) {
                    {
                        // Pause holds the rest of the buffer.
                        std::unique_lock<std::mutex> l(WaitMutex());
                        ce::clock::WaitUntil(l, UINT64_MAX, [&] { return !d->paused || cut(); });
                        if (cut()) {
                            played = false;
                            break;
                        }
                    }
                    d->pcm->Write(buf.data() + at, std::min(slice, buf.size() - at));
                }
        }
        {
            std::unique_lock<std::mutex> l(WaitMutex());
            while (played) {
                if (cut()) {
                    played = false;
                } else if (d->paused) {
                    ce::clock::WaitUntil(l, UINT64_MAX, [&] { return !d->paused || cut(); });
                } else if (ce::clock::NowMs() >= d->frontEnd) {
                    break;
                } else {
                    const unsigned timing = d->timing;
                    ce::clock::WaitUntil(l, d->frontEnd, [&] { return cut() || d->timing != timing; });
                }
            }
            d->busy = false;
            if (played) {
                // Marked in the same hold of the lock as the end was seen:
                // whoever waits for the clock to pass the end finds it done.
                d->queue.pop_front();
                hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
                d->noticeDue = d->frontEnd;
                StartFront(*d, d->frontEnd);
            }
            ce::clock::Notify();
        }
        if (played) {
            Notice(*d, WOM_DONE, hdr);
            std::lock_guard<std::mutex> l(WaitMutex());
            d->noticeDue = UINT64_MAX;
            ce::clock::Notify();
        }
    }
}

}  // namespace

uint64_t SyncPlayEnd(DWORD thread) {
    return thread && g_player.syncThread == thread ? g_player.syncEnd : UINT64_MAX;
}

uint64_t NextSoundEnd() {
    std::lock_guard<std::mutex> l(g_devsMutex);
    uint64_t end = g_player.syncEnd;
    for (const WaveOut* d : Devs()) {
        // One not yet taken up is the device thread's to start now.
        if (!d->paused && !d->queue.empty()) end = std::min(end, d->busy ? d->frontEnd : 0);
        end = std::min(end, d->noticeDue);
    }
    return end;
}

}  // namespace ce::audio

extern "C" UINT waveOutGetNumDevs() { return 1; }

extern "C" MMRESULT waveOutGetDevCapsW(UINT_PTR device, LPWAVEOUTCAPSW caps, UINT size) {
    if (device != 0 && device != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof *caps) return MMSYSERR_INVALPARAM;
    memset(caps, 0, sizeof *caps);
    const char16_t name[] = u"Audio Output";
    memcpy(caps->szPname, name, sizeof name);
    caps->dwFormats = 0xFFF;
    caps->wChannels = 2;
    caps->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX fmt, DWORD_PTR callback,
                                DWORD_PTR instance, DWORD flags) {
    if (device != 0 && device != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!fmt) return MMSYSERR_INVALPARAM;
    bool okFormat = fmt->wFormatTag == WAVE_FORMAT_PCM && fmt->nChannels >= 1 && fmt->nChannels <= 8 &&
                    fmt->nSamplesPerSec >= 1000 && fmt->nSamplesPerSec <= 192000 &&
                    (fmt->wBitsPerSample == 8 || fmt->wBitsPerSample == 16);
    if (!okFormat) return WAVERR_BADFORMAT;
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (!out) return MMSYSERR_INVALPARAM;
    DWORD type = flags & CALLBACK_TYPEMASK;
    if (type != CALLBACK_NULL && type != CALLBACK_WINDOW && type != CALLBACK_FUNCTION && type != CALLBACK_EVENT)
        return MMSYSERR_INVALFLAG;
    // A C function: running out of memory (or threads) is MMSYSERR_NOMEM,
    // with nothing left behind, rather than an exception into the caller.
    WaveOut* d = nullptr;
    try {
        auto dev = std::make_unique<WaveOut>();
        dev->device = 0;  // WAVE_MAPPER is device 0
        dev->fmt = *fmt;
        dev->fmt.cbSize = 0;
        dev->fmt.nBlockAlign = static_cast<WORD>(fmt->nChannels * fmt->wBitsPerSample / 8);
        dev->fmt.nAvgBytesPerSec = fmt->nSamplesPerSec * dev->fmt.nBlockAlign;
        dev->callback = callback;
        dev->instance = instance;
        dev->type = type;
        dev->sink = CurrentSetting();
        if (dev->sink.kind == Kind::Alsa)
            dev->pcm = Pcm::Open(fmt->nSamplesPerSec, fmt->wBitsPerSample, fmt->nChannels);
        {
            std::lock_guard<std::mutex> l(g_devsMutex);
            Devs().insert(dev.get());
        }
        try {
            dev->th = std::thread(DeviceLoop, dev.get());
        } catch (...) {
            std::lock_guard<std::mutex> l(g_devsMutex);
            Devs().erase(dev.get());
            throw;
        }
        d = dev.release();
    } catch (const std::exception&) {
        return MMSYSERR_NOMEM;
    }
    *out = reinterpret_cast<HWAVEOUT>(d);
    Notice(*d, WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutClose(HWAVEOUT h) {
    WaveOut* d = Dev(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> l(WaitMutex());
        if (!d->queue.empty()) return WAVERR_STILLPLAYING;
        d->closing = true;
        ce::clock::Notify();
    }
    d->th.join();
    {
        std::lock_guard<std::mutex> l(g_devsMutex);
        Devs().erase(d);
    }
    if (d->pcm) d->pcm->Drain();
    Notice(*d, WOM_CLOSE, nullptr);
    delete d;
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
    if (!Dev(h)) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR) || (!hdr->lpData && hdr->dwBufferLength)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> l(WaitMutex());
    hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
    if (!Dev(h)) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> l(WaitMutex());
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
    WaveOut* d = Dev(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> l(WaitMutex());
    if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    d->queue.push_back(hdr);
    // A device with nothing to play starts at once; otherwise the buffer
    // follows the ones before it.
    if (d->queue.size() == 1) StartFront(*d, ce::clock::NowMs());
    ce::clock::Notify();
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutReset(HWAVEOUT h) {
    WaveOut* d = Dev(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::deque<WAVEHDR*> dropped;
    {
        std::unique_lock<std::mutex> l(WaitMutex());
        dropped.swap(d->queue);
        ++d->resets;
        d->paused = false;
        ++d->timing;
        ce::clock::Notify();
        // The buffer being played ends early: the device thread lets go of it.
        ce::clock::WaitUntil(l, UINT64_MAX, [&] { return !d->busy; });
    }
    if (d->pcm) d->pcm->Drop();
    // Every one of them back at once, in the order written.
    for (WAVEHDR* hdr : dropped) MarkDone(*d, hdr);
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutPause(HWAVEOUT h) {
    WaveOut* d = Dev(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> l(WaitMutex());
    if (!d->paused) {
        // The playing buffer's clock stops with what is left of it.
        const uint64_t now = ce::clock::NowMs();
        d->frontLeft = d->frontEnd > now ? d->frontEnd - now : 0;
        d->paused = true;
        ++d->timing;
        ce::clock::Notify();
    }
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutRestart(HWAVEOUT h) {
    WaveOut* d = Dev(h);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> l(WaitMutex());
    if (d->paused) {
        d->frontEnd = ce::clock::NowMs() + d->frontLeft;
        d->paused = false;
        ++d->timing;
        ce::clock::Notify();
    }
    return MMSYSERR_NOERROR;
}

namespace {
// The device a volume call means: an open device's handle, or a device
// number in its place (null is device 0).
bool VolumeDevice(HWAVEOUT h, UINT* device) {
    auto id = reinterpret_cast<uintptr_t>(h);
    if (id < kDeviceCount) {
        *device = static_cast<UINT>(id);
        return true;
    }
    WaveOut* d = Dev(h);
    if (!d) return false;
    *device = d->device;
    return true;
}
}  // namespace

extern "C" MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume) {
    UINT device;
    if (!VolumeDevice(h, &device)) return MMSYSERR_INVALHANDLE;
    g_volume[device] = volume;
    char b[32];
    snprintf(b, sizeof b, "volume 0x%08x", volume);
    LogLine(CurrentSetting(), b);
    return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD volume) {
    UINT device;
    if (!VolumeDevice(h, &device)) return MMSYSERR_INVALHANDLE;
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = g_volume[device];
    return MMSYSERR_NOERROR;
}
