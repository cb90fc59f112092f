// The GPS receiver's serial line through the platform's COM ports: opened at
// a standard baud rate, 8N1, binary, no flow control, DTR and RTS raised,
// read one byte at a time after a character-received event with a 3-second
// silence limit. A stop request wakes a reader that waits on a silent port.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/ce_types.h"

// A rate the line can run at (the standard rates only).
bool IsStandardBaudRate(int baud);
// "COM%d:" of a receiver port 0..9; port 0 is the tenth port, "COM10:".
std::u16string SerialPortName(int port);

class CSerialPort {
public:
    enum ReadResult { kByte, kTimeout, kStopped, kError, kWaitFailed, kClosed };
    enum OpenResult { kOpened, kOpenFailed, kStateFailed, kTimeoutsFailed };

    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    OpenResult Open(int port, int baud);
    bool IsOpen() const;
    void Close();
    // One byte. Waits for a character-received event first when the last
    // read found the line silent; a read that gets nothing within the
    // time-out answers kTimeout.
    ReadResult ReadByte(uint8_t& out);
    bool Write(const void* data, size_t len);
    // Reads without waiting for a port event first, each read waiting at
    // most ms (the port probe, which must end on a silent line).
    bool SetPlainReads(DWORD ms);
    // Thread-safe: ends a wait or read in progress, or makes the next one
    // return kStopped (once), however it falls against the reader's steps.
    void RequestStop();
    void ClearStop();

private:
    // Takes a pending stop and lowers the port's abort with it.
    bool TakeStop();

    // The handle's lifetime and the stop request: the port's abort is raised
    // exactly while a stop is pending on an open port.
    mutable std::mutex m_lock;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::atomic<bool> m_stop{false};
    bool m_needEvent = true;
    bool m_plain = false;
};
