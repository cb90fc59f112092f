#include "GpsReceiver.h"

#include <cstdio>
#include <cstring>

#include "MapCommon.h"
#include "base/ce_clock.h"
#include "base/ce_debug.h"

#if __has_include("window/ce_window.h")
#include "window/ce_window.h"
static BOOL DefaultPost(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PostMessage(w, m, wp, lp); }
static std::atomic<GpsPostFn> g_post{&DefaultPost};
#else
static std::atomic<GpsPostFn> g_post{nullptr};
#endif

void SetGpsMessagePoster(GpsPostFn fn) { g_post.store(fn); }

CGpsReceiver::CGpsReceiver(HWND mainWindow, const GpsSettings& s, CMapMatcher* matcher)
    : m_mainWindow(mainWindow),
      m_configPath(s.configPath),
      m_stNmea(s.stNmea),
      m_matcher(matcher),
      m_baudRate(s.baudRate > 0 ? s.baudRate : 4800),
      m_port(s.comPort == 10 ? 0 : s.comPort) {
    std::memset(&m_work, 0, sizeof m_work);
    std::memset(&m_published, 0, sizeof m_published);
    std::memset(&m_carPos, 0, sizeof m_carPos);
    m_satStale = true;
    ResetFix(m_work);
    m_satStale = true;
    ResetFix(m_published);
    m_satStale = true;
}

GpsSettings GpsSettingsFromConfig(const CConfigFile* config) {
    GpsSettings s;
    if (config) {
        int32_t v;
        if (config->GetInt("ComPort", v)) s.comPort = v;
        if (config->GetInt("BaudRate", v)) s.baudRate = v;
        bool b;
        if (config->GetBool("STNMEA", b)) s.stNmea = b;
    }
    CString dev = GetAppFolder();
    dev += u"\\Config.ini";
    s.configPath = navmap::HostPath(dev);
    return s;
}

CGpsReceiver::CGpsReceiver(HWND mainWindow, CMapMatcher* matcher)
    : CGpsReceiver(mainWindow, GpsSettingsFromConfig(g_pConfig), matcher) {}

CGpsReceiver::~CGpsReceiver() {
    // The reader must be gone before the receiver is: wake it wherever it
    // waits and join it.
    std::lock_guard<std::mutex> g(m_threadLock);
    if (m_thread.joinable()) {
        m_serial.RequestStop();
        m_thread.join();
    }
    ClosePortLocked();
}

void CGpsReceiver::Post(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (GpsPostFn fn = g_post.load(); fn && wnd) fn(wnd, msg, wp, lp);
}

bool CGpsReceiver::Start(int port) {
    if (port != -2 && port != -3) {
        if (port < 0 || port > 9) return false;
        m_port.store(port);
    }
    std::lock_guard<std::mutex> g(m_threadLock);
    if (m_running.load()) return true;
    if (m_thread.joinable()) m_thread.join();  // a reader that has ended
    int p = m_port.load();
    m_running.store(true);
    m_serial.ClearStop();
    try {
        m_thread = std::thread(&CGpsReceiver::ReaderThread, this, p);
    } catch (...) {
        m_running.store(false);
        return false;
    }
    return true;
}

void CGpsReceiver::SignalStop() { m_serial.RequestStop(); }

GpsFixRecord CGpsReceiver::GetFix() {
    std::lock_guard<std::mutex> g(m_fixMutex);
    return m_published;
}

void CGpsReceiver::InjectFix(const GpsFixRecord& fix) {
    std::lock_guard<std::mutex> g(m_fixMutex);
    m_published = fix;
}

CarPositionRecord CGpsReceiver::GetMatchedPosition() {
    std::lock_guard<std::mutex> g(m_posMutex);
    return m_carPos;
}

void CGpsReceiver::SetMatchedPosition(const CarPositionRecord& rec) {
    std::lock_guard<std::mutex> g(m_posMutex);
    m_carPos = rec;
}

void CGpsReceiver::SetListener(HWND wnd) {
    std::lock_guard<std::mutex> g(m_sentenceMutex);
    m_forListener.clear();
    m_listener.store(wnd);
}

