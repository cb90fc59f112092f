#!/usr/bin/env python3
"""Writes the fuzzer's starting inputs: each a selector byte and a whole file.

    make_seeds.py OUT_DIR SELECTOR=FILE ...
"""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for arg in sys.argv[2:]:
    selector, path = arg.split("=", 1)
    with open(path, "rb") as f:
        body = f.read()
    with open(os.path.join(out, os.path.basename(path)), "wb") as f:
        f.write(bytes([int(selector)]) + body)
