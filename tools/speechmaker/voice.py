"""Builds the unit index and samples: one unit per toned syllable.

Each syllable is spoken by espeak-ng's Mandarin pinyin voice, converted by sox
to 8 kHz unsigned 8-bit mono and trimmed of silence.  Converted units are
cached by syllable in the cache folder, so a rebuild only assembles them.
Usage: voice.py syllables.txt OUTDIR CACHEDIR [jobs]
"""
import math
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

RECORDS = 1519          # index records, the last one only ends the unit before it
FACTOR = 0.9            # the navigation program plays 90 % of each unit ...
TRIM = 150              # ... less 150 samples
KEYCHARS = "@0123456789abcdefghijk@"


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
    path = os.path.join(cache, pinyin + ".raw")
    if os.path.exists(path):
        return path
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "u.wav")
        raw = os.path.join(tmp, "u.raw")
        subprocess.run(["espeak-ng", "-v", "cmn-latn-pinyin", "-s", "150", "-w", wav, pinyin],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["sox", wav, "-r", "8000", "-c", "1", "-e", "unsigned-integer", "-b", "8",
                        "-t", "raw", raw, "gain", "-n", "-2",
                        "silence", "1", "0.01", "1%", "reverse", "silence", "1", "0.01", "1%", "reverse"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(raw, path + ".part")
    os.replace(path + ".part", path)
    return path


def main():
    syl_file, outdir, cache = sys.argv[1:4]
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else os.cpu_count() or 4
    os.makedirs(outdir, exist_ok=True)
    os.makedirs(cache, exist_ok=True)
    units = []
    keys = set()
    for line in open(syl_file):
        code_hex, pinyin = line.split()
        key = unit_key(int(code_hex, 16))
        if key in keys:
            continue
        keys.add(key)
        units.append((key, pinyin))
        if len(units) == RECORDS - 1:
            break
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        paths = list(pool.map(lambda u: render(u[1], cache), units))
    samples = {}
    for (key, _), path in zip(units, paths):
        data = open(path, "rb").read()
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
    with open(os.path.join(outdir, "OKMAIN.NDX.tmp"), "wb") as f:
        f.write(index)
    with open(os.path.join(outdir, "OKMAIN.WAV.tmp"), "wb") as f:
        f.write(wave)
    os.replace(os.path.join(outdir, "OKMAIN.NDX.tmp"), os.path.join(outdir, "OKMAIN.NDX"))
    os.replace(os.path.join(outdir, "OKMAIN.WAV.tmp"), os.path.join(outdir, "OKMAIN.WAV"))


if __name__ == "__main__":
    main()
