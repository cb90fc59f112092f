"""Extracts the character readings and the word list of the speech tables.

Character readings come from the Unihan database (Debian unicode-data):
kMandarin (its Taiwan value first when it has two), libchewing's own
single-character readings (Taiwan usage), then kHanyuPinlu by frequency and
the dictionary fields.  Words of two to four characters come from libchewing's
phrase tree.  Output: readings.txt ("B5HEX code code ...", most common first)
and words.txt ("B5HEX... code code ... freq"), read by tabmaker.
"""
import bz2
import math
import os
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zhuyin  # noqa: E402

UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
CHEWING = "/usr/share/libchewing"

# Taiwan readings that the sources put elsewhere in their lists.
OVERRIDES = {
    "和": ["hé", "hàn", "hè", "huò"],
    "期": ["qí"],
    "垃": ["lè"],
    "危": ["wéi"],
    "微": ["wéi"],
    "企": ["qì"],
    "研": ["yán"],
    "暴": ["bào", "pù"],
    "液": ["yì"],
    "崖": ["yái", "yá"],
    "說": ["shuō", "shuì", "yuè"],
    "行": ["xíng", "háng", "xìng", "héng"],
    "重": ["zhòng", "chóng"],
    "長": ["cháng", "zhǎng"],
    "台": ["tái", "yí"],
    "臺": ["tái"],
    "號": ["hào", "háo"],
    "路": ["lù"],
    "段": ["duàn"],
    "巷": ["xiàng"],
    "弄": ["nòng", "lòng"],
    "一": ["yī", "yí", "yì"],
    "不": ["bù", "bú"],
}


def big5_of(ch):
    try:
        b = ch.encode("cp950")
    except UnicodeEncodeError:
        return None
    if len(b) != 2 or not (0xA4 <= b[0] <= 0xF9):
        return None
    return b[0] << 8 | b[1]


def load_unihan():
    fields = defaultdict(dict)
    with bz2.open(UNIHAN, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, key, val = line.rstrip("\n").split("\t", 2)
            if key in ("kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013"):
                fields[chr(int(cp[2:], 16))][key] = val
    return fields


def unihan_readings(f):
    out = []
    m = f.get("kMandarin", "").split()
    if len(m) == 2:
        m = [m[1], m[0]]
    out += m
    pinlu = []
    for item in f.get("kHanyuPinlu", "").split():
        if "(" in item:
            p, n = item[:-1].split("(")
            pinlu.append((-int(n), p))
    out += [p for _, p in sorted(pinlu)]
    for key in ("kTGHZ2013", "kXHC1983"):
        for item in f.get(key, "").split():
            for p in item.split(":")[-1].split(","):
                out.append(p)
    return out


def load_chewing():
    tree = open(os.path.join(CHEWING, "index_tree.dat"), "rb").read()
    words = open(os.path.join(CHEWING, "dictionary.dat"), "rb").read()

    def node(i):
        b = tree[i * 8:i * 8 + 8]
        return (int.from_bytes(b[0:2], "little"), int.from_bytes(b[2:5], "little"),
                int.from_bytes(b[5:8], "little"))

    out = []
    stack = [(0, ())]
    while stack:
        i, path = stack.pop()
        _, a, b = node(i)
        for c in range(a, b):
            k, x, y = node(c)
            if k == 0:
                e = words.index(b"\0", x)
                out.append((words[x:e].decode("utf-8", "replace"), path, y))
            else:
                stack.append((c, path + (k,)))
    return out


def main(outdir):
    uni = load_unihan()
    chew = load_chewing()
    single = defaultdict(list)
    phrases = []
    for text, path, freq in chew:
        codes = [zhuyin.chewing_to_code(p) for p in path]
        if None in codes or len(text) != len(codes):
            continue
        if len(text) == 1:
            single[text].append(codes[0])
        elif 2 <= len(text) <= 4:
            phrases.append((text, codes, freq))

    readings = {}
    for lead in range(0xA4, 0xFA):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            try:
                ch = bytes([lead, trail]).decode("cp950")
            except UnicodeDecodeError:
                continue
            if len(ch) != 1:
                continue
            src = OVERRIDES.get(ch, []) + unihan_readings(uni.get(ch, {}))
            codes = [zhuyin.pinyin_to_code(p) for p in src[:1]]
            codes += single.get(ch, [])
            codes += [zhuyin.pinyin_to_code(p) for p in src[1:]]
            seen = []
            for c in codes:
                if c is not None and c not in seen:
                    seen.append(c)
            seen = seen[:4]
            if seen:
                readings[lead << 8 | trail] = seen

    # Words: every character must carry the word's reading; neutral and
    # changed tones of words join the character's list while there is room.
    phrases.sort(key=lambda w: -w[2])
    limit = {2: 60000, 3: 24000, 4: 16000}
    taken = defaultdict(int)
    words = []
    seen_words = set()
    for text, codes, freq in phrases:
        n = len(text)
        if taken[n] >= limit[n] or freq <= 0:
            continue
        cells = [big5_of(c) for c in text]
        if None in cells or any(c not in readings for c in cells):
            continue
        key = (tuple(cells), tuple(codes))
        if key in seen_words:
            continue
        ok = True
        for cell, code in zip(cells, codes):
            lst = readings[cell]
            if code not in lst:
                if len(lst) >= 4:
                    ok = False
                    break
        if not ok:
            continue
        for cell, code in zip(cells, codes):
            if code not in readings[cell]:
                readings[cell].append(code)
        seen_words.add(key)
        taken[n] += 1
        words.append((cells, codes, freq))

    # How much a character is used: the reading list has room for the
    # polyphones of the commoner characters only.
    use = defaultdict(float)
    for cells, codes, freq in words:
        for c in cells:
            use[c] += math.log(freq + 2)
    for cell in readings:
        ch = bytes([cell >> 8, cell & 0xFF]).decode("cp950")
        for item in uni.get(ch, {}).get("kHanyuPinlu", "").split():
            if "(" in item:
                use[cell] += math.log(int(item[:-1].split("(")[1]) + 2) * 4
    with open(os.path.join(outdir, "readings.txt"), "w") as f:
        for cell in sorted(readings):
            f.write("%04X %d %s\n" % (cell, int(use[cell] * 10),
                                      " ".join("%04X" % c for c in readings[cell])))
    with open(os.path.join(outdir, "words.txt"), "w") as f:
        for cells, codes, freq in words:
            f.write("%s %s %d\n" % ("".join("%04X" % c for c in cells),
                                    " ".join("%04X" % c for c in codes), freq))
    # The toned syllables the voice must hold, commonest first.
    weight = defaultdict(float)
    for cell, lst in readings.items():
        for i, c in enumerate(lst):
            weight[c] += 1.0 / (i + 1)
    for cells, codes, freq in words:
        for c in codes:
            weight[c] += math.log(freq + 2)
    with open(os.path.join(outdir, "syllables.txt"), "w") as f:
        for c in sorted(weight, key=lambda c: -weight[c]):
            p = zhuyin.code_to_pinyin(c)
            if p:
                f.write("%04X %s\n" % (c, p))


if __name__ == "__main__":
    main(sys.argv[1])
