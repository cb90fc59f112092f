#include "SpeechTestUtil.h"

#include "engine/SyllableCodec.h"

namespace talk::test {

std::string Pinyin(uint16_t code) {
    static const char* ini[] = {"", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h",
                                "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"};
    static const char* fin[] = {"", "a", "o", "e", "e^", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er"};
    static const char* med[] = {"", "i", "u", "v"};
    if (code == 0) return "-";
    int i = CodeInitial(code), m = CodeMedial(code), f = CodeFinal(code), t = CodeTone(code);
    if (i > 21) return "?";
    std::string s = ini[i];
    std::string rhyme = std::string(med[m]) + fin[f];
    // Spelling in the usual pinyin way for the common cases.
    if (m == 1 && f == 8) rhyme = "iu";
    else if (m == 2 && f == 6) rhyme = "ui";
    else if (m == 2 && f == 10) rhyme = "un";
    else if (m == 2 && f == 12) rhyme = "ong";
    else if (m == 1 && f == 10) rhyme = "in";
    else if (m == 1 && f == 12) rhyme = "ing";
    else if (m == 3 && f == 12) rhyme = "iong";
    else if (m == 2 && f == 2) rhyme = "uo";
    else if (m == 1 && f == 4) rhyme = "ie";
    else if (m == 3 && f == 4) rhyme = "ve";
    else if (m == 3 && f == 10) rhyme = "vn";
    if (m == 0 && f == 0) rhyme = "i";
    if (i >= 12 && i <= 14 && rhyme[0] == 'v') rhyme[0] = 'u';
    if (i == 0) {
        if (rhyme == "iu") rhyme = "you";
        else if (m == 1) rhyme = (rhyme == "i" || rhyme == "in" || rhyme == "ing") ? "y" + rhyme : "y" + rhyme.substr(1);
        else if (m == 2) rhyme = rhyme == "u" ? "wu" : rhyme == "ui" ? "wei" : rhyme == "un" ? "wen" : rhyme == "ong" ? "weng" : "w" + rhyme.substr(1);
        else if (m == 3) rhyme = "yu" + rhyme.substr(1);
        if (rhyme == "yiu") rhyme = "you";
    }
    return s + rhyme + "12345"[t];
}

std::string Syllables(const std::vector<SyllableRecord>& r) {
    std::string s;
    for (const auto& x : r) {
        if (x.Code() == 0) continue;
        if (!s.empty()) s += ' ';
        s += Pinyin(x.Code());
    }
    return s;
}

}  // namespace talk::test
