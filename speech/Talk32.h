// Talk32.dll: Mandarin speech from Big5 text. One engine per process; every
// function returns 0 or a negative code where it has a result.
#pragma once

#include "base/ce_types.h"

#define TALK32_API extern "C" __attribute__((visibility("default")))

TALK32_API void TALKA_setPath(const char* folder);
TALK32_API void TALKA_setPathW(const WCHAR* folder);
TALK32_API void TALKA_getPath(char* out);  // at least 260 bytes
TALK32_API int TALKA_install();
TALK32_API void TALKA_release();
TALK32_API void TALKA_setParam(int rest, int freq, int echo);
TALK32_API void TALKA_setPercentOfWavLen(int percent);
TALK32_API void TALKA_setVolume(int volume);
TALK32_API void TALKA_setOutputWavName(const char* name);
TALK32_API int TALKA_textOut(const char* text);
TALK32_API int TALKA_text2Wav(const char* text, const char* wavName);
TALK32_API int TALKA_file2Wav(const char* textFile, const char* wavName);
TALK32_API void TALKA_pause();
TALK32_API void TALKA_replay();
TALK32_API int TALKA_isStop();
TALK32_API LRESULT mainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
TALK32_API LRESULT wavWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
