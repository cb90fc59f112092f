/*
 * Turns Big5 text into 8-bit speech samples and sends them to a wave file or the sound device.
 * Install loads the unit index, the samples and the language data. After that, text is split into
 * chunks, each chunk is queued as a sentence and analysed into syllable records, and the records
 * select recorded units. FillWaveBuffer joins these units, with pauses, echo and gain, and hands
 * each full buffer to the sink. Playback blocks until the device reports the buffer done, so one
 * sample buffer serves all output. Errors are kept in status, which stops the rest of the text.
 */
#include "Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "EngineSettings.h"
#include "SyllableCodec.h"
#include "SpeechTables.h"
#include "base/ce_clock.h"
#include "base/ce_module.h"
#include "window/ce_window.h"

namespace talk {

Engine& TheEngine() {
    static Engine e;
    return e;
}

// ---------------------------------------------------------------- unit index

int CUnitSynth::LoadUnitIndex(const std::string& path) {
    FileBox* f = FileOpenA(path.c_str(), "rb");
    if (!f) return kErrIndexOpen;
    m_index.reset(new (std::nothrow) uint8_t[kUnitRecords * 9]);
    if (!m_index) {
        FileClose(f);
        return kErrIndexMemory;
    }
    // The result is compared in bytes, not records, so a file that ends inside a record is
    // rejected as well.
    long got = FileRead(m_index.get(), 9, kUnitRecords, f);
    FileClose(f);
    if (got != kUnitRecords * 9) {
        m_index.reset();
        return kErrIndexRead;
    }
    // Units run from one start to the next: the starts must not fall back.
    for (int u = 0; u + 1 < kUnitRecords; ++u)
        if (UnitStart(u + 1) < UnitStart(u)) {
            m_index.reset();
            return kErrIndexRead;
        }
    return 0;
}

// An index record has nine bytes: five of key, then the 32-bit start of the unit in the sample
// file.
uint32_t CUnitSynth::UnitStart(int u) const { return tables::GetU32(&m_index[size_t(u) * 9 + 5]); }

int CUnitSynth::OpenSamples(const std::string& path) {
    m_samples = FileOpenA(path.c_str(), "rb");
    if (!m_samples) return kErrSamplesOpen;
    // The check below reads the index, so LoadUnitIndex must have succeeded before.
    m_sampleSize = FileSize(m_samples);
    // The last record ends the last unit: the samples must reach it.
    if (m_sampleSize < 0 || uint32_t(m_sampleSize) < UnitStart(kUnitRecords - 1)) {
        FileClose(m_samples);
        m_samples = nullptr;
        return kErrSamplesOpen;
    }
    return 0;
}

int CUnitSynth::AllocBuffer() {
    m_buffer.reset(new (std::nothrow) uint8_t[kSampleBufferSize]);
    return m_buffer ? 0 : kErrSampleBuffer;
}

bool CUnitSynth::AllocQueue(int capacity) {
    if (capacity < 0) capacity = 0;
    // The extra entry lets a capacity of 0 still give a real array; m_queueCapacity does not count
    // it.
    m_queue.reset(new (std::nothrow) QueuedUnit[size_t(capacity) + 1]);
    m_queueCapacity = m_queue ? capacity : 0;
    m_count = m_play = 0;
    return m_queue != nullptr;
}

void CUnitSynth::ReleaseData() {
    // The queue is left alone here, so that Install can load the data again without allocating it
    // anew.
    if (m_samples) FileClose(m_samples);
    m_samples = nullptr;
    m_buffer.reset();
    m_index.reset();
}

void CUnitSynth::Release() {
    ReleaseData();
    m_queue.reset();
    m_queueCapacity = 0;
    m_count = m_play = 0;
}

int CUnitSynth::FindUnit(const char key[5]) const {
    if (!m_index) return -9999;
    // The last record only ends the unit before it: it is never a unit.
    int lo = 0, hi = kUnitRecords - 2;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // The search relies on the index being sorted by key in the order of strncmp, which also
        // stops at a zero byte in keys shorter than five.
        int c = std::strncmp(key, reinterpret_cast<const char*>(&m_index[size_t(mid) * 9]), 5);
        if (c == 0) return mid;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -9999;
}

void CUnitSynth::SelectUnits(const SyllableRecord* r, int n, CWaveSink& sink) {
    for (int i = 0; i < n; ++i) {
        uint16_t code = r[i].Code();
        if (code == 0 || CodeInitial(code) == 23) continue;
        char key[6];
        MakeUnitKey(code, key);
        int u = FindUnit(key);
        if (u < 0) continue;
        // When the queue is full, further syllables are dropped without an error.
        if (m_count >= m_queueCapacity) continue;
        QueuedUnit& q = m_queue[size_t(m_count++)];
        q.take = 1;
        q.index = int16_t(u);
        // The code of the record directly after this one, even if that record gives no unit
        // itself; AddPauseAfterUnit decides by it.
        q.nextCode = int16_t(i + 1 < n ? r[i + 1].Code() : 0);
        q.last = i == n - 1;
    }
    if (m_count > 0) FillWaveBuffer(sink);
    else m_count = m_play = 0;
}

bool CUnitSynth::AddPauseAfterUnit(const QueuedUnit& u, uint32_t& samples, bool endsBuffer) {
    uint16_t next = uint16_t(u.nextCode);
    // No pause is added after the last syllable, or when the next code is 0 or at least 0x2E00.
    // True means that the buffer may be filled further.
    if (next == 0 || next >= 0x2E00 || u.last) return true;
    // The pause gets shorter as freq rises. With rest at 100, a freq of 50 gives d = 0 and 35 *
    // 176 = 6160 samples, and a freq of 65 gives d = -7 and 28 * 176 = 4928.
    int d = ((50 - params.freq) * 70) / 150;
    int pause = (((d + 35) * params.rest) / 100) * 176;
    if (endsBuffer && pause == 0) pause = 2992;
    if (pause <= 0) return true;
    // The pause does not fit; nothing is written, and the caller sends the buffer as it is.
    if (samples + uint32_t(pause) >= kSampleBufferSize) return false;
    // In unsigned 8-bit samples 0x80 is the middle line, that is, silence.
    std::memset(m_buffer.get() + samples, 0x80, size_t(pause));
    samples += uint32_t(pause);
    return true;
}

namespace {
uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }
}

