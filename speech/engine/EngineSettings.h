// Registry settings of the engine and its message table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/ce_types.h"

namespace talk {

// Registry values under "Software\Kestrova\IME\Parlo32".
bool RegReadEngineString(const char* name, char* buf, size_t size);   // HKEY_CURRENT_USER
bool RegReadMachineString(const char* name, char* buf, size_t size);  // HKEY_LOCAL_MACHINE
int RegReadEngineInt(const char* name, int def);

// Tests (and hosts without a registry) answer registry reads here: root 0 is
// HKEY_CURRENT_USER, 1 HKEY_LOCAL_MACHINE; return false for a missing value.
using RegistryHook = std::function<bool(int root, const std::string& name, std::string& value)>;
void SetRegistryHook(RegistryHook hook);

// Big5 text of a message id; "" for an unknown id; never null.
const char* GetEngineMessage(int id);
// Shows a Big5 message titled with message 101; never blocks. A hook sees it.
void ShowEngineMessage(const char* big5);
void SetMessageHook(std::function<void(const std::string& big5)> hook);

class CWideString {
public:
    explicit CWideString(const char* big5);
    ~CWideString() { ReleaseConvertedString(m_p); }
    const WCHAR* GetString() const { return m_p ? m_p : u""; }
    static void ReleaseConvertedString(WCHAR*& p) { delete[] p; p = nullptr; }
private:
    WCHAR* m_p = nullptr;
};

class CNarrowString {
public:
    explicit CNarrowString(const WCHAR* wide);
    ~CNarrowString() { ReleaseConvertedString(m_p); }
    const char* GetString() const { return m_p ? m_p : ""; }
    static void ReleaseConvertedString(char*& p) { delete[] p; p = nullptr; }
private:
    char* m_p = nullptr;
};

}  // namespace talk
