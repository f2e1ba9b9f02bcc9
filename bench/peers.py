#!/usr/bin/env python3
"""glossik-search against its peers on the same files, one run of each in turn.

Usage: bench/peers.py AFTER-BINARY FILE... [--before BINARY] [--runs N]
                      [--text TEXT[:prefix]]...

For each file and text: the companion's --count (and an earlier build's,
with --before), `LC_ALL=C grep -F -c`, ripgrep's -c with and without a
memory map, ugrep's -c, and a plain read of the file (`dd bs=128k`). The
commands take turns run by run, in an order that changes every run, so
that load from elsewhere falls on all of them alike; each writes into a
pipe that is read to the end (GNU grep stops at the first match when it
writes to /dev/null). Prints medians of wall time in ms and the ratios of
the companion to each peer. A code page 932 text goes to grep and ugrep as
its bytes and to ripgrep as a byte pattern, (?-u)\\x93\\xfa...; the companion
gets it as typed, in UTF-8.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import time

CASES = [("to", ""), ("xylophone", ""), ("日本", ""), ("qqzq", ""), ("to", "--prefix")]


def run(argv, env):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read()
    proc.stdout.close()
    proc.wait()
    return out, time.perf_counter() - start


def commands(args, path, text, mode):
    raw = text.encode("cp932")
    pattern = "(?-u)" + "".join(f"\\x{b:02x}" for b in raw)
    utf8 = dict(os.environ, LC_ALL="C.UTF-8")
    c = dict(os.environ, LC_ALL="C")
    byte_arg = os.fsdecode(raw)
    companion = ["--count", "--file", path] + ([mode] if mode else []) + [text]
    cmds = {"glossik": ([args.after] + companion, utf8)}
    if args.before:
        cmds["before"] = ([args.before] + companion, utf8)
    if mode:  # the peers have no prefix search of a field: compare with the plain read only
        cmds["dd"] = (["dd", f"if={path}", "of=/dev/null", "bs=128k", "status=none"], c)
        return cmds
    cmds["grep"] = (["grep", "-F", "-c", "--", byte_arg, path], c)
    if shutil.which("rg"):
        if raw.isascii():
            cmds["rg"] = (["rg", "-c", "-F", "--no-mmap", "--", text, path], c)
            cmds["rg mmap"] = (["rg", "-c", "-F", "--mmap", "--", text, path], c)
        else:
            cmds["rg"] = (["rg", "-c", "--no-mmap", "--", pattern, path], c)
            cmds["rg mmap"] = (["rg", "-c", "--mmap", "--", pattern, path], c)
    if shutil.which("ugrep"):
        cmds["ugrep"] = (["ugrep", "-c", "-F", "--", byte_arg, path], c)
    cmds["dd"] = (["dd", f"if={path}", "of=/dev/null", "bs=128k", "status=none"], c)
    return cmds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("after")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--before")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--text", action="append", default=[])
    args = parser.parse_args()
    cases = [(t[: -len(":prefix")], "--prefix") if t.endswith(":prefix") else (t, "")
             for t in args.text] or CASES
    rng = random.Random(1)
    for path in args.files:
        for text, mode in cases:
            cmds = commands(args, path, text, mode)
            times = {name: [] for name in cmds}
            names = list(cmds)
            for _ in range(args.runs):
                rng.shuffle(names)
                for name in names:
                    argv, env = cmds[name]
                    _, wall = run(argv, env)
                    times[name].append(wall * 1000)
            med = {name: statistics.median(v) for name, v in times.items()}
            ratios = ", ".join(f"/{n} {med['glossik'] / med[n]:.2f}" for n in med if n != "glossik")
            cells = ", ".join(f"{n} {m:.2f}" for n, m in med.items())
            print(f"{os.path.basename(path)} | {text} {mode} | {cells} | {ratios}", flush=True)


if __name__ == "__main__":
    main()