void CUnitSynth::ApplyEcho(uint32_t samples) {
    const int N = params.echo;
    if (N == 0) return;
    uint8_t* b = m_buffer.get();
    // Runs from the end to the start because the echo is made in place: the earlier samples read
    // below must still be without echo.
    for (long i = long(samples) - 1; i >= 0; --i) {
        int x = b[i];
        int v = (x - 128) / 2 + 128;
        // Round 0 adds a quarter of the halved sample itself; the next three add samples 30, 60
        // and 90 times N back, weaker each time. After silence a sample of 228 becomes 178, then
        // 190, and the final 5/4 makes it 205.
        for (int j = 0; j < 4 && i >= long(j) * N * 30; ++j) {
            int t = j == 0 ? v : b[i - long(j) * N * 30];
            v += (t - 128) >> (j + 2);
        }
        v = ((v - 128) * 5) / 4 + 128;
        // Clipped rather than wrapped: a wrapped extreme clicks.
        b[i] = Clamp(v);
    }
}

void CUnitSynth::ApplyGain(uint32_t samples) {
    float v = params.volume;
    // This is 1 - 1 / volume: a volume of 2 gives 0.5 and 10 gives 0.9, while 1 or less gives
    // silence.
    float g = v > 0 ? float(1.0 - 0.1 * double(10.0f / v)) : 0.0f;
    g = std::clamp(g, 0.0f, 1.0f);
    uint8_t* b = m_buffer.get();
    for (long i = long(samples) - 1; i >= 0; --i) b[i] = Clamp(int((b[i] - 128) * double(g) + 128.0));
}

