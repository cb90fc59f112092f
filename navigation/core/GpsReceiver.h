// The GPS receiver: owns the serial line of the GPS module and one reader
// thread that cuts the byte stream into NMEA sentences, parses them into the
// working fix, publishes it and runs the map matcher on it.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "GpsFixRecord.h"
#include "MapMatcher.h"
#include "SerialPort.h"
#include "base/ce_types.h"

#ifndef WM_USER
#define WM_USER 0x0400
#endif
#define WM_GPS_STATUS (WM_USER + 28)
#define WM_GPS_SENTENCE (WM_USER + 30)

// How the receiver hands messages to windows. The window layer's PostMessage
// when it is linked in; tests and tools install their own.
using GpsPostFn = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
void SetGpsMessagePoster(GpsPostFn fn);

// The receiver's settings, read by the caller from the settings store.
struct GpsSettings {
    int comPort = -1;         // "ComPort"; 10 stands for port 0; -1 missing
    int baudRate = 4800;      // "BaudRate"
    bool stNmea = false;      // "STNMEA"
    std::string configPath;   // host path of "Config.ini" for the ComPort rewrite; empty: none
};

class CConfigFile;
// ComPort, BaudRate and STNMEA from the settings store, and the host path of
// "Config.ini" in the program folder for the ComPort write-back.
GpsSettings GpsSettingsFromConfig(const CConfigFile* config);

class CGpsReceiver {
public:
    enum Status { kFirstSentence = 0, kOpenFailed = 1, kReadFailed = 2, kPortClosed = 4, kStopped = 5 };
    static constexpr int kLineMax = 512;

    CGpsReceiver(HWND mainWindow, const GpsSettings& settings, CMapMatcher* matcher = nullptr);
    // The program's receiver: settings from the program's settings store.
    CGpsReceiver(HWND mainWindow, CMapMatcher* matcher);
    virtual ~CGpsReceiver();
    CGpsReceiver(const CGpsReceiver&) = delete;
    CGpsReceiver& operator=(const CGpsReceiver&) = delete;

    bool Start(int port);
    bool IsStarted() const { return m_running.load(); }
    bool IsReceiving() const { return m_receiving.load(); }
    int GetBaudRate() const { return m_baudRate.load(); }
    void SetBaudRate(int baud) { m_baudRate.store(baud); }
    int GetPort() const { return m_port.load(); }
    GpsFixRecord GetFix();
    void InjectFix(const GpsFixRecord& fix);
    CarPositionRecord GetMatchedPosition();
    void SetMatchedPosition(const CarPositionRecord& rec);
    bool ClosePort();
    // The stop event: the reader ends with status 5 at its next look, and a
    // reader waiting on a silent line wakes at once.
    void SignalStop();
    // The listener is posted WM_GPS_SENTENCE once for each sentence and
    // takes each as a copy of its own, oldest first (at most kListenerQueue
    // wait; a flood drops the oldest). Setting or clearing it empties the queue.
    void SetListener(HWND wnd);
    void ClearListener() { SetListener(nullptr); }
    bool TakeSentence(std::string& out);
    std::string GetLastSentence();
    static constexpr size_t kListenerQueue = 200;

    // NMEA parsing into the working fix (reader thread, or tests).
    bool ParseGGA(const WCHAR* s);
    bool ParseRMC(const WCHAR* s);
    bool ParseGSA(const WCHAR* s);
    bool ParseGSV(const WCHAR* s);
    bool ParseProprietary(const WCHAR* s);
    // Picks the parser by the sentence name; true when a sentence kind was
    // completed and the working fix should be published.
    bool Dispatch(const char* line, size_t len);
    static bool VerifyChecksum(const WCHAR* s);
    // Copies one field into out (at most outSize - 1 characters, always
    // terminated; *overlong set when characters were cut); returns the cursor
    // after the delimiter, or nullptr at the end of the text.
    static const WCHAR* NextField(const WCHAR* cursor, WCHAR* out, size_t outSize, bool* overlong = nullptr);
    static float FieldToFloat(const WCHAR* text);
    void ResetFix(GpsFixRecord& rec);
    GpsFixRecord& WorkingFix() { return m_work; }
    bool SatTablesStale() const { return m_satStale; }

    // Feeds received bytes through the line cutter, as the reader thread
    // does (used by the reader itself and by tests without a port).
    void FeedByte(uint8_t b);
    void DropLine() { m_lineLen = 0; }

private:
    void ReaderThread(int port);
    bool OpenPort(int port, int baud);
    void ClosePortLocked();
    void Publish();
    void EndThread(int status, int port);
    void OnSentence(const char* line, size_t len);
    bool WriteComPortSetting(int port);
    // A cut line as the parsers' wide text: at most kLineMax characters (an
    // LF-only line keeps all it collected) and the terminator.
    using WideLine = WCHAR[kLineMax + 1];
    static void Widen(const char* line, size_t len, WideLine& out);
    void SendSetupSentences(int baud);
    void Post(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND m_mainWindow;
    std::atomic<HWND> m_listener{nullptr};
    std::string m_configPath;
    bool m_stNmea;
    CMapMatcher* m_matcher;

    std::atomic<int> m_baudRate;
    std::atomic<int> m_port;
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_comPortWritten{false};
    int m_threadPort = -1;
    std::thread m_thread;
    std::mutex m_threadLock;  // Start/ClosePort/destructor against each other

    std::mutex m_fixMutex;
    std::mutex m_posMutex;
    std::mutex m_sentenceMutex;
    GpsFixRecord m_published;
    CarPositionRecord m_carPos;
    std::string m_lastSentence;
    std::deque<std::string> m_forListener;

    // Reader thread only.
    GpsFixRecord m_work;
    bool m_satStale = true;
    bool m_haveLastCourse = false;
    float m_lastCourse = -1.0f;
    CSerialPort m_serial;
    char m_line[kLineMax];
    size_t m_lineLen = 0;
    bool m_lineOverflow = false;
    bool m_goodSentence = false;
};

// Looks for a GPS on one port: opens it, reads for a few seconds and says
// whether a "$GPGGA" sentence came by.
class CSerialProbe {
public:
    // 0 the port could not be opened, 1 setting the port state failed, 2
    // setting the time-outs failed, 3 a "$GPGGA" sentence was found, 4 none.
    int Probe(int port, int baud);
    // Thread-safe: a probe in progress gives up within a read slice (4).
    void Cancel() { m_cancel.store(true); }
    int m_listenMs = 3000;

private:
    std::atomic<bool> m_cancel{false};
};
