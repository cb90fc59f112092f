#!/usr/bin/env python3
"""Makes the prompt sounds of the device tree from the table prompts.txt.

    soundmaker.py list TABLE
        checks the table and prints the file names it lists, one a line
    soundmaker.py make TABLE OUTDIR CACHEDIR [--jobs N] [--unihan FILE]
        speaks every sentence into OUTDIR/<file name>

Speech comes from espeak-ng's Mandarin pinyin voice, speaking the reading of
the table; sox turns it into 16-bit mono 22050 Hz PCM, trimmed of silence and
levelled. The click is a short tone burst made by sox.

Each sound is cached in CACHEDIR under a key made of everything that shapes
it (the reading, the voice, the tool versions, the recipe), so a table change
re-speaks only the lines that changed. Every listed file is checked at the
end: a missing file or one that is not the PCM wave format the device plays
fails the run, and a bad cached sound is dropped so that the next run makes
it again. With --unihan, every syllable of a reading must be one of the
readings that Unicode's Unihan data gives its character.
"""
import argparse
import array
import bz2
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor

RECIPE = "1"              # raise when the recipe below changes the sound
RATE = 22050
VOICE = "cmn-latn-pinyin"
SPEED = "160"             # words a minute; the default is hurried for prompts
SPEECH_CHAIN = ["silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse",
                "gain", "-n", "-1", "pad", "0.03", "0.12"]
CLICK = "<click>"
CLICK_CHAIN = ["synth", "0.03", "sine", "1800", "fade", "l", "0", "0.03", "0.026", "gain", "-n", "-6"]
FORMAT = ["-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed-integer"]

# Bounds that a real prompt keeps; outside them something went wrong.
SPEECH_SECONDS = (0.25, 10.0)
CLICK_SECONDS = (0.01, 0.2)

NAME_RE = re.compile(r"^(?:[A-Za-z0-9_]+/)*[A-Za-z0-9_]+\.wav$")
SYLLABLE_RE = re.compile(r"^[a-z]+[1-5]$")
PAUSES = "，、；：。！？,;:.!?"


class TableError(Exception):
    pass


class Entry:
    def __init__(self, line, name, sentence, reading):
        self.line = line
        self.name = name
        self.sentence = sentence
        self.reading = reading

    @property
    def click(self):
        return self.sentence == CLICK


def is_han(ch):
    return unicodedata.category(ch) == "Lo" and "CJK" in unicodedata.name(ch, "")


def parse_table(path):
    entries = []
    seen = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.strip()
            if not text or text.startswith("#"):
                continue
            where = f"{path}:{number}"
            fields = [x.strip() for x in text.split("|")]
            if len(fields) != 3:
                problems.append(f"{where}: want 'name | sentence | reading', got {len(fields)} fields")
                continue
            name, sentence, reading = fields
            # The names become paths below the program folder: nothing that
            # could climb out of it or mean something else to a shell.
            if not NAME_RE.match(name):
                problems.append(f"{where}: '{name}' is not a plain relative .wav file name")
                continue
            key = name.lower()   # the device's file system ignores case
            if key in seen:
                problems.append(f"{where}: '{name}' already listed on line {seen[key]}")
                continue
            seen[key] = number
            if not sentence:
                problems.append(f"{where}: '{name}' has no sentence")
                continue
            e = Entry(number, name, sentence, reading.split())
            if e.click:
                if e.reading:
                    problems.append(f"{where}: the click has no reading")
                    continue
            else:
                bad = [s for s in e.reading if not SYLLABLE_RE.match(s)]
                if bad:
                    problems.append(f"{where}: not a toned pinyin syllable: {' '.join(bad)}")
                    continue
                chars = [c for c in sentence if is_han(c)]
                others = [c for c in sentence if not is_han(c) and c not in PAUSES and not c.isspace()]
                if others:
                    problems.append(f"{where}: sentence holds characters that have no reading: {''.join(others)}")
                    continue
                if len(chars) != len(e.reading):
                    problems.append(f"{where}: {len(chars)} characters but {len(e.reading)} syllables")
                    continue
            entries.append(e)
    if problems:
        raise TableError("\n".join(problems))
    if not entries:
        raise TableError(f"{path}: no sounds listed")
    return entries