void CUnitSynth::FillWaveBuffer(CWaveSink& sink) {
    if (!m_buffer || !m_index || !m_samples) {
        m_count = m_play = 0;
        return;
    }
    while (true) {
        // A busy sink leaves the remaining units queued, with m_play at the next one to be sent.
        if (!sink.IsIdle() || m_play >= m_count) break;
        int n = std::min(m_count - m_play, kUnitsPerBuffer);
        // Filling with silence first means that a unit whose samples cannot all be read ends in
        // silence, not in remains of the buffer before.
        std::memset(m_buffer.get(), 0x80, kSampleBufferSize);
        uint32_t samples = 0;
        for (int i = 0; i < n; ++i) {
            const QueuedUnit& q = m_queue[size_t(m_play + i)];
            int u = q.index;
            double raw = double(UnitStart(u + 1) - UnitStart(u)) * params.factor;
            // Each unit is cut by 150 samples after the factor: 4000 samples at a factor of 1 give
            // 3850. A unit of 150 or fewer adds no sound, though its pause is still added.
            long len = long(raw) - 150;
            if (len > long(kSampleBufferSize)) len = long(kSampleBufferSize);  // a unit longer than the buffer is cut
            if (len > 0 && samples + uint32_t(len) > kSampleBufferSize) {
                // This unit was not placed, so it opens the next buffer. It cannot be the first
                // one here, as its length was limited to the buffer's size.
                n = i;
                break;
            }
            if (len > 0) {
                uint32_t start = UnitStart(u);
                // Never past the unit's own samples, even with a factor above 1.
                long have = std::max(0L, std::min(len, m_sampleSize - long(start)));
                if (FileSeek(m_samples, long(start), 0) == 0 && have > 0)
                    FileRead(m_buffer.get() + samples, 1, size_t(have), m_samples);
                // Counts the full length even if fewer samples were there to read, so the timing
                // does not depend on the file.
                samples += uint32_t(len);
            }
            if (!AddPauseAfterUnit(q, samples, i == n - 1)) {
                // The unit itself is already in the buffer and counts as sent; just its pause is
                // left out.
                n = i + 1;
                break;
            }
        }
        if (n == 0) n = 1;  // never stall on one unit
        ApplyEcho(samples);
        ApplyGain(samples);
        m_play += n;
        // The buffer is filled again in the next round, so the sink must be finished with the
        // samples when Output returns.
        if (samples) sink.Output(m_buffer.get(), samples);
        if (m_play >= m_count) break;
    }
    if (m_play >= m_count) m_count = m_play = 0;
}

// --------------------------------------------------------------------- sinks

bool CWaveFileSink::WriteWaveHeader() {
    uint8_t h[46];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 46 bytes of header less 8 are the 38 added
    // to the data.
    tables::PutU32(h + 4, m_count + 38);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // The format block has 18 bytes, not 16, because of the size field for extra data at offset
    // 36, which is 0.
    tables::PutU32(h + 16, 18);
    tables::PutU16(h + 20, 1);
    tables::PutU16(h + 22, 1);
    tables::PutU32(h + 24, 8000);
    tables::PutU32(h + 28, 8000);
    tables::PutU16(h + 32, 1);
    tables::PutU16(h + 34, 8);
    tables::PutU16(h + 36, 0);
    std::memcpy(h + 38, "data", 4);
    tables::PutU32(h + 42, m_count);
    return FileSeek(m_file, 0, 0) == 0 && FileWrite(h, 1, sizeof h, m_file) == long(sizeof h);
}

bool CWaveFileSink::Open(const std::string& name) {
    m_failed = false;
    m_file = FileOpenA(name.c_str(), "wb");
    if (!m_file) return false;
    Reset();
    // Written now to take up its 46 bytes before the samples; Close writes it again with the final
    // count. A failure here does not change the return value but is kept in m_failed, which Output
    // and Close look at.
    if (!WriteWaveHeader()) m_failed = true;
    return true;
}

void CWaveFileSink::Output(const uint8_t* samples, uint32_t count) {
    if (!m_file || m_failed) return;
    // Only what was written counts: the header never claims lost samples.
    if (FileSeek(m_file, 0, 2) != 0 || FileWrite(samples, 1, count, m_file) != long(count)) {
        m_failed = true;
        return;
    }
    m_count += count;
}

bool CWaveFileSink::Close() {
    // With no file open this just repeats how the last one ended.
    if (!m_file) return !m_failed;
    bool ok = WriteWaveHeader();
    if (FileClose(m_file) != 0) ok = false;
    m_file = nullptr;
    if (!ok) m_failed = true;
    return !m_failed;
}

void CWaveOutSink::Output(const uint8_t* samples, uint32_t count) {
    m_wnd = GetPlaybackWindow();
    if (!m_wnd) return;
    // Play returns after the buffer has ended or been given up, so the caller may then overwrite
    // the samples.
    m_wnd->Play(count, samples);
    m_count += count;
}

// ---------------------------------------------------------- playback window

