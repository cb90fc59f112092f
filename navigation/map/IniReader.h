// key=value files of the program folder ("MapLayout.ini", "Resource.ini",
// "SysSetting.ini"): blanks removed, values as text, integer or list.
#pragma once

#include <string>
#include <vector>

#include "MapCommon.h"

class CIniReader {
public:
    CIniReader() = default;
    virtual ~CIniReader() = default;

    // False when the file cannot be opened or a line without "=" ended the
    // reading (the pairs above it stay); IsOpened() tells the two apart.
    bool Load(const WCHAR* fileName);
    bool IsOpened() const { return m_opened; }
    // The reading step for a text in memory; false when it stopped at a line
    // without "=".
    bool Parse(const uint8_t* data, size_t size);
    void Clear();
    // Value of the first key equal to key; null when missing.
    const char* GetString(const char* key) const;
    int GetInt(const char* key) const;
    bool GetIntList(const char* key, std::vector<int>& list) const;
    size_t GetCount() const { return m_keys.size(); }
    const CString& GetPath() const { return m_path; }

    // Rewrites the value of key in the file (all other bytes kept).
    static bool WriteValue(const WCHAR* fileName, const char* key, const char* value);
    // The rewrite on a text in memory, for tests and the fuzzer.
    static std::string RewriteText(const std::string& text, const char* key, const char* value);

private:
    CString m_path;
    bool m_opened = false;
    std::vector<std::string> m_keys;
    std::vector<std::string> m_values;
};
