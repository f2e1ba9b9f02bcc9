#!/usr/bin/env python3
"""A term file (code page 932) written again as a tab-separated glossary with
the same entries: the first field, a tab, the second field with its
underscores turned into the blanks they stand for. Byte for byte what the
term file shows, so that both give the same hits.

Usage: bench/make-tab-copy.py TERM-FILE TAB-FILE
"""
import sys


def main():
    source, target = sys.argv[1], sys.argv[2]
    # Decoded, so that an underscore that is the trail byte of a double-byte
    # character is left alone; bytes outside the code page pass unchanged.
    text = open(source, "rb").read().decode("cp932", errors="surrogateescape")
    fields = text.split()
    lines = []
    for i in range(0, len(fields) - 1, 2):
        lines.append(fields[i] + "\t" + fields[i + 1].replace("_", " "))
    data = "\n".join(lines) + "\n"
    open(target, "wb").write(data.encode("cp932", errors="surrogateescape"))


if __name__ == "__main__":
    main()
