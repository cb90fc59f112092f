/*
 * Turns key=value text into an ordered list of string pairs and answers lookups by scanning that
 * list. Load fills it through Parse; the integer getters convert GetString's text on each call, so
 * no converted value is kept.
 */
#include "MapIni.h"

#include <cstdlib>
#include <cstring>

#include "MapCommon.h"

bool CMapIni::Load(const CString& fileName) {
    m_Pairs.clear();
    m_Opened = false;
    m_Complete = false;
    std::vector<uint8_t> bytes;
    if (!navmap::ReadWholeFile(GetAppFolder() + u"\\" + fileName, bytes)) return false;
    m_Opened = true;
    Parse(std::string(bytes.begin(), bytes.end()));
    return m_Complete;
}

void CMapIni::Parse(const std::string& text) {
    m_Complete = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line;
        for (size_t i = pos; i < end; ++i)
            if (text[i] != ' ') line.push_back(text[i]);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '*' || line[0] == ';' || line[0] == '[') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            m_Complete = false;
            return;
        }
        std::string value = line.substr(eq + 1);
        // Cutting at the first NUL byte keeps the stored string and its c_str() view the same.
        size_t nul = value.find('\0');
        if (nul != std::string::npos) value.resize(nul);
        m_Pairs.emplace_back(line.substr(0, eq), value);
    }
}

// With a repeated key the first pair wins. The pointer refers into m_Pairs, so use it before the
// list changes.
const char* CMapIni::GetString(const char* key) const {
    for (const auto& kv : m_Pairs)
        if (kv.first == key) return kv.second.c_str();
    return nullptr;
}

int CMapIni::GetInt(const char* key) const {
    const char* v = GetString(key);
    return v ? std::atoi(v) : 0;
}

bool CMapIni::GetIntList(const char* key, std::vector<int>& out) const {
    const char* v = GetString(key);
    if (!v) return false;
    out.clear();
    std::string s(v);
    size_t pos = 0;
    // "1,,3" gives 1, 0, 3, as atoi of an empty piece is 0; a trailing comma adds nothing. An
    // empty value yields an empty list and still true.
    while (pos <= s.size() && !s.empty()) {
        size_t c = s.find(',', pos);
        if (c == std::string::npos) {
            if (pos < s.size()) out.push_back(std::atoi(s.c_str() + pos));
            break;
        }
        out.push_back(std::atoi(s.substr(pos, c - pos).c_str()));
        pos = c + 1;
    }
    return true;
}
