/*
 * Keeps one process-wide playback device behind a mutex and sends its bytes to ALSA, to nothing or
 * to a log. The first call of DeviceCount, Open or SetVolume reads CE_AUDIO and picks the backend.
 * Open then claims the device, Play feeds it and blocks, and Close frees it for the next Open.
 * Pause and Restart set a flag that Play's loop looks at between writes, and both do nothing while
 * the device is closed.
 */
#include "WaveDevice.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/ce_debug.h"

namespace talk::wavedev {
namespace {

enum class Backend { kAlsa, kNull, kLog };

struct Device {
    std::mutex mutex;
    Backend backend = Backend::kNull;
    bool chosen = false;
    std::string logPath;
    snd_pcm_t* pcm = nullptr;
    bool open = false;
    unsigned rate = 0;
    std::atomic<bool> paused{false};
};

Device& Dev() {
    static Device d;
    return d;
}

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Takes no lock: Open, Play and others call it with the device mutex held, and locking a
// std::mutex twice in one thread would deadlock.
void Log(const char* fmt, ...) {
    Device& d = Dev();
    if (d.backend != Backend::kLog) return;
    FILE* f = std::fopen(d.logPath.c_str(), "a");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fputc('\n', f);
    std::fclose(f);
}

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void Choose() {
    Device& d = Dev();
    if (d.chosen) return;
    d.chosen = true;
    snd_lib_error_set_handler(QuietAlsa);  // a missing card is reported once, below
    const char* v = std::getenv("CE_AUDIO");
    std::string s = v ? v : "alsa";
    // Tests for a prefix: "log:/tmp/a" gives the path "/tmp/a". A value that is neither this nor
    // "null" selects ALSA.
    if (s.rfind("log:", 0) == 0) {
        d.backend = Backend::kLog;
        d.logPath = s.substr(4);
    } else if (s == "null") {
        d.backend = Backend::kNull;
    } else {
        d.backend = Backend::kAlsa;
    }
}

}  // namespace

int DeviceCount() {
    Choose();
    return 1;
}

int Open(unsigned rate, bool withCallback) {
    Choose();
    Device& d = Dev();
    std::lock_guard<std::mutex> lock(d.mutex);
    // Checked before the rate, so a second Open gets kAllocated whatever rate it asks for.
    if (d.open) return kAllocated;
    if (rate < 1000 || rate > 48000) return kBadFormat;
    if (d.backend == Backend::kAlsa) {
        int err = snd_pcm_open(&d.pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
        if (err == 0)
            err = snd_pcm_set_params(d.pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1, 100000);
        if (err != 0) {
            // The open may have worked and only the parameters failed, so the handle is closed
            // before the fallback. Open still returns kOk and speech goes on in silence.
            if (d.pcm) snd_pcm_close(d.pcm);
            d.pcm = nullptr;
            static bool warned = false;
            if (!warned) std::fprintf(stderr, "Talk32: no sound card (%s): speech is not heard\n", snd_strerror(err));
            warned = true;
            d.backend = Backend::kNull;
        }
    }
    d.open = true;
    d.rate = rate;
    d.paused = false;
    Log("waveout open rate=%u format=pcm channels=1 bits=8 callback=%s", rate, withCallback ? "window" : "none");
    return kOk;
}

int Play(const uint8_t* data, size_t count) {
    Device& d = Dev();
    std::unique_lock<std::mutex> lock(d.mutex);
    if (!d.open) return kError;
    Log("waveout write bytes=%zu rate=%u", count, d.rate);
    if (d.backend != Backend::kAlsa || !d.pcm) return kOk;
    size_t done = 0;
    while (done < count) {
        if (d.paused) {
            // Restart and Close need this mutex; holding it through the pause would lock them out
            // and the loop would not end.
            lock.unlock();
            snd_pcm_wait(d.pcm, 50);
            lock.lock();
            // Close may have run while the mutex was free and cleared pcm.
            if (!d.open || !d.pcm) return kError;
            continue;
        }
        snd_pcm_sframes_t n = snd_pcm_writei(d.pcm, data + done, std::min<size_t>(count - done, 800));
        // A successful recovery returns 0, so done stays put and the same bytes are written again.
        // In 8-bit mono a frame is one byte, so n counts bytes.
        if (n < 0) n = snd_pcm_recover(d.pcm, int(n), 1);
        if (n < 0) return kError;
        done += size_t(n);
    }
    snd_pcm_drain(d.pcm);
    return kOk;
}

void Pause() {
    Device& d = Dev();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.open) return;
    d.paused = true;
    Log("waveout pause");
}

void Restart() {
    Device& d = Dev();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.open) return;
    d.paused = false;
    Log("waveout restart");
}

void Reset() {
    Device& d = Dev();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.pcm) snd_pcm_drop(d.pcm);
}

void Close() {
    Device& d = Dev();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.open) return;
    if (d.pcm) snd_pcm_close(d.pcm);
    d.pcm = nullptr;
    d.open = false;
    if (d.backend == Backend::kNull && std::getenv("CE_AUDIO") && std::strcmp(std::getenv("CE_AUDIO"), "alsa") == 0)
        d.backend = Backend::kAlsa;  // try the card again next time
    Log("waveout close");
}

bool IsOpen() {
    Device& d = Dev();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.open;
}

int SetVolume(uint32_t value) {
    Choose();
    // The low word is left and the high word right: 0xFFFF8000 logs left=32768 right=65535.
    Log("waveout volume left=%u right=%u", value & 0xFFFF, value >> 16);
    return kOk;
}

}  // namespace talk::wavedev
