#!/usr/bin/env python3
"""Writes a fuzzer's starting inputs: each a selector byte and a whole file.

    make_seeds.py OUT_DIR SELECTOR=FILE ...
    make_seeds.py OUT_DIR --set FOLDER [--only A,B,...] [--except A,B,...]
        every data file of a map set (or those named, or all but those),
        numbered in the order map_fuzz_files.h numbers them
"""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
args = sys.argv[2:]
pairs = []
if args and args[0] == "--set":
    folder = args[1]
    only = exclude = None
    rest = args[2:]
    while rest:
        flag, value = rest[0], rest[1].split(",")
        rest = rest[2:]
        if flag == "--only":
            only = value
        elif flag == "--except":
            exclude = value
    names = []
    for base, _, files in os.walk(folder):
        for name in files:
            rel = os.path.relpath(os.path.join(base, name), folder)
            if rel == "answers.txt" or name.endswith(".ini"):
                continue
            if (only is None or rel in only) and (exclude is None or rel not in exclude):
                names.append(rel)
    names.sort(key=lambda s: s.encode())
    pairs = [(i, os.path.join(folder, n), n) for i, n in enumerate(names)]
else:
    for arg in args:
        selector, path = arg.split("=", 1)
        pairs.append((int(selector), path, os.path.basename(path)))
for selector, path, name in pairs:
    with open(path, "rb") as f:
        body = f.read()
    with open(os.path.join(out, name.replace(os.sep, "_").replace(" ", "_")), "wb") as f:
        f.write(bytes([selector % 256]) + body)
