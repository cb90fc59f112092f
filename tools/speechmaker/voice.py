"""Builds the unit index and samples: one unit per toned syllable.

Each syllable is spoken by espeak-ng's Mandarin pinyin voice and converted by
sox to 8 kHz unsigned 8-bit mono, its quiet consonants lifted above the
8-bit floor; converted units are cached by syllable in the cache folder, so
a rebuild only cuts and assembles them.  The index has room for 1518 units:
the syllables the guidance speaks (the --need list) come first, the rest by
how much the tables use them, so the rarest readings give way.
Usage: voice.py syllables.txt OUTDIR CACHEDIR [jobs] [--need FILE]
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zhuyin  # noqa: E402

RECORDS = 1519          # index records, the last one only ends the unit before it
FACTOR = 0.9            # the navigation program plays 90 % of each unit ...
TRIM = 150              # ... less 150 samples
KEYCHARS = "@0123456789abcdefghijk@"

# Cutting. The engine joins the units of a word with nothing between them
# when its own pause is off, so a unit's edges are the silence a listener
# hears inside a word: a unit starts at its first sample above the floor
# and ends after its last, a quiet stretch inside it (a stop's closure) is
# shortened, and short fades keep the joins from clicking.
FLOOR = 3               # |sample - 128| at or below this is no sound: at the program's volume the
                        # engine scales samples by 0.9, which leaves such a sample within 2 of silence
MAX_GAP = 96            # 12 ms: the longest quiet stretch kept inside a unit
FADE = 24               # 3 ms fades in and out

def unit_key(code):
    ini, med, fin, tone = code >> 9, (code >> 7) & 3, (code >> 3) & 15, code & 7
    k = ["@"] * 5
    k[0] = KEYCHARS[ini] if ini < len(KEYCHARS) else "@"
    if med:
        k[1] = chr(ord("k") + med)
    if fin:
        k[2] = "#" if fin == 13 else chr(ord("n") + fin)
    k[3] = "12340"[tone] if tone < 5 else "@"
    k[4] = "f"
    return "".join(k).encode("ascii")


def render(pinyin, cache):
    """The syllable as sox writes it, uncut (cached)."""
    path = os.path.join(cache, pinyin + ".u8")
    if os.path.exists(path):
        return path
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "u.wav")
        raw = os.path.join(tmp, "u.raw")
        subprocess.run(["espeak-ng", "-v", "cmn-latn-pinyin", "-s", "150", "-w", wav, pinyin],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The compander lifts the aspiration and friction of the initials,
        # which 8 bits would otherwise round to silence, and leaves silence
        # and the vowels' peaks where they are.
        subprocess.run(["sox", wav, "-r", "8000", "-c", "1", "-e", "unsigned-integer", "-b", "8",
                        "-t", "raw", raw,
                        "compand", "0.002,0.06", "-70,-70,-50,-34,-30,-18,0,-3", "0", "-70",
                        "gain", "-n", "-2"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(raw, path + ".part")
    os.replace(path + ".part", path)
    return path


def cut(data):
    """A unit from a syllable's samples: edges at the first and last sound,
    long quiet stretches inside shortened, faded in and out."""
    loud = [i for i, x in enumerate(data) if abs(x - 128) > FLOOR]
    if not loud:
        return b""
    out = bytearray()
    prev = loud[0]
    for i in loud:
        gap = i - prev - 1
        if gap > MAX_GAP:
            # Keep the stretch's two ends: the sound fades into and out of it.
            out += data[prev + 1:prev + 1 + MAX_GAP // 2]
            out += data[i - (MAX_GAP - MAX_GAP // 2):i]
        else:
            out += data[prev + 1:i]
        out.append(data[i])
        prev = i
    n = len(out)
    fade = min(FADE, n // 2)
    for k in range(fade):
        g = (k + 1) / (fade + 1)
        for j in (k, n - 1 - k):
            out[j] = 128 + int(round((out[j] - 128) * g))
    return bytes(out)


def read_needed(path):
    """Syllable codes of the --need list ("CODE count example" lines)."""
    codes = []
    for line in open(path, encoding="utf-8"):
        f = line.split()
        if f:
            codes.append(int(f[0], 16))
    return codes


def choose(syllables, needed):
    """The units: (key, pinyin) of every needed syllable, then the others in
    the order given (commonest first) while there is room."""
    wanted = {unit_key(c) for c in needed}
    if len(wanted) > RECORDS - 1:
        raise SystemExit("voice: %d syllables are needed, the index holds %d" % (len(wanted), RECORDS - 1))
    units, keys = [], set()
    for code, pinyin in [(c, zhuyin.code_to_pinyin(c)) for c in needed] + syllables:
        if pinyin is None:
            raise SystemExit("voice: %04X is needed but is no syllable" % code)
        key = unit_key(code)
        if key in keys:
            continue
        keys.add(key)
        units.append((key, pinyin))
    return units[:RECORDS - 1], [p for _, p in units[RECORDS - 1:]]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("syllables")
    ap.add_argument("outdir")
    ap.add_argument("cache")
    ap.add_argument("jobs", nargs="?", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--need", help="syllables that must have a unit")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    os.makedirs(a.cache, exist_ok=True)
    syllables = []
    for line in open(a.syllables):
        code_hex, pinyin = line.split()
        syllables.append((int(code_hex, 16), pinyin))
    needed = read_needed(a.need) if a.need else []
    units, left = choose(syllables, needed)
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        paths = list(pool.map(lambda u: render(u[1], a.cache), units))
    samples = {}
    for (key, _), path in zip(units, paths):
        data = cut(open(path, "rb").read())
        # Padded so that the engine's share of the unit plays all of it.
        want = math.ceil((len(data) + TRIM) / FACTOR) + 1
        samples[key] = data + b"\x80" * (want - len(data))
    # Unused records are empty units whose keys no syllable can have.
    n = 0
    while len(samples) < RECORDS - 1:
        samples[b"x%04d" % n] = b""
        n += 1
    index = bytearray()
    wave = bytearray()
    for key in sorted(samples):
        index += key + len(wave).to_bytes(4, "little")
        wave += samples[key]
    index += b"~~~~~" + len(wave).to_bytes(4, "little")
    assert len(index) == RECORDS * 9
    with open(os.path.join(a.outdir, "OKMAIN.NDX.tmp"), "wb") as f:
        f.write(index)
    with open(os.path.join(a.outdir, "OKMAIN.WAV.tmp"), "wb") as f:
        f.write(wave)
    os.replace(os.path.join(a.outdir, "OKMAIN.NDX.tmp"), os.path.join(a.outdir, "OKMAIN.NDX"))
    os.replace(os.path.join(a.outdir, "OKMAIN.WAV.tmp"), os.path.join(a.outdir, "OKMAIN.WAV"))
    print("voice: %d units, %d of them needed by the guidance; no unit for %d rarer syllables%s"
          % (len(units), len(set(needed)), len(left), (": " + " ".join(left[:12]) + (" ..." if len(left) > 12 else ""))
             if left else ""))


if __name__ == "__main__":
    main()
