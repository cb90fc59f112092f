// The synthesis back end and the engine's process-wide state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileIO.h"
#include "audio/ce_audio.h"
#include "base/ce_types.h"
#include "SentenceAnalysis.h"
#include "TextAnalyzer.h"
#include "TextNormalizer.h"

namespace talk {

// Engine results.
enum : int {
    kErrQueues = -11,
    kErrInputFile = -17,
    kErrOutputFile = -18,
    kErrWaveWrite = -19,  // a wave file could not be written in full
    kErrIndexOpen = -20,
    kErrIndexMemory = -21,
    kErrIndexRead = -22,
    kErrSamplesOpen = -23,
    kErrSampleBuffer = -25,
    kErrLanguage = -40,
    kErrNotInstalled = -41,  // a speaking call before a successful install
    // Memory ran out inside a call other than at the install's own steps:
    // the code the install gives when its queues cannot be allocated.
    kErrNoMemory = kErrQueues,
};

inline constexpr int kUnitRecords = 1519;
inline constexpr size_t kSampleBufferSize = 400000;
inline constexpr int kUnitsPerBuffer = 30;

struct EngineParams {
    int16_t rest = 0, freq = 50, echo = 0;
    double factor = 1.0;
    float volume = 10.0f;
};

class CWaveSink {
public:
    virtual ~CWaveSink() = default;
    virtual bool IsIdle() = 0;
    virtual void Reset() { m_count = 0; }
    virtual void Output(const uint8_t* samples, uint32_t count) = 0;
    uint32_t Count() const { return m_count; }
protected:
    uint32_t m_count = 0;
};

class CWaveFileSink : public CWaveSink {
public:
    bool IsIdle() override { return true; }
    void Output(const uint8_t* samples, uint32_t count) override;
    bool Open(const std::string& name);  // false: could not be created
    bool Close();                        // false: the header could not be written
    bool Failed() const { return m_failed; }
    bool IsOpen() const { return m_file != nullptr; }
private:
    bool WriteWaveHeader();
    FileBox* m_file = nullptr;
    bool m_failed = false;
};

// The hidden window that owns the wave-out device. The device reports the
// end of each buffer to it (MM_WOM_DONE); the speaking thread itself waits
// for the buffer to be done, so no message loop is needed to speak.
class CWaveWnd {
public:
    virtual ~CWaveWnd() = default;
    virtual void OnDone() {}
    virtual int GetPitch() { return 50; }
    virtual int GetSampleRate() { return 8000; }
    int Create();
    int Open();
    void Play(uint32_t count, const uint8_t* samples);
    void Close();
    void Pause();
    void Restart();
    bool IsIdle() const { return m_state == 0; }
    void Destroy();
    int State() const { return m_state; }
    int LastError() const { return m_lastError; }
    unsigned Rate() const { return m_format.nSamplesPerSec; }
    bool Exists() const { return m_header != nullptr; }
    HWND Hwnd() const { return m_hwnd; }
    // The end-of-buffer notice: closes the device when it is still open for
    // that buffer, then OnDone.
    void OnWaveDone(HWAVEOUT device);
private:
    void DispatchOldNotices();
    std::mutex m_deviceMutex;  // pause and restart come from other threads
    std::atomic<int> m_state{0};
    int m_lastError = 0;
    HWND m_hwnd = nullptr;
    WAVEFORMATEX m_format{};
    HWAVEOUT m_device = nullptr;
    WAVEHDR* m_header = nullptr;
    std::atomic<bool> m_paused{false};
};

class CWavePlayerWnd : public CWaveWnd {
public:
    int GetPitch() override;
    int GetSampleRate() override { return 8000; }
};
CWaveWnd* GetPlaybackWindow();
// The window procedure of the hidden playback window (exported as wavWndProc).
LRESULT WaveWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline constexpr UINT kMmWomDone = MM_WOM_DONE;
CWaveWnd* PlaybackWindowIfAny();

class CWaveOutSink : public CWaveSink {
public:
    bool IsIdle() override { return !m_wnd || m_wnd->IsIdle(); }
    void Reset() override { m_count = 0; m_wnd = nullptr; }
    void Output(const uint8_t* samples, uint32_t count) override;
    CWaveWnd* Window() const { return m_wnd; }
private:
    CWaveWnd* m_wnd = nullptr;
};

struct QueuedUnit {
    uint8_t take = 1;
    uint8_t last = 0;
    int16_t index = 0;
    int16_t nextCode = 0;
};

class CUnitSynth {
public:
    CUnitSynth() = default;
    CUnitSynth(const CUnitSynth&) = delete;
    CUnitSynth& operator=(const CUnitSynth&) = delete;
    ~CUnitSynth() { Release(); }
    int LoadUnitIndex(const std::string& path);
    int OpenSamples(const std::string& path);
    int AllocBuffer();
    bool AllocQueue(int capacity);
    void Release();
    void ReleaseData();
    int FindUnit(const char key[5]) const;
    uint32_t UnitStart(int u) const;
    void SelectUnits(const SyllableRecord* r, int n, CWaveSink& sink);
    void FillWaveBuffer(CWaveSink& sink);
    bool HasQueue() const { return m_queueCapacity > 0 && m_queue; }
    void DropQueued() { m_count = m_play = 0; }
    const uint8_t* Buffer() const { return m_buffer.get(); }
    EngineParams params;
private:
    bool AddPauseAfterUnit(const QueuedUnit& u, uint32_t& samples, bool endsBuffer);
    void ApplyEcho(uint32_t samples);
    void ApplyGain(uint32_t samples);
    std::unique_ptr<uint8_t[]> m_index;
    FileBox* m_samples = nullptr;
    long m_sampleSize = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    std::unique_ptr<QueuedUnit[]> m_queue;
    int m_queueCapacity = 0;
    int m_count = 0, m_play = 0;
};

class CSentenceQueue {
public:
    bool Init(int capacity);
    void Clear();
    void Free();
    bool Add(char* text);
    const char* Get(int i) const;
    int GetCount() const { return m_count; }
    bool Exists() const { return m_table != nullptr; }
private:
    std::unique_ptr<std::unique_ptr<char[]>[]> m_table;
    int m_count = 0;
    int m_capacity = 0;
};

// Big5 paths: a trail byte may be 0x5C, the backslash, so the characters are
// walked in pairs. A folder of at most 258 bytes (cut between characters)
// and its one trailing backslash.
std::string FolderWithBackslash(std::string folder);
// The path names a ".." folder (between backslashes or slashes).
bool ClimbsOut(const std::string& path);

// The one engine of the process.
struct Engine {
    std::recursive_mutex mutex;  // callers may speak from several threads
    std::string folder;
    bool folderSet = false;
    int status = 0;
    CWaveSink* sink = nullptr;
    std::string outName = "ParloTTS001.Wav";
    CSentenceQueue sentences;
    CUnitSynth synth;
    CTextAnalyzer language;
    std::unique_ptr<CSentenceAnalysis> analysis;
    CWaveFileSink fileSink;
    CWaveOutSink outSink;
    bool installed = false;
    // Called in place of the sentence step when set (tests of the driver).
    std::function<int(const char*)> sentenceHook;

    std::string DataFolder();
    int Install();
    int InstallLanguage(const std::string& dir);  // install step 5: 0 or kErrLanguage
    void Release();
    int SplitTextIntoChunks(const char* text);
    // After a call that ran out of memory part way: what it queued is never
    // spoken by a later call, and an open wave file is closed. Returns the
    // status word, now kErrNoMemory.
    int AbandonCall();
    void SpeakChunk(char* chunk);
    int SpeakSentence(const char* sentence);
    // The records the back end gets for one sentence: normalised, analysed,
    // the normaliser's codes put in, phrases marked. Their count (0 or below:
    // nothing to speak).
    int AnalyzeSentence(const char* sentence, std::vector<SyllableRecord>& records);
    int SpeakFile(const char* in);
};
Engine& TheEngine();

}  // namespace talk
