// Reader of the map's ASCII key=value files ("MapLayout.ini", "Resource.ini",
// "SysSetting.ini") in the program folder: blanks removed, comment and
// section lines skipped, the first other line without "=" ends the reading.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mfc/afxstr.h"

class CMapIni {
public:
    CMapIni() = default;
    virtual ~CMapIni() = default;

    // Reads GetAppFolder() + "\" + file name. False when the file cannot be
    // opened (IsOpened() false) or when a line without "=" ended the reading
    // (the pairs above it are kept).
    bool Load(const CString& fileName);
    void Parse(const std::string& text);
    bool IsOpened() const { return m_Opened; }
    void Clear() { m_Pairs.clear(); }

    const char* GetString(const char* key) const;
    int GetInt(const char* key) const;
    bool GetIntList(const char* key, std::vector<int>& out) const;

private:
    std::vector<std::pair<std::string, std::string>> m_Pairs;
    bool m_Opened = false;
    bool m_Complete = false;
};
