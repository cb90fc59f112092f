"""Syllable codes: 14-bit code = initial<<9 | medial<<7 | final<<3 | tone.

Tone 0 first, 1 second, 2 third, 3 fourth, 4 neutral.  This module turns
pinyin (with tone marks or digits) into codes and codes back into the
numbered pinyin that espeak-ng's pinyin voice reads.
"""
import unicodedata

INITIALS = ["", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h",
            "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"]
FINALS = ["", "a", "o", "e", "ê", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er"]

# (medial, final) -> pinyin rhyme written after an initial
RHYME = {
    (0, 0): "i",  # zhi chi shi ri zi ci si
    (1, 0): "i", (1, 1): "ia", (1, 2): "io", (1, 4): "ie", (1, 5): "iai", (1, 7): "iao",
    (1, 8): "iu", (1, 9): "ian", (1, 10): "in", (1, 11): "iang", (1, 12): "ing",
    (2, 0): "u", (2, 1): "ua", (2, 2): "uo", (2, 5): "uai", (2, 6): "ui", (2, 9): "uan",
    (2, 10): "un", (2, 11): "uang", (2, 12): "ong",
    (3, 0): "v", (3, 4): "ve", (3, 9): "van", (3, 10): "vn", (3, 12): "iong",
}
for f in range(1, 14):
    RHYME[(0, f)] = FINALS[f]
# rhymes without an initial
BARE = {
    (1, 0): "yi", (1, 1): "ya", (1, 2): "yo", (1, 4): "ye", (1, 5): "yai", (1, 7): "yao",
    (1, 8): "you", (1, 9): "yan", (1, 10): "yin", (1, 11): "yang", (1, 12): "ying",
    (2, 0): "wu", (2, 1): "wa", (2, 2): "wo", (2, 5): "wai", (2, 6): "wei", (2, 9): "wan",
    (2, 10): "wen", (2, 11): "wang", (2, 12): "weng",
    (3, 0): "yu", (3, 4): "yue", (3, 9): "yuan", (3, 10): "yun", (3, 12): "yong",
}


def code_to_pinyin(code):
    """Numbered pinyin (ü written v) of a code, or None when it is no syllable."""
    ini, med, fin, tone = code >> 9, (code >> 7) & 3, (code >> 3) & 15, code & 7
    if ini == 22:
        ini = 0
    if ini > 21 or fin > 13 or tone > 4:
        return None
    if ini == 0:
        body = BARE.get((med, fin)) if med else (FINALS[fin] if fin else None)
        if body == "ê":
            body = "e"
    else:
        if med == 0 and fin == 0 and ini not in range(15, 22):
            return None
        body = RHYME.get((med, fin))
        if body is None:
            return None
        if ini in (12, 13, 14) and body.startswith("v"):
            body = "u" + body[1:]
        if ini in (12, 13, 14) and body == "iong":
            pass
        if body == "ê":
            body = "e"
        body = INITIALS[ini] + body
    if body is None:
        return None
    return body + "12345"[tone]


PINYIN = {}
for ini in range(0, 22):
    for med in range(0, 4):
        for fin in range(0, 14):
            c = (ini << 9) | (med << 7) | (fin << 3)
            p = code_to_pinyin(c)
            if p and p[:-1] not in PINYIN:
                PINYIN[p[:-1]] = c
# spellings that also occur in the sources
PINYIN["ü"] = PINYIN["yu"]
for a, b in list(PINYIN.items()):
    if "v" in a:
        PINYIN[a.replace("v", "ü")] = b
PINYIN["lue"] = PINYIN["lve"]
PINYIN["nue"] = PINYIN["nve"]
PINYIN["ê"] = PINYIN["e"] & ~0 if "e" in PINYIN else 0
PINYIN["ê"] = 4 << 3

TONEMARK = {"\u0304": 0, "\u0301": 1, "\u030c": 2, "\u0300": 3}


def pinyin_to_code(p):
    """Code of a pinyin syllable with tone marks (hé) or digits (he2); None if unknown."""
    p = p.strip().lower()
    if not p:
        return None
    tone = 4
    if p[-1] in "12345":
        tone = int(p[-1]) - 1
        p = p[:-1]
    else:
        d = unicodedata.normalize("NFD", p)
        out = []
        for ch in d:
            if ch in TONEMARK:
                tone = TONEMARK[ch]
            elif ch == "\u0308":
                out.append("\u0308")
            else:
                out.append(ch)
        p = unicodedata.normalize("NFC", "".join(out))
    base = PINYIN.get(p)
    if base is None:
        return None
    return base | tone


def is_syllable(code):
    """The code names a toned syllable that the voice can speak."""
    return code_to_pinyin(code) is not None


def chewing_to_code(phone):
    """libchewing's phone numbers use tone 0 first, 1 neutral, 2-4 second to fourth.
    None for a phone that is no syllable: the phrase list also holds lone
    signs and abbreviations (啐 as ㄑ˙)."""
    t = phone & 7
    tone = {0: 0, 1: 4, 2: 1, 3: 2, 4: 3}.get(t)
    if tone is None:
        return None
    code = (phone & ~7) | tone
    return code if is_syllable(code) else None
