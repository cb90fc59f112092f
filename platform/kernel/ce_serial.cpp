#include "ce_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/ce_clock.h"
#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "ce_file.h"
#include "ce_path.h"
#include "ce_read.h"

namespace ce {

namespace {
// The settings file names the host devices the ports open and the command a
// reboot runs, so it counts only when no one but its owner could have written
// it; otherwise the defaults hold, and the log says why (once, not at every
// port open).
bool ReadPlatformSettings(std::string& text) {
    std::string root = DeviceRoot();
    std::string path = (root.empty() ? "" : root) + "/.ce/platform.ini";
    std::string why;
    ReadResult r = ReadResult::kMissing;
    if (OnlyOwnerCanWrite(path, &why)) {
        r = ReadHostFile(path, text, size_t(1) << 20);
        if (r == ReadResult::kFailed) why = "not readable";
    }
    static std::mutex m;
    static std::string said;  // the refusal last logged, until the file counts again
    std::lock_guard<std::mutex> l(m);
    if (r == ReadResult::kRead) {
        said.clear();
        return true;
    }
    if (why != "missing") {
        if (said != path + why) {
            said = path + why;
            DebugLog("platform settings %s ignored (%s); the defaults hold", path.c_str(), why.c_str());
        }
    }
    return false;
}
}  // namespace

std::string PlatformSetting(const std::string& key) {
    std::string up;
    for (char c : key) up += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (const char* e = getenv(("CE_" + up).c_str()); e && *e) return e;
    std::string text;
    if (!ReadPlatformSettings(text)) return {};
    std::istringstream f(text);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        auto trim = [](std::string& s) {
            while (!s.empty() && isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
            size_t i = 0;
            while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
            s.erase(0, i);
        };
        trim(k);
        trim(v);
        std::string ku;
        for (char c : k) ku += static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (ku == up) return v;
    }
    return {};
}

std::string SerialDevicePath(int n) {
    std::string set = PlatformSetting("COM" + std::to_string(n));
    if (!set.empty()) return set;
    std::string usb = "/dev/ttyUSB" + std::to_string(n - 1);
    struct stat st;
    if (stat(usb.c_str(), &st) == 0) return usb;
    return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace ce

namespace ce::kernel {
namespace {

using ce::clock::WaitMutex;

// Wakes one wait of a port at every move of the virtual clock. The watch
// goes before its descriptor is closed: an Advance never writes to a
// descriptor number that may already be another's.
struct ClockWake {
    struct Descriptor {
        int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~Descriptor() {
            if (fd >= 0) close(fd);
        }
    } event;
    ce::clock::TimedWatch watch{&ClockWake::Ring, this};
    static void Ring(void* self) {
        uint64_t one = 1;
        int fd = static_cast<ClockWake*>(self)->event.fd;
        if (fd >= 0) (void)!write(fd, &one, sizeof one);
    }
    int Fd() const { return event.fd; }
    void Drain() {
        uint64_t n;
        (void)!read(event.fd, &n, sizeof n);
    }
};

class Port : public Stream {
public:
    Port(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    }
    ~Port() override {
        close(fd_);
        if (wake_[0] >= 0) close(wake_[0]), close(wake_[1]);
    }
    void Closed() override {
        closed_ = true;
        Wake();
    }
    void Wake() {
        if (wake_[1] >= 0) (void)!write(wake_[1], "w", 1);
    }
    void Drain() {
        char buf[64];
        while (wake_[0] >= 0 && read(wake_[0], buf, sizeof buf) > 0) {
        }
    }

    // Waits until the port can be read (or written), the deadline of the
    // platform clock passes, or a wake-up comes. 1 ready, 0 time-out,
    // -1 woken or failed. A raised abort ends every wait at once: it is
    // looked at before each poll, and it is raised before its wake-up is
    // written, so a wait that begins around it sees one or the other.
    int WaitFor(short events, uint64_t deadline) {
        // Virtual time moves by the test, not by poll: each move of the
        // clock wakes this wait through a descriptor of its own, so that
        // it looks at its deadline again at once.
        std::optional<ClockWake> tick;
        if (deadline != UINT64_MAX && ce::clock::IsVirtual()) tick.emplace();
        for (;;) {
            if (closed_ || abort_) return -1;
            int slice = -1;
            if (deadline != UINT64_MAX) {
                uint64_t now = ce::clock::NowMs();
                if (now >= deadline) return 0;
                // Real time: a switch to virtual time in between is seen within a second.
                if (!tick) slice = static_cast<int>(std::min<uint64_t>(deadline - now, 1000));
                // Without a descriptor to wake on (none left): look again often.
                else if (tick->Fd() < 0) slice = 5;
            }
            pollfd p[3] = {{fd_, events, 0}, {wake_[0], POLLIN, 0}, {tick ? tick->Fd() : -1, POLLIN, 0}};
            int r = poll(p, 3, slice);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r > 0 && (p[2].revents & POLLIN)) tick->Drain();
            if (r > 0 && (p[1].revents & POLLIN)) {
                // While the abort stands its wake-up stays, for any other
                // waiter of the port too.
                if (!abort_) Drain();
                return -1;
            }
            if (r > 0 && (p[0].revents & (events | POLLERR | POLLHUP))) return 1;
        }
    }

    bool Read(void* buf, DWORD n, DWORD* got) override {
        COMMTIMEOUTS t;
        {
            std::lock_guard<std::mutex> l(m_);
            t = timeouts_;
        }
        DWORD total = 0;
        char* p = static_cast<char*>(buf);
        const uint64_t start = ce::clock::NowMs();
        const bool returnAtOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                                  t.ReadTotalTimeoutConstant == 0;
        // MAXDWORD/MAXDWORD/constant: wait for the first byte only.
        const bool firstByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                               t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
        uint64_t totalDeadline = UINT64_MAX;
        if (firstByte)
            totalDeadline = start + t.ReadTotalTimeoutConstant;
        else if (!returnAtOnce && (t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant))
            totalDeadline = start + static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * n + t.ReadTotalTimeoutConstant;
        bool ok = true;
        while (total < n) {
            ssize_t r = read(fd_, p + total, n - total);
            if (r > 0) {
                total += static_cast<DWORD>(r);
                if (firstByte) break;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            // A line that went away (a pseudo-terminal's far end closed, an
            // adapter pulled) reads EIO, or nothing while the poll says
            // hang-up: a read fault, never a loop on a dead line.
            bool hungUp = false;
            if (r == 0) {
                pollfd q{fd_, POLLIN, 0};
                // Bytes waiting would have been read: nothing now with a
                // hang-up or error flag means the line is gone.
                hungUp = poll(&q, 1, 0) > 0 && (q.revents & (POLLHUP | POLLERR));
            }
            if ((r < 0 && errno != EAGAIN) || hungUp) {
                SetLastError(ERROR_READ_FAULT);
                ok = false;
                break;
            }
            if (returnAtOnce) break;
            uint64_t deadline = totalDeadline;
            if (total > 0 && t.ReadIntervalTimeout && t.ReadIntervalTimeout != MAXDWORD)
                deadline = std::min(deadline, ce::clock::NowMs() + t.ReadIntervalTimeout);
            int w = WaitFor(POLLIN, deadline);
            if (w == 0) break;
            if (w < 0) {
                SetLastError(closed_ ? ERROR_INVALID_HANDLE : 995);  // ERROR_OPERATION_ABORTED
                ok = total > 0;
                break;
            }
        }
        if (got) *got = total;
        return ok;
    }

    bool Write(const void* buf, DWORD n, DWORD* put) override {
        DWORD total = 0;
        const char* p = static_cast<const char*>(buf);
        while (total < n) {
            ssize_t r = write(fd_, p + total, n - total);
            if (r > 0) {
                total += static_cast<DWORD>(r);
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && errno == EAGAIN) {
                COMMTIMEOUTS t;
                {
                    std::lock_guard<std::mutex> l(m_);
                    t = timeouts_;
                }
                uint64_t deadline = (t.WriteTotalTimeoutConstant || t.WriteTotalTimeoutMultiplier)
                                        ? ce::clock::NowMs() + t.WriteTotalTimeoutConstant +
                                              static_cast<uint64_t>(t.WriteTotalTimeoutMultiplier) * (n - total)
                                        : UINT64_MAX;
                int w = WaitFor(POLLOUT, deadline);
                if (w == 0) break;
                if (w > 0) continue;
            }
            SetLastError(ERROR_WRITE_FAULT);
            if (put) *put = total;
            return false;
        }
        if (put) *put = total;
        return true;
    }

    bool Flush() override {
        tcdrain(fd_);
        return true;
    }

    int fd_;
    std::string path_;
    int wake_[2];
    std::atomic<bool> closed_{false};
    std::atomic<bool> abort_{false};
    std::mutex m_;
    COMMTIMEOUTS timeouts_{};
    DWORD mask_ = 0;
    std::atomic<unsigned> maskGen_{0};
    DCB dcb_{};
};

speed_t SpeedOf(DWORD baud) {
    switch (baud) {
        case 110: return B110;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return 0;
    }
}

DWORD BaudOf(speed_t s) {
    switch (s) {
        case B110: return 110;
        case B300: return 300;
        case B600: return 600;
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        default: return 9600;
    }
}

std::shared_ptr<Port> P(HANDLE h) {
    auto p = LookupAs<Port>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

bool Apply(Port& port, const DCB& d) {
    termios tio;
    if (tcgetattr(port.fd_, &tio) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    speed_t sp = SpeedOf(d.BaudRate);
    if (!sp || d.ByteSize < 5 || d.ByteSize > 8 || d.Parity > SPACEPARITY || d.StopBits > TWOSTOPBITS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Raw: every byte passes as it is (no CR/LF changes, no XON/XOFF unless asked).
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    tio.c_cflag |= d.ByteSize == 5 ? CS5 : d.ByteSize == 6 ? CS6 : d.ByteSize == 7 ? CS7 : CS8;
    if (d.Parity != NOPARITY) tio.c_cflag |= PARENB;
    if (d.Parity == ODDPARITY || d.Parity == MARKPARITY) tio.c_cflag |= PARODD;
    if (d.Parity == MARKPARITY || d.Parity == SPACEPARITY) tio.c_cflag |= CMSPAR;
    if (d.StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    if (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
    if (d.fOutX) tio.c_iflag |= IXON;
    if (d.fInX) tio.c_iflag |= IXOFF;
    if (d.fOutX || d.fInX) {
        tio.c_cc[VSTART] = d.XonChar ? d.XonChar : 0x11;
        tio.c_cc[VSTOP] = d.XoffChar ? d.XoffChar : 0x13;
    }
    if (d.fParity && d.Parity != NOPARITY) tio.c_iflag |= INPCK;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, sp);
    cfsetospeed(&tio, sp);
    if (tcsetattr(port.fd_, TCSANOW, &tio) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    std::lock_guard<std::mutex> l(port.m_);
    port.dcb_ = d;
    port.dcb_.DCBlength = sizeof(DCB);
    return true;
}

}  // namespace

bool IsSerialName(std::u16string_view name) {
    // "COM1:" .. "COM10:", the device's names for its serial ports.
    if (name.size() < 5 || name.size() > 6 || name.back() != u':') return false;
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (up(name[0]) != u'C' || up(name[1]) != u'O' || up(name[2]) != u'M') return false;
    for (size_t i = 3; i + 1 < name.size(); ++i)
        if (name[i] < u'0' || name[i] > u'9') return false;
    return true;
}

HANDLE OpenSerialPort(std::u16string_view name, DWORD) {
    int n = 0;
    for (size_t i = 3; i + 1 < name.size(); ++i) n = n * 10 + (name[i] - u'0');
    if (n < 1 || n > 10) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = ce::SerialDevicePath(n);
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        ce::DebugLog("COM%d: cannot open %s: %s", n, path.c_str(), strerror(e));
        SetLastError(e == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    termios tio;
    if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
        ce::DebugLog("COM%d: %s is not a serial device", n, path.c_str());
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // One user of a port at a time, as on the device.
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto port = std::make_shared<Port>(fd, path);
    DCB d{};
    d.DCBlength = sizeof d;
    d.BaudRate = BaudOf(cfgetospeed(&tio));
    d.fBinary = 1;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    if (!Apply(*port, d)) {
        ce::DebugLog("COM%d: cannot configure %s", n, path.c_str());
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(port);
}

}  // namespace ce::kernel

using namespace ce::kernel;

extern "C" BOOL GetCommState(HANDLE h, LPDCB dcb) {
    auto p = P(h);
    if (!p || !dcb) return FALSE;
    std::lock_guard<std::mutex> l(p->m_);
    *dcb = p->dcb_;
    return TRUE;
}

extern "C" BOOL SetCommState(HANDLE h, LPDCB dcb) {
    auto p = P(h);
    if (!p || !dcb) return FALSE;
    return Apply(*p, *dcb) ? TRUE : FALSE;
}

extern "C" BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS t) {
    auto p = P(h);
    if (!p || !t) return FALSE;
    std::lock_guard<std::mutex> l(p->m_);
    *t = p->timeouts_;
    return TRUE;
}

extern "C" BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS t) {
    auto p = P(h);
    if (!p || !t) return FALSE;
    std::lock_guard<std::mutex> l(p->m_);
    p->timeouts_ = *t;
    return TRUE;
}

extern "C" BOOL SetCommMask(HANDLE h, DWORD mask) {
    auto p = P(h);
    if (!p) return FALSE;
    {
        std::lock_guard<std::mutex> l(p->m_);
        p->mask_ = mask;
    }
    // A waiting WaitCommEvent returns.
    ++p->maskGen_;
    p->Wake();
    return TRUE;
}

extern "C" BOOL GetCommMask(HANDLE h, LPDWORD mask) {
    auto p = P(h);
    if (!p || !mask) return FALSE;
    std::lock_guard<std::mutex> l(p->m_);
    *mask = p->mask_;
    return TRUE;
}

extern "C" BOOL WaitCommEvent(HANDLE h, LPDWORD mask, LPOVERLAPPED) {
    auto p = P(h);
    if (!p) return FALSE;
    DWORD want;
    {
        std::lock_guard<std::mutex> l(p->m_);
        want = p->mask_;
    }
    unsigned gen = p->maskGen_;
    if (mask) *mask = 0;
    for (;;) {
        if (want & EV_TXEMPTY) {
            tcdrain(p->fd_);
            if (mask) *mask = EV_TXEMPTY;
            return TRUE;
        }
        if (!(want & (EV_RXCHAR | EV_RXFLAG))) {
            // Nothing this port can report: wait for a new mask or the close.
            int w = p->WaitFor(0, UINT64_MAX);
            if (w > 0) {  // the line hung up
                SetLastError(ERROR_READ_FAULT);
                return FALSE;
            }
            if (p->closed_) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            return TRUE;
        }
        int w = p->WaitFor(POLLIN, UINT64_MAX);
        if (w > 0) {
            if (mask) *mask = EV_RXCHAR & want ? EV_RXCHAR : EV_RXFLAG;
            return TRUE;
        }
        if (p->closed_) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (p->abort_ || p->maskGen_ != gen) return TRUE;  // aborted, or the mask changed: the wait ends with 0
    }
}

bool ce::SetCommAbort(HANDLE h, bool raised) {
    auto p = P(h);
    if (!p) return false;
    p->abort_ = raised;
    if (raised) p->Wake();
    return true;
}

extern "C" BOOL PurgeComm(HANDLE h, DWORD flags) {
    auto p = P(h);
    if (!p) return FALSE;
    if (flags & PURGE_RXCLEAR) tcflush(p->fd_, TCIFLUSH);
    if (flags & PURGE_TXCLEAR) tcflush(p->fd_, TCOFLUSH);
    if (flags & (PURGE_RXABORT | PURGE_TXABORT)) p->Wake();
    return TRUE;
}

extern "C" BOOL ClearCommError(HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
    auto p = P(h);
    if (!p) return FALSE;
    if (errors) *errors = 0;
    if (stat) {
        memset(stat, 0, sizeof *stat);
        int in = 0, out = 0;
        if (ioctl(p->fd_, FIONREAD, &in) == 0 && in > 0) stat->cbInQue = static_cast<DWORD>(in);
        if (ioctl(p->fd_, TIOCOUTQ, &out) == 0 && out > 0) stat->cbOutQue = static_cast<DWORD>(out);
    }
    return TRUE;
}

extern "C" BOOL EscapeCommFunction(HANDLE h, DWORD func) {
    auto p = P(h);
    if (!p) return FALSE;
    int bits = 0, r = 0;
    switch (func) {
        case SETDTR: bits = TIOCM_DTR; r = ioctl(p->fd_, TIOCMBIS, &bits); break;
        case CLRDTR: bits = TIOCM_DTR; r = ioctl(p->fd_, TIOCMBIC, &bits); break;
        case SETRTS: bits = TIOCM_RTS; r = ioctl(p->fd_, TIOCMBIS, &bits); break;
        case CLRRTS: bits = TIOCM_RTS; r = ioctl(p->fd_, TIOCMBIC, &bits); break;
        case SETBREAK: r = ioctl(p->fd_, TIOCSBRK); break;
        case CLRBREAK: r = ioctl(p->fd_, TIOCCBRK); break;
        case SETXOFF: r = tcflow(p->fd_, TCIOFF); break;
        case SETXON: r = tcflow(p->fd_, TCION); break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // A pseudo-terminal or a USB adapter without modem lines has nothing to set.
    if (r != 0 && errno != ENOTTY && errno != EINVAL) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL SetupComm(HANDLE h, DWORD, DWORD) { return P(h) ? TRUE : FALSE; }

extern "C" BOOL GetCommModemStatus(HANDLE h, LPDWORD status) {
    auto p = P(h);
    if (!p || !status) return FALSE;
    int bits = 0;
    *status = 0;
    if (ioctl(p->fd_, TIOCMGET, &bits) == 0) {
        if (bits & TIOCM_CTS) *status |= MS_CTS_ON;
        if (bits & TIOCM_DSR) *status |= MS_DSR_ON;
        if (bits & TIOCM_RI) *status |= MS_RING_ON;
        if (bits & TIOCM_CD) *status |= MS_RLSD_ON;
    }
    return TRUE;
}
