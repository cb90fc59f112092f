// Serial ports: CreateFile(u"COM1:") .. (u"COM10:") over termios in raw mode.
// COMn is the host device named by the environment (CE_COMn), else by the
// platform settings file (<root>/.ce/platform.ini, "COMn=/dev/..."), else
// /dev/ttyUSB{n-1} when present, else /dev/ttyS{n-1}.
#pragma once

#include <string>

#include "base/ce_types.h"

#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u
#define EV_TXEMPTY 0x0004u
#define EV_CTS 0x0008u
#define EV_DSR 0x0010u
#define EV_RLSD 0x0020u
#define EV_BREAK 0x0040u
#define EV_ERR 0x0080u
#define EV_RING 0x0100u

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

#define CE_BREAK 0x0010u
#define CE_FRAME 0x0008u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u

#define MS_CTS_ON 0x0010u
#define MS_DSR_ON 0x0020u
#define MS_RING_ON 0x0040u
#define MS_RLSD_ON 0x0080u

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

extern "C" {
CE_API BOOL GetCommState(HANDLE port, LPDCB dcb);
CE_API BOOL SetCommState(HANDLE port, LPDCB dcb);
CE_API BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS t);
CE_API BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS t);
CE_API BOOL SetCommMask(HANDLE port, DWORD mask);
CE_API BOOL GetCommMask(HANDLE port, LPDWORD mask);
// Blocks until an event of the mask happens; SetCommMask or closing the port
// from another thread ends the wait (mask answered 0).
CE_API BOOL WaitCommEvent(HANDLE port, LPDWORD mask, struct _OVERLAPPED* ov);
CE_API BOOL PurgeComm(HANDLE port, DWORD flags);
CE_API BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT stat);
CE_API BOOL EscapeCommFunction(HANDLE port, DWORD func);
CE_API BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
CE_API BOOL GetCommModemStatus(HANDLE port, LPDWORD status);
}

namespace ce {
// The host device that COMn stands for (n from 1).
CE_API std::string SerialDevicePath(int n);
// A setting of the platform: the environment's CE_<KEY> first, then the
// line "KEY=value" of <root>/.ce/platform.ini (keys without case). Empty
// when neither has it.
CE_API std::string PlatformSetting(const std::string& key);
// Holds off the waits of a port while raised: WaitCommEvent answers at once
// (TRUE, mask 0), a ReadFile that would wait ends with what it has
// (ERROR_OPERATION_ABORTED when nothing) and a WriteFile that would wait
// fails, whether the wait began before the call or after it. A new mask or an abort ends only a wait already in progress, so a
// reader that looks at its own stop flag and then waits can miss them; it
// cannot miss this. Lowering it lets the port wait again.
CE_API bool SetCommAbort(HANDLE port, bool raised);
}  // namespace ce
