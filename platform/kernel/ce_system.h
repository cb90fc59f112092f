// Processes and shell start, run-time libraries, version resources, private
// heaps, the registry, memory status and the reboot control.
#pragma once

#include <cstdarg>
#include <string>

#include "base/ce_types.h"

// The generic function type GCC lets a program cast to any other without a warning.
typedef void (*FARPROC)();
typedef size_t SIZE_T;
typedef UINT* PUINT;

// ---- processes -------------------------------------------------------------

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW, STARTUPINFO, *LPSTARTUPINFO;

#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_FLAG_DDEWAIT 0x00000100u
#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31
#define ERROR_NO_ASSOCIATION 1155L

typedef struct _SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW, SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;

// ---- heaps -----------------------------------------------------------------

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

// ---- registry --------------------------------------------------------------

typedef LONG LSTATUS;
typedef DWORD REGSAM;
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// ---- version resources -----------------------------------------------------

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// ---- the reboot control ----------------------------------------------------

#define CTL_CODE(type, function, method, access) (((type) << 16) | ((access) << 14) | ((function) << 2) | (method))
#define FILE_DEVICE_HAL 0x00000101u
#define METHOD_BUFFERED 0
#define FILE_ANY_ACCESS 0
#define IOCTL_HAL_REBOOT CTL_CODE(FILE_DEVICE_HAL, 15, METHOD_BUFFERED, FILE_ANY_ACCESS)

extern "C" {
// The program is a device path (mapped below the root); the command line is
// split into arguments (double quotes group) and never passed to a shell.
CE_API BOOL CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta,
                           BOOL inherit, DWORD flags, LPVOID env, LPCWSTR dir, LPSTARTUPINFOW si,
                           LPPROCESS_INFORMATION pi);
CE_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD code);
CE_API BOOL TerminateProcess(HANDLE process, UINT code);
// The id of the process a handle names (0 for a handle that names none).
CE_API DWORD GetProcessId(HANDLE process);
// "open" (or no verb) of a program file starts it as CreateProcess does
// (its parameters split into arguments, no shell). A document goes to the
// program of setting "Open<EXT>" (then "Open", then xdg-open) and, with the
// verb "edit", of setting "Editor" first, as its one argument; an http or
// https address to setting "Browser" (then xdg-open). Other addresses have
// no association.
CE_API BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);

// A name without a folder is looked for in the program's folder first.
// "coredll.dll" stands for the platform itself.
CE_API HMODULE LoadLibraryW(LPCWSTR name);
CE_API BOOL FreeLibrary(HMODULE module);
CE_API FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
CE_API FARPROC GetProcAddressA(HMODULE module, LPCSTR name);

CE_API DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
CE_API BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD len, LPVOID data);
CE_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT len);

CE_API HANDLE HeapCreate(DWORD options, SIZE_T initial, SIZE_T maximum);
CE_API BOOL HeapDestroy(HANDLE heap);
CE_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
CE_API LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
CE_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
CE_API SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);
CE_API HANDLE GetProcessHeap();
CE_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
CE_API HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
CE_API HLOCAL LocalFree(HLOCAL mem);
CE_API SIZE_T LocalSize(HLOCAL mem);

CE_API void GlobalMemoryStatus(LPMEMORYSTATUS status);

CE_API LONG RegOpenKeyExW(HKEY key, LPCWSTR sub, DWORD options, REGSAM sam, HKEY* result);
CE_API LONG RegCreateKeyExW(HKEY key, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                            LPSECURITY_ATTRIBUTES sa, HKEY* result, LPDWORD disposition);
CE_API LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
CE_API LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
CE_API LONG RegDeleteValueW(HKEY key, LPCWSTR name);
CE_API LONG RegCloseKey(HKEY key);

// The system's message text of an error code (FORMAT_MESSAGE_FROM_SYSTEM),
// ending in "\r\n" as the device's texts do; with ALLOCATE_BUFFER, buf is
// an LPWSTR* that gets a LocalAlloc block. 0 for a code without a text.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu
#define ERROR_MR_MID_NOT_FOUND 317L
CE_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD lang, LPWSTR buf, DWORD size,
                            va_list* args);

// IOCTL_HAL_REBOOT runs the configured reboot command (setting "Reboot" in
// platform.ini or CE_REBOOT); with none configured it logs the request and
// fails. Other codes are not supported.
CE_API BOOL KernelIoControl(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned);
}

inline FARPROC GetProcAddress(HMODULE m, LPCWSTR name) { return GetProcAddressW(m, name); }
inline FARPROC GetProcAddress(HMODULE m, LPCSTR name) { return GetProcAddressA(m, name); }

#define CreateProcess CreateProcessW
#define ShellExecuteEx ShellExecuteExW
#define FormatMessage FormatMessageW
#define LoadLibrary LoadLibraryW
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
#define RegOpenKeyEx RegOpenKeyExW
#define RegCreateKeyEx RegCreateKeyExW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegDeleteValue RegDeleteValueW

namespace ce {
// The version block format inside a program file's ".ce_version" section
// (written by ce_version() in cmake/ce_version.cmake): UTF-8 lines
// "Key=Value", starting with the line "CEVERSION 1". Exposed for the fuzzer.
CE_API bool ParseVersionText(const void* data, size_t size, std::string* blockOut);
// The bytes of one named section of an ELF file, checked against its size.
CE_API bool ReadElfSection(const std::string& hostPath, const char* section, std::string& out);
CE_API bool ElfSectionFromImage(const void* image, size_t size, const char* section, std::string& out);
}  // namespace ce