namespace {
CWavePlayerWnd g_player;
// Set while Create runs and after it has succeeded; Destroy clears it again.
CWaveWnd* g_playback = nullptr;

// Beyond its own length a buffer gets this long to be reported done; a device
// that never reports is reset rather than waited for for ever.
constexpr uint64_t kDoneMarginMs = 2000;

int MapOpenError(MMRESULT r) {
    switch (r) {
        case MMSYSERR_BADDEVICEID: return -12;
        case MMSYSERR_ALLOCATED: return -13;
        case MMSYSERR_NOMEM: return -14;
        case WAVERR_BADFORMAT: return -15;
        default: return -16;
    }
}

// The window class is registered for the module that holds WaveWndProc, which need not be the
// program's own module.
HINSTANCE PlaybackInstance() { return ce::ModuleOf(reinterpret_cast<const void*>(&WaveWndProc)); }
}  // namespace

int CWavePlayerWnd::GetPitch() { return TheEngine().synth.params.freq; }

CWaveWnd* GetPlaybackWindow() {
    if (!g_playback) {
        g_playback = &g_player;
        if (g_playback->Create() != 0) {
            // Destroy also clears up a window that got only half way, so that the next call can
            // try from the start.
            g_playback->Destroy();
            g_playback = nullptr;
        }
    }
    return g_playback;
}

CWaveWnd* PlaybackWindowIfAny() { return g_playback; }