bool CGpsReceiver::TakeSentence(std::string& out) {
    std::lock_guard<std::mutex> g(m_sentenceMutex);
    if (m_forListener.empty()) return false;
    out = std::move(m_forListener.front());
    m_forListener.pop_front();
    return true;
}

std::string CGpsReceiver::GetLastSentence() {
    std::lock_guard<std::mutex> g(m_sentenceMutex);
    return m_lastSentence;
}

bool CGpsReceiver::ClosePort() {
    // The port belongs to the reader while it runs: ask it to end (it closes
    // the port itself) instead of pulling the line out from under it.
    std::lock_guard<std::mutex> g(m_threadLock);
    if (m_thread.joinable()) {
        if (m_running.load()) m_serial.RequestStop();
        m_thread.join();
    }
    ClosePortLocked();
    return true;
}

void CGpsReceiver::ClosePortLocked() {
    if (m_serial.IsOpen()) {
        m_serial.Close();
        Sleep(500);
    }
    ResetFix(m_work);
    m_satStale = true;
}

bool CGpsReceiver::OpenPort(int port, int baud) {
    if (port < 0 || port > 9 || m_serial.IsOpen()) return false;
    if (m_serial.Open(port, baud) != CSerialPort::kOpened) return false;
    ResetFix(m_work);
    m_satStale = true;
    if (m_stNmea) SendSetupSentences(baud);
    return true;
}

