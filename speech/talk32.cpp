// The exported functions of Talk32.dll over the one engine of the process.
#include "Talk32.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "engine/Engine.h"
#include "engine/FileIO.h"
#include "audio/ce_audio.h"
#include "engine/WndBase.h"
#include "base/ce_text.h"

using talk::Engine;
using talk::TheEngine;

namespace {

constexpr size_t kPathMax = 259;

// Refuses names that would climb out of their folder.
bool SafeName(const std::string& n) { return !talk::ClimbsOut(n); }

std::string OutputName(Engine& e, const char* name) {
    if (name) return *name ? std::string(name).substr(0, kPathMax) : std::string("ParloTTS001.wav");
    return (e.DataFolder() + "ParloTTS001.wav").substr(0, kPathMax);
}

// The caller is C: no exception may leave an exported function. What the
// engine throws is the C++ allocator running out of memory, so a call that
// throws fails as a call that could not allocate.
template <class F>
void Guarded(F&& f) noexcept {
    try {
        f();
    } catch (const std::exception&) {
    }
}
template <class R, class F>
R Guarded(R failed, F&& f) noexcept {
    try {
        return f();
    } catch (const std::exception&) {
        return failed;
    }
}

// A speaking call under the engine lock. One that runs out of memory part
// way drops what it had queued and closes its wave file, so the next call
// speaks normally; the status word keeps the failure.
template <class F>
int Speaking(F&& f) noexcept {
    return Guarded(int(talk::kErrNoMemory), [&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        try {
            return f(e);
        } catch (const std::exception&) {
            return e.AbandonCall();
        }
    });
}

}  // namespace

TALK32_API void TALKA_setPath(const char* folder) {
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        e.folder = talk::FolderWithBackslash(folder ? folder : "");
        e.folderSet = true;
    });
}

TALK32_API void TALKA_setPathW(const WCHAR* folder) {
    Guarded([&] {
        std::string narrow = folder ? ce::ToBig5(folder) : std::string();
        TALKA_setPath(narrow.c_str());
    });
}

TALK32_API void TALKA_getPath(char* out) {
    if (!out) return;
    out[0] = 0;  // no folder when even that could not be made
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        std::string f = e.DataFolder();
        std::memcpy(out, f.c_str(), std::min(f.size(), kPathMax) + 1);
        out[kPathMax] = 0;
    });
}

TALK32_API int TALKA_install() {
    // Each step reports its own work arrays; the rest (names of the data
    // files) fails as the first step does.
    return Guarded(int(talk::kErrNoMemory), [] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        try {
            return e.Install();
        } catch (const std::exception&) {
            e.installed = false;
            return e.status = talk::kErrNoMemory;
        }
    });
}

TALK32_API void TALKA_release() {
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        if (e.synth.HasQueue() || e.sentences.Exists()) e.Release();
    });
}

TALK32_API void TALKA_setParam(int rest, int freq, int echo) {
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        e.synth.params.rest = int16_t(std::clamp(rest, 0, 100));
        e.synth.params.freq = int16_t(std::clamp(freq, 0, 100));
        e.synth.params.echo = int16_t(std::clamp(echo, 0, 100));
    });
}

TALK32_API void TALKA_setPercentOfWavLen(int percent) {
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        e.synth.params.factor = percent / 100.0;
    });
}

// The device volume on the scale the navigation program uses for its own
// levels (0-10, both channels): the gain stage's value itself, passed on
// unchanged, would all but mute every sound of the system.
static DWORD DeviceVolume(int level) {
    DWORD v = DWORD(std::clamp(level, 0, 10) * 6553.5) & 0xFFFF;
    return v | (v << 16);
}

TALK32_API void TALKA_setVolume(int volume) {
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        e.synth.params.volume = float(volume);
        WAVEFORMATEX fmt{};
        fmt.wFormatTag = WAVE_FORMAT_PCM;
        fmt.nChannels = 1;
        fmt.nSamplesPerSec = 8000;
        fmt.nAvgBytesPerSec = 8000;
        fmt.nBlockAlign = 1;
        fmt.wBitsPerSample = 8;
        UINT n = waveOutGetNumDevs();
        for (UINT id = 0; id < n; ++id) {
            HWAVEOUT h = nullptr;
            if (waveOutOpen(&h, id, &fmt, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) continue;
            waveOutSetVolume(h, DeviceVolume(volume));
            waveOutClose(h);
            break;
        }
    });
}

