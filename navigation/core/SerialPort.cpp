/*
 * Opens a serial port, reads it byte by byte and lets another thread break off a waiting read. The
 * lock guards the handle and ties the stop flag to the port's abort state, but it is not held
 * during a blocking call. A stop request stays pending until a read takes it or ClearStop drops
 * it. After a timeout, reads go back to waiting for a receive event unless plain reads are on.
 */
#include "SerialPort.h"

#include <string>

#include "base/ce_clock.h"
#include "kernel/ce_kernel.h"

static constexpr DWORD kAborted = 995;  // ERROR_OPERATION_ABORTED

bool IsStandardBaudRate(int baud) {
    switch (baud) {
    case 1200: case 2400: case 4800: case 9600: case 19200: case 38400: case 57600: case 115200:
        return true;
    default:
        return false;
    }
}

std::u16string SerialPortName(int port) {
    // Port 0 stands for COM10, which keeps port numbers within the one digit that Open accepts.
    int n = port == 0 ? 10 : port;
    std::string s = "COM" + std::to_string(n) + ":";
    return std::u16string(s.begin(), s.end());
}

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::IsOpen() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_handle != INVALID_HANDLE_VALUE;
}

CSerialPort::OpenResult CSerialPort::Open(int port, int baud) {
    if (port < 0 || port > 9 || IsOpen()) return kOpenFailed;
    std::u16string name = SerialPortName(port);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kOpenFailed;
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = 0;
    // The multiplier counts per requested byte, so the one-byte reads here wait at most 3000 * 1 +
    // 0 ms.
    t.ReadTotalTimeoutMultiplier = 3000;
    t.ReadTotalTimeoutConstant = 0;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = 500;
    if (!SetCommTimeouts(h, &t)) {
        CloseHandle(h);
        return kTimeoutsFailed;
    }
    DCB d{};
    d.DCBlength = sizeof d;
    // A rate outside the list fails before the driver is asked for its state. Reading the state
    // first keeps the driver's values in the fields not set below.
    bool ok = IsStandardBaudRate(baud) && GetCommState(h, &d);
    if (ok) {
        d.BaudRate = DWORD(baud);
        d.ByteSize = 8;
        d.Parity = NOPARITY;
        d.StopBits = ONESTOPBIT;
        d.fBinary = 1;
        d.fParity = 0;
        d.fAbortOnError = 1;
        d.fOutxCtsFlow = 0;
        d.fOutxDsrFlow = 0;
        d.fDtrControl = DTR_CONTROL_DISABLE;
        d.fRtsControl = RTS_CONTROL_DISABLE;
        d.fDsrSensitivity = 0;
        d.fOutX = 0;
        d.fInX = 0;
        d.fNull = 0;
        ok = SetCommState(h, &d);
    }
    if (!ok) {
        CloseHandle(h);
        return kStateFailed;
    }
    // Both lines are raised by hand, since the DISABLE control modes above leave them low when the
    // state is set.
    EscapeCommFunction(h, SETDTR);
    EscapeCommFunction(h, SETRTS);
    SetCommMask(h, EV_RXCHAR);
    std::lock_guard<std::mutex> g(m_lock);
    // The handle is published only once the port is fully set up, so other threads never see a
    // half-configured one.
    m_handle = h;
    m_needEvent = true;
    if (m_stop.load()) ce::SetCommAbort(h, true);  // asked to stop while opening
    return kOpened;
}

void CSerialPort::Close() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
}

CSerialPort::ReadResult CSerialPort::ReadByte(uint8_t& out) {
    HANDLE h;
    {
        // Only the handle is copied under the lock; holding it through the wait would block
        // RequestStop, which has to end that wait.
        std::lock_guard<std::mutex> g(m_lock);
        h = m_handle;
    }
    if (h == INVALID_HANDLE_VALUE) return kClosed;
    // A stop that comes after this look and before the wait starts is not
    // lost: the port's abort, raised with it, ends the wait at once.
    while (m_needEvent && !m_plain) {
        if (TakeStop()) return kStopped;
        DWORD mask = 0;
        if (!WaitCommEvent(h, &mask, nullptr)) return kWaitFailed;
        // Once a byte has arrived, later calls skip the event and drain the buffer by plain reads.
        // A wake-up without EV_RXCHAR goes round again and meets the stop check.
        if (mask & EV_RXCHAR) m_needEvent = false;
    }
    if (TakeStop()) return kStopped;
    DWORD errors = 0;
    // With fAbortOnError set, a line error such as an overrun makes further reads fail until it is
    // cleared here.
    ClearCommError(h, &errors, nullptr);
    DWORD got = 0;
    BOOL ok = FALSE;
    // An abort that nobody asked for (the wake-up of an earlier mask change
    // or purge) is not a read failure: read again.
    for (int tries = 0; tries < 4; ++tries) {
        ok = ReadFile(h, &out, 1, &got, nullptr);
        if (ok || GetLastError() != kAborted || m_stop.load()) break;
    }
    if (TakeStop()) return kStopped;
    if (!ok) return kError;
    if (got == 1) return kByte;
    // No byte came within the timeout, so the next call waits for a new event first.
    m_needEvent = true;
    return kTimeout;
}

bool CSerialPort::Write(const void* data, size_t len) {
    HANDLE h;
    {
        std::lock_guard<std::mutex> g(m_lock);
        h = m_handle;
    }
    DWORD written = 0;
    // A write cut short by its 500 ms timeout counts as a failure, even though part of the data
    // may have gone out.
    return h != INVALID_HANDLE_VALUE && WriteFile(h, data, DWORD(len), &written, nullptr) && written == len;
}

bool CSerialPort::SetPlainReads(DWORD ms) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_handle == INVALID_HANDLE_VALUE) return false;
    COMMTIMEOUTS t{};
    // From here on ReadByte skips the event wait, so ms alone limits how long a one-byte read may
    // take.
    t.ReadTotalTimeoutMultiplier = ms;
    t.WriteTotalTimeoutConstant = 500;
    m_plain = true;
    return SetCommTimeouts(m_handle, &t) != 0;
}

void CSerialPort::RequestStop() {
    std::lock_guard<std::mutex> g(m_lock);
    m_stop.store(true);
    if (m_handle != INVALID_HANDLE_VALUE) ce::SetCommAbort(m_handle, true);
}

void CSerialPort::ClearStop() {
    std::lock_guard<std::mutex> g(m_lock);
    m_stop.store(false);
    if (m_handle != INVALID_HANDLE_VALUE) ce::SetCommAbort(m_handle, false);
}

// Consumes the request: one RequestStop ends one read. The abort is lowered together with the
// flag, or the next read would be broken off with no stop pending.
bool CSerialPort::TakeStop() {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_stop.load()) return false;
    m_stop.store(false);
    if (m_handle != INVALID_HANDLE_VALUE) ce::SetCommAbort(m_handle, false);
    return true;
}