def load_unihan(path, wanted):
    """Character -> the toneless syllables Unihan lists for it, for the
    characters in wanted."""
    fields = ("kMandarin", "kHanyuPinyin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013")
    codes = {f"U+{ord(c):04X}": c for c in wanted}
    out = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            code, _, rest = line.partition("\t")
            ch = codes.get(code)
            if ch is None:
                continue
            field, _, value = rest.rstrip("\n").partition("\t")
            if field not in fields:
                continue
            for word in re.split(r"[\s,]+", value):
                word = re.sub(r"^[0-9.]+:", "", word)
                word = re.sub(r"\(\d+\)$", "", word)
                if word:
                    out.setdefault(ch, set()).add(toneless(word))
    return out


def toneless(syllable):
    base = unicodedata.normalize("NFD", syllable)
    base = base.replace("u\u0308", "v").replace("ü", "v")
    base = "".join(c for c in base if not unicodedata.combining(c))
    return base.rstrip("12345").lower()


def check_readings(entries, unihan):
    problems = []
    for e in entries:
        if e.click:
            continue
        chars = [c for c in e.sentence if is_han(c)]
        for ch, syl in zip(chars, e.reading):
            known = unihan.get(ch)
            if known is not None and toneless(syl) not in known:
                problems.append(f"line {e.line} ({e.name}): {ch} is not read {syl} "
                                f"(known: {' '.join(sorted(known))})")
    if problems:
        raise TableError("\n".join(problems))


def spoken_text(e):
    """The reading with a pause wherever the sentence has one."""
    words = []
    syllables = iter(e.reading)
    for ch in e.sentence:
        if is_han(ch):
            words.append(next(syllables))
        elif ch in PAUSES and words:
            words[-1] += ","
    return " ".join(words)


def tool_version(tool):
    try:
        r = subprocess.run([tool, "--version"], capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError) as err:
        raise SystemExit(f"soundmaker: cannot run {tool}: {err}")
    return r.stdout.strip().splitlines()[0] if r.stdout.strip() else tool


def cache_key(e, versions):
    if e.click:
        parts = [RECIPE, versions["sox"], "click", *FORMAT, *CLICK_CHAIN]
    else:
        parts = [RECIPE, versions["espeak-ng"], versions["sox"], VOICE, SPEED, spoken_text(e), *FORMAT,
                 *SPEECH_CHAIN]
    return hashlib.sha256("\0".join(parts).encode("utf-8")).hexdigest()[:32]


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, **kw)
    if r.returncode != 0:
        msg = r.stderr.decode("utf-8", "replace").strip()
        raise RuntimeError(f"{cmd[0]} failed ({r.returncode}): {msg}")


def render(e, path):
    """Makes one sound into path (through a temporary file beside it)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.wav")
        if e.click:
            run(["sox", "-D", "-n", *FORMAT, out, *CLICK_CHAIN])
        else:
            raw = os.path.join(tmp, "speech.wav")
            # The text goes in on stdin: a reading is never taken for an option.
            run(["espeak-ng", "-v", VOICE, "-s", SPEED, "-w", raw, "--stdin"],
                input=spoken_text(e).encode("utf-8"))
            run(["sox", "-D", raw, *FORMAT, out, *SPEECH_CHAIN])
        part = path + ".part"
        shutil.copyfile(out, part)
        os.replace(part, path)


def check_wave(data, click):
    """None when data is a wave of the device's prompt format, else why not."""
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        return "not a RIFF WAVE file"
    if struct.unpack_from("<I", data, 4)[0] != len(data) - 8:
        return "RIFF size does not match the file size"
    at = 12
    fmt = None
    while at + 8 <= len(data):
        tag, length = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if body + length > len(data):
            return f"chunk {tag!r} runs past the end of the file"
        if tag == b"fmt ":
            if length < 16:
                return "format chunk too short"
            fmt = struct.unpack_from("<HHIIHH", data, body)
        elif tag == b"data":
            if fmt is None:
                return "data before the format chunk"
            form, channels, rate, byte_rate, align, bits = fmt
            if (form, channels, rate, bits) != (1, 1, RATE, 16) or byte_rate != RATE * 2 or align != 2:
                return (f"format {form} {channels}ch {rate}Hz {bits}bit, "
                        f"want PCM 1ch {RATE}Hz 16bit")
            if length % 2:
                return "odd number of sample bytes"
            seconds = length / (RATE * 2)
            low, high = CLICK_SECONDS if click else SPEECH_SECONDS
            if not low <= seconds <= high:
                return f"{seconds:.2f} s long, want {low}-{high} s"
            samples = array.array("h", data[body:body + length])
            if sys.byteorder == "big":
                samples.byteswap()
            if not samples or max(max(samples), -min(samples)) < 1000:
                return "silent"
            return None
        at = body + length + (length & 1)
    return "no data chunk"


