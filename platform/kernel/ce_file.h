// Files over device paths (see ce_path.h for the mapping).
#pragma once

#include "base/ce_types.h"
#include "ce_handle.h"
#include "ce_path.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
// Set with the attributes of what it points to on a symbolic link (FindFirstFile).
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW, WIN32_FIND_DATA, *LPWIN32_FIND_DATA;

extern "C" {
// Also opens "COMn:" serial ports (ce_serial.h).
CE_API HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templ);
CE_API BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, LPDWORD read, LPOVERLAPPED ov);
CE_API BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov);
CE_API DWORD SetFilePointer(HANDLE h, LONG distance, LPLONG distanceHigh, DWORD method);
CE_API DWORD GetFileSize(HANDLE h, LPDWORD high);
CE_API BOOL SetEndOfFile(HANDLE h);
CE_API BOOL FlushFileBuffers(HANDLE h);
CE_API BOOL GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written);
CE_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
CE_API BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data);
CE_API BOOL FindClose(HANDLE h);
CE_API DWORD GetFileAttributesW(LPCWSTR name);
CE_API BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);
CE_API BOOL DeleteFileW(LPCWSTR name);
CE_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
CE_API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
CE_API BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa);
CE_API BOOL RemoveDirectoryW(LPCWSTR name);
// The device path of the module's file; NULL = the running program.
CE_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size);
}

#define CreateFile CreateFileW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
#define GetFileAttributes GetFileAttributesW
#define SetFileAttributes SetFileAttributesW
#define DeleteFile DeleteFileW
#define CopyFile CopyFileW
#define MoveFile MoveFileW
#define CreateDirectory CreateDirectoryW
#define RemoveDirectory RemoveDirectoryW
#define GetModuleFileName GetModuleFileNameW

namespace ce::kernel {

// What ReadFile/WriteFile reach: a file or a serial port.
class Stream : public Object {
public:
    virtual bool Read(void* buf, DWORD n, DWORD* got) = 0;
    virtual bool Write(const void* buf, DWORD n, DWORD* put) = 0;
    virtual bool Flush() { return true; }
};

// errno to the device's error code.
CE_API DWORD ErrorFromErrno(int e);

}  // namespace ce::kernel