LRESULT WaveWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The buffer was played synchronously: the notice only tidies up.
    if (msg == kMmWomDone)
        if (CWaveWnd* w = PlaybackWindowIfAny()) w->OnWaveDone(reinterpret_cast<HWAVEOUT>(wParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int CWaveWnd::Create() {
    // The header is made last, so having one means that the window is complete.
    if (m_header) return 0;
    HINSTANCE inst = PlaybackInstance();
    // Removes a class left registered under this name, whose window procedure might no longer be
    // the right one.
    UnregisterClass(u"WavApiX", inst);
    WNDCLASS wc{};
    wc.lpfnWndProc = WaveWndProc;
    wc.hInstance = inst;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = u"WavApiX";
    RegisterClass(&wc);
    m_hwnd = CreateWindowEx(0, u"WavApiX", u"MyApp", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
    if (!m_hwnd) return m_lastError = -10;
    m_state = 0;
    m_header = new (std::nothrow) WAVEHDR{};
    if (!m_header) return m_lastError = -11;
    m_lastError = 0;
    return 0;
}

int CWaveWnd::Open() {
    int r0 = GetSampleRate(), p = GetPitch();
    // Pitch is changed by playing the same samples faster or slower. At a base rate of 8000 a
    // pitch of 50 keeps 8000, and a pitch of 60 gives 8000 + 53 * 10 * 2 = 9060.
    DWORD rate = DWORD(r0 + (r0 / 150) * (p - 50) * 2);
    m_format = WAVEFORMATEX{};
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = 1;
    m_format.nSamplesPerSec = rate;
    m_format.nAvgBytesPerSec = rate;
    m_format.nBlockAlign = 1;
    m_format.wBitsPerSample = 8;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    HWAVEOUT dev = nullptr;
    MMRESULT r = waveOutOpen(&dev, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(m_hwnd), 0, CALLBACK_WINDOW);
    if (r != MMSYSERR_NOERROR) {
        if (dev) waveOutClose(dev);
        return m_lastError = MapOpenError(r);
    }
    m_device = dev;
    m_paused = false;
    m_state = 1;
    return 0;
}

// Notices of earlier buffers still waiting in this thread's queue are handled
// first, so that a speaking thread that never reads its messages keeps only
// the last buffer's.
void CWaveWnd::DispatchOldNotices() {
    // PeekMessage sees just the calling thread's messages, so for another thread there is nothing
    // to do here.
    if (!m_hwnd || GetWindowThreadProcessId(m_hwnd, nullptr) != GetCurrentThreadId()) return;
    MSG msg;
    while (PeekMessage(&msg, m_hwnd, MM_WOM_OPEN, MM_WOM_DONE, PM_REMOVE)) DispatchMessage(&msg);
}

void CWaveWnd::Play(uint32_t count, const uint8_t* samples) {
    // A device still open from before is closed first, since the header is about to be
    // overwritten.
    if (m_state != 0) Close();
    if (count == 0 || !m_header) return;
    DispatchOldNotices();
    WAVEHDR& h = *m_header;
    {
        // The device changes dwFlags under this same lock, so the header is filled in under it
        // too.
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        h = WAVEHDR{};
        // The header points at the caller's samples without copying them; they must stay unchanged
        // until Play returns.
        h.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(samples));
        h.dwBufferLength = count;
        h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        h.dwLoops = 1;
    }
    if (Open() != 0) return;
    waveOutUnprepareHeader(m_device, &h, sizeof h);
    if (waveOutPrepareHeader(m_device, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveOutWrite(m_device, &h, sizeof h) != MMSYSERR_NOERROR) {
        m_lastError = -16;
        Close();
        return;
    }
    m_state = 2;
    // The device marks the header done under the platform's wait lock and
    // wakes its waiters; a pause stops the clock of the time-out.
    const uint64_t length = uint64_t(count) * 1000 / std::max<DWORD>(1, m_format.nSamplesPerSec);
    bool done;
    {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        auto isDone = [&] { return (h.dwFlags & WHDR_DONE) != 0; };
        uint64_t deadline = ce::clock::NowMs() + length + kDoneMarginMs;
        while (!(done = isDone())) {
            if (m_paused) {
                // While paused there is no deadline; the wait ends when the buffer is done or
                // Restart clears the flag.
                ce::clock::WaitUntil(l, UINT64_MAX, [&] { return isDone() || !m_paused; });
                // How much was played before the pause is not known here, so the buffer's whole
                // length is allowed again.
                deadline = ce::clock::NowMs() + length + kDoneMarginMs;
                continue;
            }
            if (!ce::clock::WaitUntil(l, deadline, [&] { return isDone() || m_paused.load(); }) && !m_paused)
                break;
        }
    }
    if (!done) m_lastError = -16;  // never reported done: Close resets the device
    Close();
}

void CWaveWnd::Close() {
    // The device lock is taken before the wait lock, here and in OnWaveDone; the opposite order
    // somewhere could make two threads wait for each other.
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_state == 0) return;
    bool pending;
    {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        pending = m_header && (m_header->dwFlags & WHDR_INQUEUE);
    }
    // A finished buffer is not reset: the card still plays its last part,
    // which the close lets run out.
    if (pending) waveOutReset(m_device);
    // A header has to be given back before its device is closed, and can be only when it is no
    // longer queued, hence the reset above.
    if (m_header) waveOutUnprepareHeader(m_device, m_header, sizeof *m_header);
    waveOutClose(m_device);
    m_device = nullptr;
    m_paused = false;
    m_state = 0;
}

void CWaveWnd::OnWaveDone(HWAVEOUT device) {
    bool mine;
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        // Only the notice of the buffer now open, once it is done, may close
        // the device: a late notice of an earlier buffer changes nothing.
        mine = m_state != 0 && device == m_device && m_header && (m_header->dwFlags & WHDR_DONE);
    }
    // Close takes the device lock itself and that lock is not recursive, so both locks must have
    // been released by now. OnDone is called for late notices as well.
    if (mine) Close();
    OnDone();
}

void CWaveWnd::Pause() {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_state == 0 || !m_device) return;
    waveOutPause(m_device);
    m_paused = true;
    // Wakes the wait in Play, which would otherwise keep its old deadline and give up during a
    // long pause.
    ce::clock::Notify();
}

void CWaveWnd::Restart() {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_state == 0 || !m_device) return;
    waveOutRestart(m_device);
    m_paused = false;
    ce::clock::Notify();
}

void CWaveWnd::Destroy() {
    // The device goes before its window, to which it sends its notices, and before the header,
    // which it may still be using.
    Close();
    // Notices still queued for the window would outlive it.
    DispatchOldNotices();
    if (m_hwnd) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    delete m_header;
    m_header = nullptr;
    UnregisterClass(u"WavApiX", PlaybackInstance());
    m_state = 0;
    if (g_playback == this) g_playback = nullptr;
}

// ------------------------------------------------------------ sentence queue

bool CSentenceQueue::Init(int capacity) {
    // A second call keeps the table and its capacity, whatever size is asked for.
    if (m_table) return true;
    if (capacity < 0) capacity = 0;
    m_table.reset(new (std::nothrow) std::unique_ptr<char[]>[size_t(capacity) + 1]);
    m_capacity = capacity;
    m_count = 0;
    return m_table != nullptr;
}

