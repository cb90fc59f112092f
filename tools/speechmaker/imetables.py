"""Writes the Big5 source tables of the speech library's input-method tools
from the data the speech tables come from:

  CJCODE.TXT   "CODE char" lines: each character's Cangjie code (Unihan
               kCangjie), the code spellings of the tools;
  CANGJIE.TXT  "char radicals" lines: the same codes as Cangjie radicals;
  v23-frq.rpt  "key frequency rank" lines: the lexicon's words of up to three
               characters (words.txt) with their frequency and rank, sorted by
               the key's bytes as the tools search them;
  B5GB.TXT     one line a Big5 index from 0xA140: "0xBIG5 0xGB2312" (0x0000
               where the character has no GB2312 form).

Usage: imetables.py WORDS.TXT OUTDIR
"""
import bz2
import os
import sys

UNIHAN = "/usr/share/unicode/Unihan_DictionaryLikeData.txt.bz2"
# The radical of each key letter A..Y.
RADICALS = "日月金木水火土竹戈十大中一弓人心手口尸廿山女田難卜"


def big5(ch):
    try:
        b = ch.encode("cp950")
    except UnicodeEncodeError:
        return None
    return b if len(b) == 2 and b[0] >= 0xA4 else None


def cangjie_codes():
    codes = {}
    with bz2.open(UNIHAN, "rt", encoding="utf-8") as f:
        for line in f:
            if "\tkCangjie\t" not in line:
                continue
            cp, _, code = line.rstrip("\n").split("\t")
            ch = chr(int(cp[2:], 16))
            code = code.strip().upper()
            if big5(ch) and 1 <= len(code) <= 5 and all("A" <= c <= "Y" for c in code):
                codes[ch] = code
    return sorted(codes.items(), key=lambda kv: big5(kv[0]))


def write_lines(path, lines):
    with open(path, "wb") as f:
        for l in lines:
            f.write(l + b"\r\n")


def main(words_path, outdir):
    os.makedirs(outdir, exist_ok=True)
    codes = cangjie_codes()
    write_lines(os.path.join(outdir, "CJCODE.TXT"), [c.encode() + b" " + big5(ch) for ch, c in codes])
    write_lines(os.path.join(outdir, "CANGJIE.TXT"),
                [big5(ch) + b" " + "".join(RADICALS[ord(k) - 65] for k in c).encode("cp950") for ch, c in codes])

    # A word of several readings counts once, with its highest frequency;
    # the report holds the tools' 32000 records at most.
    freq = {}
    with open(words_path) as f:
        for line in f:
            parts = line.split()
            key = bytes.fromhex(parts[0])
            if len(key) <= 6:
                freq[key] = max(freq.get(key, 0), int(parts[-1]))
    ranked = sorted(freq.items(), key=lambda w: (-w[1], w[0]))[:32000]
    rank = {k: i + 1 for i, (k, _) in enumerate(ranked)}
    write_lines(os.path.join(outdir, "v23-frq.rpt"),
                [k + b" %d %d" % (min(n, 65535), min(rank[k], 65535)) for k, n in sorted(ranked)])

    lines = []
    for lead in range(0xA1, 0xFF):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            gb = 0
            try:
                ch = bytes([lead, trail]).decode("cp950")
                g = ch.encode("gb2312")
                if len(g) == 2:
                    gb = g[0] << 8 | g[1]
            except (UnicodeDecodeError, UnicodeEncodeError):
                pass
            lines.append(b"0x%04X 0x%04X" % (lead << 8 | trail, gb))
    write_lines(os.path.join(outdir, "B5GB.TXT"), lines)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
