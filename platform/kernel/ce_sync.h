// Threads, events, mutexes, waits and critical sections. Every blocking wait
// goes through the platform clock (ce_clock.h), so that time-outs follow
// virtual time in tests.
#pragma once

#include <string>

#include "base/ce_types.h"
#include "ce_handle.h"

#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

#define WAIT_OBJECT_0 0
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID param);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// A critical section is recursive, as on the device: the owning thread may
// enter it again and must leave it as often.
typedef struct _CRITICAL_SECTION {
    void* impl;
    DWORD OwnerThread;
    DWORD LockCount;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {
CE_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, DWORD stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                           DWORD flags, LPDWORD threadId);
CE_API DWORD ResumeThread(HANDLE thread);
[[noreturn]] CE_API void ExitThread(DWORD code);
CE_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD code);
CE_API BOOL SetThreadPriority(HANDLE thread, int priority);
CE_API int GetThreadPriority(HANDLE thread);
// Killing a thread from outside leaves its locks and objects in any state;
// it is refused (FALSE, ERROR_NOT_SUPPORTED) and logged.
CE_API BOOL TerminateThread(HANDLE thread, DWORD code);
CE_API HANDLE GetCurrentThread();
CE_API HANDLE GetCurrentProcess();

CE_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
CE_API BOOL SetEvent(HANDLE event);
CE_API BOOL ResetEvent(HANDLE event);
CE_API BOOL PulseEvent(HANDLE event);

// A named mutex is seen by every process of the same device root: while one
// process holds the name, CreateMutex elsewhere answers a handle with
// GetLastError() == ERROR_ALREADY_EXISTS. The name is released when the
// holding process ends, however it ends.
CE_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
CE_API BOOL ReleaseMutex(HANDLE mutex);

// Waits: events, mutexes, threads and processes. Of several signalled
// objects the lowest index wins.
CE_API DWORD WaitForSingleObject(HANDLE h, DWORD ms);
CE_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);

CE_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
CE_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
CE_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
CE_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
CE_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
}

#define CreateEvent CreateEventW
#define CreateMutex CreateMutexW

namespace ce::kernel {

// Where named mutexes keep their lock files (the user's runtime folder).
CE_API std::string RuntimeFolder();

}  // namespace ce::kernel