void CSentenceQueue::Clear() {
    for (int i = 0; i < m_count; ++i) m_table[size_t(i)].reset();
    m_count = 0;
}

void CSentenceQueue::Free() {
    Clear();
    m_table.reset();
    m_capacity = 0;
}

bool CSentenceQueue::Add(char* text) {
    if (!m_table || !text || !*text) return false;
    // Cuts the caller's own text at its first line break; what follows the break is not queued.
    text[std::strcspn(text, "\r\n")] = 0;
    size_t len = std::strlen(text);
    if (len == 0 || m_count >= m_capacity) return false;
    // The memory is filled with zeros, so the copy is terminated although only len bytes are
    // copied.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[(len + 10) * 2]());
    if (!copy) return false;
    std::memcpy(copy.get(), text, len);
    m_table[size_t(m_count++)] = std::move(copy);
    return true;
}

const char* CSentenceQueue::Get(int i) const {
    // Gives an empty string, never null, for an index outside the queue.
    if (!m_table || i < 0 || i >= m_count || !m_table[size_t(i)]) return "";
    return m_table[size_t(i)].get();
}

// -------------------------------------------------------------- text driver

int Engine::SplitTextIntoChunks(const char* text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0, n = std::strlen(text);
    while (i < n) {
        char chunk[82] = {};  // 81 bytes of text and its terminator
        size_t len = 0;
        // The limit is tested before a character is added, so a two-byte one may start at 79 and
        // bring the chunk to 81 bytes.
        while (i < n && len < 80) {
            uint8_t c = p[i];
            if (c < 0x80) {
                if (c != '\r' && c != '\n') chunk[len++] = char(c);
                ++i;
                continue;
            }
            // A lead byte at the very end of the text has no trail byte and is dropped.
            if (i + 1 >= n) {
                ++i;
                continue;
            }
            unsigned code = unsigned(c) << 8 | p[i + 1];
            i += 2;
            // Characters in these three code ranges are left out of the chunk, and the text goes
            // on after them.
            if ((code >= 0x8140 && code <= 0x8DFE) || (code >= 0x8E40 && code <= 0xA0FE) ||
                (code >= 0xFA40 && code <= 0xFEFE))
                continue;
            chunk[len++] = char(c);
            chunk[len++] = char(code & 0xFF);
            // Six punctuation marks, the Big5 comma and full stop among them, end the chunk early.
            // The mark itself stays in it.
            if (code == 0xA141 || code == 0xA142 || code == 0xA143 || code == 0xA144 || code == 0xA146 ||
                code == 0xA148)
                break;
        }
        if (len) SpeakChunk(chunk);
        // An error met while speaking ends the whole call; the remaining text is not spoken.
        if (status != 0) return status;
    }
    return status;
}

void Engine::SpeakChunk(char* chunk) {
    sentences.Add(chunk);
    for (int i = 0; i < sentences.GetCount(); ++i) {
        // A sentence that gives no syllables is skipped; it never stays queued.
        SpeakSentence(sentences.Get(i));
    }
    sentences.Clear();
}

int Engine::AnalyzeSentence(const char* sentence, std::vector<SyllableRecord>& records) {
    CodeOverrideList overrides;
    std::string text = NormalizeText(sentence, overrides);
    std::vector<uint8_t> side;
    records.clear();
    int n = analysis ? analysis->AnalyzeText(text, &side, records) : 0;
    if (n > kMaxSentenceRecords) n = kMaxSentenceRecords;
    // Overrides refer to records by number, so they are applied after the analysis and before the
    // phrases are marked. Those beyond the cut-off count are ignored.
    for (int k = 0; k < overrides.count; ++k)
        if (overrides.entries[k].record < n) records[overrides.entries[k].record].SetCode(overrides.entries[k].code);
    overrides.Clear();
    if (n <= 0) return n;
    MarkPhrases(records.data(), n);
    return n;
}

int Engine::SpeakSentence(const char* sentence) {
    // A hook takes the place of analysis and synthesis, and its result is passed on as it is.
    if (sentenceHook) return sentenceHook(sentence);
    std::vector<SyllableRecord> records;
    int n = AnalyzeSentence(sentence, records);
    if (n <= 0) return -1;
    synth.SelectUnits(records.data(), n, *sink);
    // Sinks return nothing from Output, so a failed write is picked up here and stops
    // SplitTextIntoChunks after the current chunk.
    if (fileSink.Failed() && sink == &fileSink) status = kErrWaveWrite;
    return 0;
}