def make(args):
    entries = parse_table(args.table)
    if args.unihan:
        wanted = {c for e in entries for c in e.sentence if is_han(c)}
        check_readings(entries, load_unihan(args.unihan, wanted))
    versions = {t: tool_version(t) for t in ("espeak-ng", "sox")}
    os.makedirs(args.cache, exist_ok=True)

    cached = {e.name: os.path.join(args.cache, cache_key(e, versions) + ".wav") for e in entries}
    todo = {}
    for e in entries:
        path = cached[e.name]
        if os.path.exists(path):
            with open(path, "rb") as f:
                if check_wave(f.read(), e.click) is None:
                    continue
            os.remove(path)   # a bad sound is never kept
        todo.setdefault(path, e)  # lines that say the same thing share a sound

    failures = []
    failed = set()
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, err in zip(todo, pool.map(lambda p: attempt(todo[p], p), todo)):
            if err:
                failures.append(f"{todo[path].name}: {err}")
                failed.add(path)

    copied = 0
    for e in entries:
        if cached[e.name] not in failed:
            copied += place(cached[e.name], os.path.join(args.out, e.name))

    # Whatever happened above, the run stands or falls by what is on disk.
    for e in entries:
        out = os.path.join(args.out, e.name)
        if not os.path.exists(out):
            why = "not produced"
        else:
            with open(out, "rb") as f:
                why = check_wave(f.read(), e.click)
        if why:
            failures.append(f"{out}: {why}")
            if os.path.exists(cached[e.name]):
                os.remove(cached[e.name])
            if os.path.exists(out):
                os.remove(out)
    if failures:
        print("soundmaker: FAILED", file=sys.stderr)
        for f in dict.fromkeys(failures):
            print("  " + f, file=sys.stderr)
        return 1
    print(f"soundmaker: {len(entries)} sounds, {len(todo)} made, {copied} written")
    return 0


def attempt(e, path):
    try:
        render(e, path)
    except (OSError, RuntimeError) as err:
        return str(err)
    with open(path, "rb") as f:
        why = check_wave(f.read(), e.click)
    if why:
        os.remove(path)   # a bad sound is never kept
    return why


def place(src, dst):
    """Copies src to dst unless dst already holds the same bytes; then it only
    touches dst, so the build sees it as made. 1 when it wrote."""
    with open(src, "rb") as f:
        data = f.read()
    if os.path.exists(dst):
        with open(dst, "rb") as f:
            if f.read() == data:
                os.utime(dst)
                return 0
    os.makedirs(os.path.dirname(dst) or ".", exist_ok=True)
    part = dst + ".part"
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, dst)
    return 1


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = p.add_subparsers(dest="command", required=True)
    ls = sub.add_parser("list")
    ls.add_argument("table")
    mk = sub.add_parser("make")
    mk.add_argument("table")
    mk.add_argument("out")
    mk.add_argument("cache")
    mk.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    mk.add_argument("--unihan")
    args = p.parse_args()
    try:
        if args.command == "list":
            for e in parse_table(args.table):
                print(e.name)
            return 0
        return make(args)
    except TableError as err:
        print(f"soundmaker: bad table\n{err}", file=sys.stderr)
        return 1
    except OSError as err:
        print(f"soundmaker: {err}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
