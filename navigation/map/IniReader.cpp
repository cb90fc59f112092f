/*
 * Reads key=value text into two parallel lists and answers lookups from them by linear search, so
 * the first of several equal keys counts. The typed getters all go through GetString. WriteValue
 * works on the file alone: the loaded pairs keep their old values until the next Load.
 */
#include "IniReader.h"

#include <cstdlib>

#include "MapCommon.h"

bool CIniReader::Load(const WCHAR* fileName) {
    m_path = GetAppFolder() + u"\\" + fileName;
    // The old pairs go before the file is read, so a failed Load leaves an empty reader.
    Clear();
    m_opened = false;
    std::vector<uint8_t> data;
    if (!navmap::ReadWholeFile(m_path, data)) return false;
    m_opened = true;
    return Parse(data.data(), data.size());
}

bool CIniReader::Parse(const uint8_t* data, size_t size) {
    Clear();
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n') ++end;
        std::string line;
        // Blanks are dropped everywhere, inside values too: "Size = 1 2" is stored as "Size" and
        // "12". Comment marks are tested afterwards, so an indented one still counts.
        for (size_t i = pos; i < end; ++i)
            if (data[i] != ' ') line.push_back(char(data[i]));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end < size ? end + 1 : end;
        if (line.empty() || line[0] == '*' || line[0] == ';' || line[0] == '[') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string value = line.substr(eq + 1);
        // RewriteText pads a shortened value with zero bytes, and the cut here removes that
        // padding again.
        size_t nul = value.find('\0');
        if (nul != std::string::npos) value.resize(nul);
        m_keys.push_back(line.substr(0, eq));
        m_values.push_back(value);
    }
    return true;
}

void CIniReader::Clear() {
    m_keys.clear();
    m_values.clear();
}

// The pointer belongs to the stored pair and is valid until the next Load, Parse or Clear.
const char* CIniReader::GetString(const char* key) const {
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) return m_values[i].c_str();
    return nullptr;
}

// A missing key and a value of 0 both give 0; GetString tells them apart.
int CIniReader::GetInt(const char* key) const {
    const char* v = GetString(key);
    return v ? navmap::ParseDecimal(v) : 0;
}

// An empty piece before a comma counts as 0, while an empty last piece is dropped: "1,,3," gives
// 1, 0, 3. If the key is missing, the list is left untouched.
bool CIniReader::GetIntList(const char* key, std::vector<int>& list) const {
    const char* v = GetString(key);
    if (!v) return false;
    list.clear();
    std::string s = v;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        std::string piece = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) {
            if (!piece.empty()) list.push_back(navmap::ParseDecimal(piece.c_str()));
            break;
        }
        list.push_back(navmap::ParseDecimal(piece.c_str()));
        start = comma + 1;
    }
    return true;
}

// Every line is copied (a line the reader cannot use stays as it was); on a
// line of the key, everything after the "=" and the blanks behind it is the
// old value, so a value written without the blank loses no digit.
std::string CIniReader::RewriteText(const std::string& text, const char* key, const char* value) {
    std::string out;
    size_t pos = 0;
    const size_t size = text.size();
    while (pos < size) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = size;
        std::string line = text.substr(pos, end - pos);
        pos = end < size ? end + 1 : end;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '*' && line[0] != ';' && line[0] != '[') {
            size_t eq = line.find('=');
            if (eq != std::string::npos) {
                std::string k = line.substr(0, eq);
                // The key ends at its first blank, so "Zoom = 3" is found under "Zoom".
                size_t blank = k.find(' ');
                if (blank != std::string::npos) k.resize(blank);
                if (k == key) {
                    size_t v = eq + 1;
                    while (v < line.size() && line[v] == ' ') ++v;
                    size_t oldLen = line.size();
                    line = line.substr(0, v) + value;
                    // Keeps the line at its old length: "Zoom=100" set to 5 becomes "Zoom=5" and
                    // two zero bytes. A longer value makes the line grow.
                    if (line.size() < oldLen) line.append(oldLen - line.size(), '\0');
                }
            }
        }
        out += line;
        // Lines are written with "\r\n" whatever ending they had, the last one included.
        out += "\r\n";
    }
    return out;
}

bool CIniReader::WriteValue(const WCHAR* fileName, const char* key, const char* value) {
    CString path = GetAppFolder() + u"\\" + fileName;
    auto edit = [&](std::vector<uint8_t>& data) {
        std::string text = RewriteText(std::string(data.begin(), data.end()), key, value);
        data.assign(text.begin(), text.end());
        // The edit accepts the text even if no line had the key, so true from WriteValue means
        // that the file was written, not that the key was found.
        return true;
    };
    return navmap::RewriteFile(navmap::HostPath(path), edit) == navmap::Rewrite::kDone;
}