static std::string WithChecksum(const std::string& body) {
    unsigned x = 0;
    for (char c : body) x ^= uint8_t(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", x & 0xFF);
    return "$" + body + tail;
}

void CGpsReceiver::SendSetupSentences(int baud) {
    // NMEA output at our rate, then GGA, GSA, GSV and RMC once a second.
    const std::string lines[] = {
        WithChecksum("PSRF100,1," + std::to_string(baud) + ",8,1,0"),
        WithChecksum("PSRF103,0,0,1,1"), WithChecksum("PSRF103,2,0,1,1"),
        WithChecksum("PSRF103,3,0,1,1"), WithChecksum("PSRF103,4,0,1,1")};
    for (const auto& l : lines) m_serial.Write(l.data(), l.size());
}

void CGpsReceiver::EndThread(int status, int port) {
    Post(m_mainWindow, WM_GPS_STATUS, WPARAM(status), LPARAM(port));
    m_receiving.store(false);
    ClosePortLocked();
    m_running.store(false);
}

void CGpsReceiver::ReaderThread(int port) {
    m_threadPort = port;
    m_receiving.store(false);
    m_goodSentence = false;
    // The port is written back for each start, so a start on another port
    // saves that one once it proves a GPS is there.
    m_comPortWritten.store(false);
    m_lineLen = 0;
    m_lineOverflow = false;
    if (!OpenPort(port, m_baudRate.load())) {
        EndThread(kOpenFailed, port);
        return;
    }
    for (;;) {
        uint8_t b;
        switch (m_serial.ReadByte(b)) {
        case CSerialPort::kStopped:
        case CSerialPort::kWaitFailed:
            EndThread(kStopped, port);
            return;
        case CSerialPort::kError:
            EndThread(kReadFailed, port);
            return;
        case CSerialPort::kClosed:
            EndThread(kPortClosed, port);
            return;
        case CSerialPort::kTimeout:
            // A pause of 3 s inside a sentence drops its first part.
            DropLine();
            m_lineOverflow = false;
            continue;
        case CSerialPort::kByte:
            FeedByte(b);
            break;
        }
    }
}

void CGpsReceiver::FeedByte(uint8_t b) {
    if (b != '\n') {
        if (m_lineLen >= kLineMax) {
            // A line that outgrows the buffer is dropped whole; collecting
            // starts again at the next line.
            m_lineLen = 0;
            m_lineOverflow = true;
        }
        if (!m_lineOverflow) m_line[m_lineLen++] = char(b);
        return;
    }
    size_t len = m_lineLen;
    bool overflow = m_lineOverflow;
    m_lineLen = 0;
    m_lineOverflow = false;
    if (overflow) return;
    if (len > 0 && m_line[len - 1] == '\r') --len;
    OnSentence(m_line, len);
}

void CGpsReceiver::OnSentence(const char* line, size_t len) {
    if (len < 6) {
        OutputDebugStringW(u"*****Corrupt sentence Found!\r\n");
        return;
    }
    if (line[0] != '$') {
        OutputDebugStringW(u"*****Sentence did not start with $\r\n");
        return;
    }
    if (!m_receiving.load()) Post(m_mainWindow, WM_GPS_STATUS, kFirstSentence, m_threadPort);
    m_receiving.store(true);
    HWND listener = nullptr;
    {
        std::lock_guard<std::mutex> g(m_sentenceMutex);
        m_lastSentence.assign(line, len);
        listener = m_listener.load();
        if (listener) {
            if (m_forListener.size() >= kListenerQueue) m_forListener.pop_front();
            m_forListener.emplace_back(line, len);
        }
    }
    Post(listener, WM_GPS_SENTENCE, 0, 0);
    // The port setting is written back only for a line that proves a GPS is
    // on this port (a correct checksum), not for any noise starting with '$'.
    if (!m_comPortWritten.load()) {
        WideLine w;
        Widen(line, len, w);
        if (VerifyChecksum(w)) {
            m_comPortWritten.store(true);
            WriteComPortSetting(m_threadPort);
        }
    }
    if (Dispatch(line, len)) Publish();
}

void CGpsReceiver::Publish() {
    GpsFixRecord copy;
    {
        std::lock_guard<std::mutex> g(m_fixMutex);
        m_published = m_work;
        copy = m_published;
    }
    if (m_matcher) {
        std::lock_guard<std::mutex> g(m_posMutex);
        m_matcher->MatchGpsFix(copy, m_carPos);
    }
    if (m_work.rmcSeen && m_work.ggaSeen && m_work.gsvComplete && m_work.gsaSeen) ResetFix(m_work);
}

bool CGpsReceiver::WriteComPortSetting(int port) {
    if (m_configPath.empty()) return false;
    char value[16];
    if (port >= 1 && port <= 9) std::snprintf(value, sizeof value, "%02d", port);
    else if (port == 0) std::snprintf(value, sizeof value, "10");
    else std::snprintf(value, sizeof value, "%d", port);
    // Through the settings store's rewrite, never a read and replace of our
    // own: the user interface rewrites the same file, and two rewrites at
    // once would lose one of the changes.
    switch (CConfigFile::RewriteValue(m_configPath, "ComPort", value)) {
    case navmap::Rewrite::kDone:
        return true;
    case navmap::Rewrite::kUnreadable:
        ce::DebugLog("open config.ini error\n");
        return false;
    case navmap::Rewrite::kRefused:
        ce::DebugLog("Can't find \"%s\" in config.ini\n", "ComPort=");
        return false;
    case navmap::Rewrite::kWriteFailed:
        break;
    }
    ce::DebugLog("cannot write config.ini\n");
    return false;
}

int CSerialProbe::Probe(int port, int baud) {
    CSerialPort sp;
    switch (sp.Open(port, baud)) {
    case CSerialPort::kOpenFailed: return 0;
    case CSerialPort::kStateFailed: return 1;
    case CSerialPort::kTimeoutsFailed: return 2;
    case CSerialPort::kOpened: break;
    }
    // Listen for a few seconds of the line, in short reads so that a cancel
    // is seen; a line that fails (pulled out) ends it at once.
    m_cancel.store(false);
    sp.SetPlainReads(100);
    std::string line;
    uint64_t until = ce::clock::NowMs() + uint64_t(m_listenMs);
    while (ce::clock::NowMs() < until && !m_cancel.load()) {
        uint8_t b;
        auto r = sp.ReadByte(b);
        if (r == CSerialPort::kTimeout) continue;
        if (r != CSerialPort::kByte) break;
        if (b == '\n' || b == '\r') {
            if (line.rfind("$GPGGA", 0) == 0) return 3;
            line.clear();
        } else if (line.size() < CGpsReceiver::kLineMax) {
            line += char(b);
        }
    }
    return 4;
}
