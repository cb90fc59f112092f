// The GPS receiver's serial line: a COM port of the device opened at a
// standard baud rate, 8N1, raw, no flow control, DTR and RTS raised, read one
// byte at a time with a 3-second silence limit. A stop request wakes a reader
// that waits on a silent port at once.
#pragma once

#include <cstdint>
#include <string>

#include "base/ce_types.h"

// Where COMn lives on this host: the variable CE_COMn (a device path, e.g. a
// pseudo-terminal), else /dev/ttyUSB{n-1} when present, else /dev/ttyS{n-1}.
// Port 0 is COM10's number on the device's "COM%d:" naming, so it looks up
// CE_COM0 first and then the COM10 defaults.
std::string SerialDevicePath(int port);

// Termios speed for a standard rate; 0 for a rate the line cannot run at.
unsigned SerialSpeedFor(int baud);

class CSerialPort {
public:
    enum ReadResult { kByte, kTimeout, kStopped, kError };
    enum OpenResult { kOpened, kOpenFailed, kStateFailed, kTimeoutsFailed };

    CSerialPort();
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    OpenResult Open(int port, int baud);
    OpenResult OpenPath(const std::string& path, int baud);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();
    // One byte, waiting at most timeoutMs of silence; kStopped when
    // RequestStop was called (the request is consumed).
    ReadResult ReadByte(uint8_t& out, int timeoutMs);
    bool Write(const void* data, size_t len);
    // Thread-safe: wakes a ReadByte in progress, or makes the next one return.
    void RequestStop();
    void ClearStop();

private:
    int m_fd = -1;
    int m_stopFd = -1;
};
