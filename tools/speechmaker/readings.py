"""Extracts the character readings and the word list of the speech tables.

Character readings come from the Unihan database (Debian unicode-data):
kMandarin (its Taiwan value first when it has two), libchewing's own
single-character readings (Taiwan usage), then kHanyuPinlu by frequency and
the dictionary fields.  Words of two to four characters come from libchewing's
phrase tree.  Output: readings.txt ("B5HEX code code ...", most common first)
words.txt ("B5HEX... code code ... freq") and rules.txt (the context tree
and the context rules of polyphones), read by tabmaker.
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


# The context tree: (name, parent). A sentence that holds one of these words
# has that node in its context; parents come before their children.
CONTEXTS = [
    ("道路", None), ("路", "道路"), ("街", "道路"), ("大道", "道路"), ("巷", "道路"),
    ("高架", "道路"), ("交流道", "道路"), ("橋", "道路"),
    ("地名", None), ("市", "地名"), ("縣", "地名"), ("區", "地名"), ("鄉", "地名"),
    ("鎮", "地名"), ("村", "地名"),
    ("方向", None), ("往", "方向"),
    ("距離", None), ("公尺", "距離"), ("公里", "距離"),
]

# Readings of single characters that need a rule: a character standing alone
# (no word of the lexicon covers it) takes such a reading only when a rule
# finds its context; otherwise it keeps its first reading. "left" and "right"
# are the words (1-4 characters) that must end right before it or begin right
# after it; "context" names nodes of the context tree.
RULES = [
    ("行", "hang2", dict(left="銀 商 錶 米 布 藥 分 總 洋 電 器 材 貨 車", right="業 列 情")),
    ("長", "zhang3", dict(left="里 區 鎮 村 鄰 班 市 縣 校 院 局 處 部 社 會 家 組 廳 署 科 隊 站 館 省",
                          right="大 輩 官 者 老")),
    ("重", "chong2", dict(left="三", right="新 複 建 劃 疊 逢 慶 陽 組 整 播")),
    ("地", "de5", dict(left="慢慢 漸漸 緩緩 小心 輕輕 好好 靜靜 安全 順利 默默 悄悄 平穩")),
    ("的", "di2", dict(right="確")),
    ("的", "di4", dict(left="目 標")),
    ("了", "liao3", dict(right="解 不 得 結 如")),
    ("和", "huo5", dict(left="暖 攪 摻")),
    ("都", "dou1", dict(left="們 家 也 全 些 每", right="是 在 有 要 不 沒 可 能 已 很 還 也 得 到 說")),
    ("便", "pian2", dict(right="宜")),
    ("大", "dai4", dict(right="夫")),
    ("還", "huan2", dict(left="歸 償 退 交 送", right="車 書 錢 款 給 原 清 債 貸")),
    ("得", "dei3", dict(right="要")),
    ("興", "xing1", dict(right="建 業 盛 隆 旺 起 辦", context="道路 地名")),
    ("調", "tiao2", dict(left="空 協 微 失", right="整 節 解 和 配 控 漲 降 皮")),
    ("中", "zhong4", dict(right="獎 標 選 毒 暑")),
    ("朝", "zhao1", dict(right="陽 夕 氣 會")),
    ("轉", "zhuan4", dict(left="旋 打 公 自", right="速 盤")),
    ("降", "xiang2", dict(left="投", right="伏 服")),
    ("省", "xing3", dict(left="反 內", right="思 親 悟")),
    ("樂", "yue4", dict(left="音 聲 器 奏", right="團 器 隊 曲 章")),
    ("華", "hua4", dict(right="山 陀 佗")),
]


def hexword(text):
    """Big5 of a word as hex, four digits a character; None when it has none."""
    cells = [big5_of(c) for c in text]
    if None in cells:
        return None
    return "".join("%04X" % c for c in cells)


def write_rules(path, readings):
    """rules.txt: "ENV parent NAME" lines (nodes from 1, parent 0 the root),
    then "RULE CHAR CODE L=W,W R=W,W C=NAME,NAME" lines, words in hex."""
    names = [c[0] for c in CONTEXTS]
    with open(path, "w") as f:
        for name, parent in CONTEXTS:
            f.write("ENV %d %s\n" % (names.index(parent) + 1 if parent else 0, hexword(name)))
        for ch, reading, spec in RULES:
            cell = big5_of(ch)
            code = zhuyin.pinyin_to_code(reading)
            if code is None:
                raise SystemExit("rules: %s %s is no syllable" % (ch, reading))
            lst = readings.get(cell, [])
            if code not in lst:
                if len(lst) >= 4:
                    raise SystemExit("rules: %s has no room for %s" % (ch, reading))
                lst.append(code)
            fields = []
            for key, tag in (("left", "L"), ("right", "R"), ("context", "C")):
                words = [hexword(w) for w in spec.get(key, "").split()]
                if None in words:
                    raise SystemExit("rules: a word of %s has no Big5 code" % ch)
                if words:
                    fields.append("%s=%s" % (tag, ",".join(words)))
            f.write("RULE %04X %04X %s\n" % (cell, code, " ".join(fields)))


# The share of a third tone's use that is spoken as a second tone before
# another third tone of the next word.
BETWEEN_WORDS = 0.1


def spoken_in_word(codes):
    """The codes of a word with the third-tone rule inside it: from the end,
    a third tone before a third tone becomes a second tone (three give third,
    second, third)."""
    out = list(codes)
    i = len(out) - 1
    while i >= 1:
        if out[i] & 7 == 2 and out[i - 1] & 7 == 2:
            out[i - 1] -= 1
            i -= 2
        else:
            i -= 1
    return out


def check_syllables(readings, words):
    """Every code written must be a syllable: the engine would look up a unit
    key that names no sound."""
    for cell, lst in readings.items():
        for c in lst:
            if c is None or not zhuyin.is_syllable(c):
                raise SystemExit("readings: %04X has the reading %s, which is no syllable"
                                 % (cell, "none" if c is None else "%04X" % c))
    for cells, codes, _ in words:
        for c in codes:
            if not zhuyin.is_syllable(c):
                raise SystemExit("readings: a word of %04X has the reading %04X, which is no syllable"
                                 % (cells[0], c))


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

    write_rules(os.path.join(outdir, "rules.txt"), readings)
    check_syllables(readings, words)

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
    # The toned syllables the voice must hold, commonest first, as they are
    # spoken: the engine turns a third tone before another into a second
    # tone, a syllable that no character is read with, and a syllable the
    # voice lacks is silent (北 in 北港).
    weight = defaultdict(float)
    for cell, lst in readings.items():
        for i, c in enumerate(lst):
            weight[c] += 1.0 / (i + 1)
    for cells, codes, freq in words:
        for c in spoken_in_word(codes):
            weight[c] += math.log(freq + 2)
    # Between words (我想): a share of every third tone.
    for c, w in list(weight.items()):
        if c & 7 == 2:
            weight[c - 1] += w * BETWEEN_WORDS
    with open(os.path.join(outdir, "syllables.txt"), "w") as f:
        for c in sorted(weight, key=lambda c: -weight[c]):
            p = zhuyin.code_to_pinyin(c)
            if p:
                f.write("%04X %s\n" % (c, p))


if __name__ == "__main__":
    main(sys.argv[1])