TALK32_API void TALKA_setOutputWavName(const char* name) {
    Guarded([&] {
        Engine& e = TheEngine();
        std::lock_guard<std::recursive_mutex> lock(e.mutex);
        e.outName = name && *name ? std::string(name).substr(0, kPathMax) : "ParloTTS001.wav";
    });
}

TALK32_API int TALKA_textOut(const char* text) {
    return Speaking([&](Engine& e) {
        e.status = 0;
        e.sink = &e.outSink;
        e.outSink.Reset();
        if (!e.installed) return e.synth.HasQueue() ? int(talk::kErrNotInstalled) : 0;
        if (!text) return 0;
        return e.SplitTextIntoChunks(text);
    });
}

TALK32_API int TALKA_text2Wav(const char* text, const char* wavName) {
    return Speaking([&](Engine& e) {
        e.outName = OutputName(e, wavName);
        e.status = 0;
        e.sink = &e.fileSink;
        if (!SafeName(e.outName) || !e.fileSink.Open(e.outName)) return e.status = talk::kErrOutputFile;
        if (e.installed && text) e.SplitTextIntoChunks(text);
        else if (!e.installed && e.synth.HasQueue()) e.status = talk::kErrNotInstalled;
        if (!e.fileSink.Close() && e.status == 0) e.status = talk::kErrWaveWrite;
        return e.status;
    });
}

TALK32_API int TALKA_file2Wav(const char* textFile, const char* wavName) {
    talk::FileBox* in = nullptr;
    int r = Speaking([&](Engine& e) {
        e.outName = OutputName(e, wavName);
        e.status = 0;
        e.sink = &e.fileSink;
        if (!SafeName(e.outName) || !e.fileSink.Open(e.outName)) return e.status = talk::kErrOutputFile;
        in = textFile ? talk::FileOpenA(textFile, "rb") : nullptr;
        if (!in) {
            e.fileSink.Close();
            return e.status = talk::kErrInputFile;
        }
        if (!e.installed && e.synth.HasQueue()) e.status = talk::kErrNotInstalled;
        // Lines of at most 250 bytes; a line cut inside a two-byte character
        // carries its lead byte to the next piece.
        char line[252];
        char carry = 0;
        while (e.status == 0 && e.installed) {
            size_t pre = carry ? 1 : 0;
            if (carry) line[0] = carry;
            carry = 0;
            int got = talk::FileReadLine(line + pre, int(250 - pre), in);
            if (got < 0) break;
            size_t len = pre + size_t(got);
            line[len] = 0;
            bool endedLine = len > 0 && line[len - 1] == '\n';
            if (char* lf = std::strchr(line, '\n')) *lf = 0;
            len = std::strlen(line);
            if (!endedLine) {
                // Walk the pairs: only a real dangling lead byte is carried.
                size_t k = 0;
                while (k < len) k += uint8_t(line[k]) >= 0x80 ? 2 : 1;
                if (k > len) {
                    carry = line[len - 1];
                    line[--len] = 0;
                }
            }
            if (len) e.SplitTextIntoChunks(line);
        }
        talk::FileClose(in);
        in = nullptr;
        if (!e.fileSink.Close() && e.status == 0) e.status = talk::kErrWaveWrite;
        return e.status;
    });
    if (in) talk::FileClose(in);  // the call failed while reading it
    return r;
}

TALK32_API void TALKA_pause() {
    Guarded([&] {
        // No engine lock: this acts while another thread waits in the playback.
        Engine& e = TheEngine();
        if (e.sink == &e.outSink)
            if (talk::CWaveWnd* w = e.outSink.Window()) w->Pause();
    });
}

TALK32_API void TALKA_replay() {
    Guarded([&] {
        Engine& e = TheEngine();
        if (e.sink == &e.outSink)
            if (talk::CWaveWnd* w = e.outSink.Window()) w->Restart();
    });
}

TALK32_API int TALKA_isStop() {
    return Guarded(1, [] {
        Engine& e = TheEngine();
        talk::CWaveSink* s = e.sink ? e.sink : &e.outSink;
        return s->IsIdle() ? 1 : 0;
    });
}

TALK32_API LRESULT mainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Guarded(LRESULT(0), [&] { return talk::MainWndProc(hwnd, msg, wParam, lParam); });
}

TALK32_API LRESULT wavWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Guarded(LRESULT(0), [&] { return talk::WaveWndProc(hwnd, msg, wParam, lParam); });
}
