// Sound: the system's sound-file player (PlaySound) and the wave-out device.
// Where it goes is the setting CE_AUDIO: "alsa" (the default; with no sound
// card it falls back to "null" with one warning), "null", or "log:FILE",
// which writes one line per play, per buffer and per volume change, so that
// tests can check what was heard, in order:
//   play "\SDMMC\tarvik\Sound\Start.wav" sync 8000Hz 8bit 1ch 1250ms
//   stop "\SDMMC\tarvik\Sound\Start.wav"
//   buffer 16000 bytes 8000Hz 8bit 1ch
//   volume 0x80008000
// Every sink times sounds alike: a play, synchronous or not, and a wave-out
// buffer each last their length on the platform clock (on ALSA also until
// the card took the samples), so that an end comes when the virtual clock of
// a test passes it. A synchronous play returns then, or once a newer play
// (or PlaySound(NULL)) from another thread ended it.
#pragma once

#include <cstdint>
#include <string>

#include "../base/ce_types.h"

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u
#define SND_NOWAIT 0x00002000u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u
#define SND_RESOURCE 0x00040004u

typedef UINT MMRESULT;
CE_DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEOUT* LPHWAVEOUT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER (static_cast<UINT>(-1))
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_FORMAT_PCM 1
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_THREAD 0x00020000u
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u

#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD
#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

typedef struct wavehdr_tag {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *LPWAVEHDR;

typedef struct tagWAVEOUTCAPSW {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    WCHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
} WAVEOUTCAPSW, *LPWAVEOUTCAPSW, WAVEOUTCAPS, *LPWAVEOUTCAPS;
#define WAVECAPS_VOLUME 0x0004u
#define WAVECAPS_LRVOLUME 0x0008u

typedef void (*LPWAVECALLBACK)(HWAVEOUT h, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);

extern "C" {
// SND_FILENAME (or no source flag): a device path of a RIFF wave file. A
// missing or unreadable file plays nothing and answers FALSE; a truncated one
// plays what it has. NULL stops the play running, synchronous (on another
// thread) or not. SND_NOSTOP answers FALSE while one runs.
CE_API BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);
CE_API BOOL sndPlaySoundW(LPCWSTR sound, UINT flags);

CE_API UINT waveOutGetNumDevs();
CE_API MMRESULT waveOutGetDevCapsW(UINT_PTR device, LPWAVEOUTCAPSW caps, UINT size);
CE_API MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                            DWORD_PTR instance, DWORD flags);
CE_API MMRESULT waveOutClose(HWAVEOUT h);
CE_API MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size);
CE_API MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size);
CE_API MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR hdr, UINT size);
CE_API MMRESULT waveOutReset(HWAVEOUT h);
CE_API MMRESULT waveOutPause(HWAVEOUT h);
CE_API MMRESULT waveOutRestart(HWAVEOUT h);
// The volume of a device (low word left, high word right): h is an open
// device's handle or a device number (null: device 0, the only one, where
// PlaySound plays too). It scales samples of every width.
CE_API MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume);
CE_API MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD volume);
}

#define PlaySound PlaySoundW
#define sndPlaySound sndPlaySoundW
#define waveOutGetDevCaps waveOutGetDevCapsW

namespace ce::audio {

// CALLBACK_WINDOW notices (MM_WOM_OPEN, MM_WOM_DONE with the device as
// wParam and the header as lParam, MM_WOM_CLOSE) are posted to the window
// with the window layer's PostMessage; a notifier set here takes their place
// (tests, or a window layer that wants to post them itself).
using WindowNotifier = void (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
CE_API void SetWindowNotifier(WindowNotifier fn);

// A RIFF wave file read into memory: the format and the sample bytes it
// really has (a data chunk longer than the file is cut to the file, and to
// whole frames). False for anything that is not a PCM wave file.
struct Wave {
    WORD channels = 0;
    DWORD rate = 0;
    WORD bits = 0;
    std::string data;
};
CE_API bool ParseWave(const void* bytes, size_t size, Wave& out);

// When the earliest sound now playing ends on the platform clock: a
// wave-out buffer, or a synchronous play that its caller waits out
// (UINT64_MAX: none plays, or its device is paused); at or before NowMs(),
// the player owes work now (a device to take a buffer up or to hand one
// back, a caller to return from its play). Call with ce::clock::WaitMutex()
// held: a test that moves the virtual clock to each end in turn waits on it
// for the sound to catch up. Asynchronous plays block nobody and are not
// counted.
CE_API uint64_t NextSoundEnd();
// The end of the synchronous play that thread waits out (UINT64_MAX: none);
// with ce::clock::WaitMutex() held.
CE_API uint64_t SyncPlayEnd(DWORD thread);

}  // namespace ce::audio
