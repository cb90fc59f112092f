// Modules (the program and each shared library) and their named resources.
//
// Every module registers its resources (bitmaps, icons, dialog templates,
// its version block) under its own instance handle when it loads, from a
// static initialiser. FindResource and the bitmap loaders look names up by handle
// without regard to case, as the device does.
#pragma once

#include <cstddef>

#include "ce_types.h"

#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)  // the bytes of an icon file, every size (window/ce_icon.h)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_VERSION MAKEINTRESOURCE(16)

extern "C" {
CE_API DWORD GetCurrentThreadId();
CE_API DWORD GetCurrentProcessId();
// NULL: the program. Otherwise a module by its device file name ("Talk32.dll").
CE_API HMODULE GetModuleHandleW(LPCWSTR name);
CE_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
CE_API HGLOBAL LoadResource(HMODULE module, HRSRC res);
CE_API LPVOID LockResource(HGLOBAL res);
CE_API DWORD SizeofResource(HMODULE module, HRSRC res);
}
#define GetModuleHandle GetModuleHandleW
#define FindResource FindResourceW

namespace ce {

// The instance handle of the module that contains `address` (pass the
// address of any function or object of the module). Stable for the life of
// the process; the program's own handle is GetModuleHandle(NULL).
CE_API HINSTANCE ModuleOf(const void* address);
// The host path of that module's file.
CE_API const char* ModulePath(HINSTANCE module);

// Registers one resource; data must stay valid while the module is loaded
// (embedded data does). Names may be strings (compared without case) or
// MAKEINTRESOURCE numbers. A second registration of the same name replaces
// the first.
CE_API void RegisterResource(HINSTANCE module, LPCWSTR type, LPCWSTR name, const void* data, size_t size);
// Every resource name of one type in a module, in registration order.
CE_API size_t ResourceCount(HINSTANCE module, LPCWSTR type);

}  // namespace ce

// In a module's source: CE_THIS_MODULE is that module's instance handle.
#define CE_THIS_MODULE (::ce::ModuleOf(reinterpret_cast<const void*>(&::ce_this_module_anchor)))
namespace {
[[maybe_unused]] const char ce_this_module_anchor = 0;
}
