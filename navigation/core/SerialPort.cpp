#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string SerialDevicePath(int port) {
    std::string var = "CE_COM" + std::to_string(port);
    if (const char* p = std::getenv(var.c_str()); p && *p) return p;
    int n = port == 0 ? 10 : port;
    std::string usb = "/dev/ttyUSB" + std::to_string(n - 1);
    if (access(usb.c_str(), F_OK) == 0) return usb;
    return "/dev/ttyS" + std::to_string(n - 1);
}

unsigned SerialSpeedFor(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

CSerialPort::CSerialPort() { m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

CSerialPort::~CSerialPort() {
    Close();
    if (m_stopFd >= 0) close(m_stopFd);
}

CSerialPort::OpenResult CSerialPort::Open(int port, int baud) {
    if (port < 0 || port > 9) return kOpenFailed;
    return OpenPath(SerialDevicePath(port), baud);
}

CSerialPort::OpenResult CSerialPort::OpenPath(const std::string& path, int baud) {
    if (m_fd >= 0) return kOpenFailed;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return kOpenFailed;
    // Not shared: a second opener is refused while we hold the line.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return kOpenFailed;
    }
    ioctl(fd, TIOCEXCL);
    tcflush(fd, TCIOFLUSH);
    unsigned speed = SerialSpeedFor(baud);
    termios tio{};
    if (speed == 0 || tcgetattr(fd, &tio) != 0) {
        close(fd);
        return kStateFailed;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return kStateFailed;
    }
    // Time-outs are handled by poll(); the descriptor stays non-blocking.
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &bits);  // a pseudo-terminal has no modem lines
    m_fd = fd;
    return kOpened;
}

void CSerialPort::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

CSerialPort::ReadResult CSerialPort::ReadByte(uint8_t& out, int timeoutMs) {
    if (m_fd < 0) return kError;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        int n = poll(fds, 2, timeoutMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kError;
        }
        if (fds[1].revents & POLLIN) {
            ClearStop();
            return kStopped;
        }
        if (n == 0) return kTimeout;
        if (fds[0].revents & POLLIN) {
            ssize_t r = read(m_fd, &out, 1);
            if (r == 1) return kByte;
            if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            return kError;
        }
        // Hang-up with nothing left to read (the far side of a pty closed):
        // the line is silent, as a receiver that was unplugged.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            if (fds[0].revents & POLLNVAL) return kError;
            pollfd s{m_stopFd, POLLIN, 0};
            if (poll(&s, 1, timeoutMs) > 0) {
                ClearStop();
                return kStopped;
            }
            return kTimeout;
        }
    }
}

bool CSerialPort::Write(const void* data, size_t len) {
    if (m_fd < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (len > 0) {
        pollfd f{m_fd, POLLOUT, 0};
        if (poll(&f, 1, 500) <= 0) return false;
        ssize_t w = write(m_fd, p, len);
        if (w < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        p += w;
        len -= static_cast<size_t>(w);
    }
    return true;
}

void CSerialPort::RequestStop() {
    uint64_t one = 1;
    if (m_stopFd >= 0) (void)!write(m_stopFd, &one, sizeof one);
}

void CSerialPort::ClearStop() {
    uint64_t v;
    if (m_stopFd >= 0) (void)!read(m_stopFd, &v, sizeof v);
}
