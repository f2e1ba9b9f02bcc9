#!/usr/bin/env python3
"""The companion's regular search in a UTF-8 file against a reference made
with Python's unicodedata: a field holds the text when the text's NFC, with
the Windows forms of the code page's twins, stands in the field's. Random
fields of bases, marks that join them or not, Å and the broken bar in each
of their forms, written composed or decomposed; random texts of one or two
characters (no more than 4 bytes, so that no shorter text is tried).

Usage: nfc_reference_test.py PATH/TO/glossik-search
Exit status: 0 every text found what the reference finds, 1 otherwise."""

import os
import random
import subprocess
import sys
import tempfile
import unicodedata

# The Linux forms the search takes as the code page's own (see
# core/src/text/UnicodeForms.h); only those in the alphabet matter.
WINDOWS = {"\u00a6": "\uffe4", "\u00c5": "\u212b"}
ALPHABET = ["a", "A", "e", "o", "q", "x", "_", "か", "は", "\u0301", "\u030a", "\u0308",
            "\u0323", "\u3099", "\u309a", "\u00c5", "\u212b", "\u00e1", "\u00a6", "\uffe4"]


def canonical(text):
    return "".join(WINDOWS.get(c, c) for c in unicodedata.normalize("NFC", text))


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print(__doc__, file=sys.stderr)
        return 2
    program = sys.argv[1]
    rng = random.Random(20270103)
    firsts = []
    for _ in range(300):
        field = "".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 5)))
        if rng.random() < 0.5:
            field = unicodedata.normalize("NFD", field)
        firsts.append(field)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "g.tsv")
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            for i, field in enumerate(firsts):
                out.write(f"{field}\tT{i}\n")
        tried = 0
        while tried < 150:
            text = "".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 2)))
            if unicodedata.combining(text[0]) or len(text.encode()) > 4:
                continue
            tried += 1
            want = sorted(f"T{i}" for i, f in enumerate(firsts)
                          if canonical(text) in canonical(f))
            run = subprocess.run([program, "-e", "utf-8", "-F", "tab", "-f", path, text],
                                 capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
            got = sorted(line.split(b"\t")[1].decode() for line in run.stdout.splitlines())
            if got != want:
                failures += 1
                extra = [ascii(firsts[int(t[1:])]) for t in set(got) - set(want)][:3]
                missing = [ascii(firsts[int(t[1:])]) for t in set(want) - set(got)][:3]
                print(f"FAIL - {ascii(text)}: found too {extra}, missed {missing}")
    print(f"nfc-reference: {tried - failures} of {tried} texts found what NFC finds")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