namespace {
// Length of the Big5 character that starts at byte i.
size_t CharLen(const std::string& s, size_t i) { return uint8_t(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1; }
}  // namespace

std::string FolderWithBackslash(std::string f) {
    constexpr size_t kMax = 258;  // 259 with the backslash
    size_t i = 0;
    bool slash = false;  // the last whole character is a backslash
    while (i < f.size()) {
        size_t n = CharLen(f, i);
        // A lead byte without its trail would take the backslash as its trail.
        if (i + n > kMax || (n == 1 && uint8_t(f[i]) >= 0x80)) break;
        // The trail byte of a Big5 character can have the value of a backslash; only one standing
        // alone counts, so a folder ending in such a character still gets its own.
        slash = n == 1 && f[i] == '\\';
        i += n;
    }
    f.resize(i);
    if (!slash) f += '\\';
    return f;
}

bool ClimbsOut(const std::string& path) {
    size_t start = 0;
    // Runs one step past the end so that the last part is compared too. A path like \a\..\b climbs
    // out, \a..b does not.
    for (size_t i = 0; i <= path.size();) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (path.compare(start, i - start, "..") == 0) return true;
            start = ++i;
        } else {
            i += CharLen(path, i);
        }
    }
    return false;
}

std::string Engine::DataFolder() {
    // A folder set by the program is used exactly as given, without the check or the added
    // backslash that the registry value gets.
    if (folderSet) return folder;
    char buf[260] = {};
    std::string f;
    if (RegReadMachineString("Directory32", buf, sizeof buf) && buf[0]) f = buf;
    // A value that climbs out of its folder counts as none.
    if (f.empty() || ClimbsOut(f)) f = "\\Parlo32\\";
    return FolderWithBackslash(f);
}

int Engine::Install() {
    // Stays false until every step has succeeded, so a failed reinstall does not leave the old
    // state marked as usable.
    installed = false;
    // The queues survive a reinstall, so their sizes are read from the registry only when there is
    // no queue yet.
    if (!synth.HasQueue()) {
        if (!sentences.Init(RegReadEngineInt("MAXSPL", 4000)) || !synth.AllocQueue(RegReadEngineInt("MAXWIDX", 2000))) {
            Release();
            return kErrQueues;
        }
    }
    std::string dir = DataFolder();
    synth.ReleaseData();
    language.Release();
    analysis.reset();
    // After the first failure the remaining steps are skipped and its code is returned. The index
    // comes first because OpenSamples checks the file's size against it.
    int r = synth.LoadUnitIndex(dir + "SPKTAB\\OKMAIN.NDX");
    if (r == 0) r = synth.OpenSamples(dir + "SPKTAB\\OKMAIN.WAV");
    if (r == 0) r = synth.AllocBuffer();
    if (r == 0) r = InstallLanguage(dir);
    if (r != 0) {
        status = r;
        return r;
    }
    installed = true;
    return 0;
}

int Engine::InstallLanguage(const std::string& dir) {
    // The module's tables, dictionary and analysis areas come from the C++
    // allocator: running out of memory there is a failed install, not an
    // exception thrown into the caller of TALKA_install.
    try {
        if (language.Install(dir, dir + "SPKTAB\\USER.DIC") != 0) return kErrLanguage;
        analysis = std::make_unique<CSentenceAnalysis>(language);
        return 0;
    } catch (const std::bad_alloc&) {
        // The language data may be only partly loaded at this point, so both are dropped together.
        analysis.reset();
        language.Release();
        return kErrLanguage;
    }
}

int Engine::AbandonCall() {
    // Throws away the work in progress but keeps the loaded data, so the engine stays installed. A
    // file being written is closed, which gives its header the count reached.
    sentences.Clear();
    synth.DropQueued();
    if (fileSink.IsOpen()) fileSink.Close();
    return status = kErrNoMemory;
}

void Engine::Release() {
    language.Release();
    analysis.reset();
    sentences.Free();
    fileSink.Reset();
    outSink.Reset();
    // Destroys the playback window if there is one; GetPlaybackWindow makes it again when it is
    // next needed.
    if (CWaveWnd* w = PlaybackWindowIfAny()) w->Destroy();
    synth.Release();
    installed = false;
}

}  // namespace talk
