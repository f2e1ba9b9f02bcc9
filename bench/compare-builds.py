#!/usr/bin/env python3
"""Two builds of glossik-search side by side with grep -F -c.

Usage: bench/compare-builds.py BEFORE-BINARY AFTER-BINARY FILE... [--runs N]
                                [--text TEXT[:prefix]]...

Prints a Markdown table per file: for each search text and mode, the hit
counts of both builds (which must agree) and the medians of wall time and of
processor time (user + system) of the three commands, with the ratios.

The three commands take turns run by run, in an order that changes every
run, so that load from elsewhere on a shared machine falls on all of them;
processor time is the steadier figure there. Each writes into a pipe that is
read to the end, as a user's pipeline would. The text is given as typed
(UTF-8, converted by the companion) to the builds and as code page 932 bytes
to grep.
"""
import argparse
import os
import random
import statistics
import subprocess
import time

# ASCII and kana/kanji texts take the byte path; 髙 and ≒ (stored under two
# codes) and 神 (which has a compatibility twin) the path that matches every
# code of a character.
CASES = [("to", ""), ("xylophone", ""), ("日本", ""), ("qqzq", ""), ("to", "--prefix"),
         ("日本", "--prefix"), ("髙", ""), ("≒", ""), ("神", ""), ("神", "--prefix")]


def run(argv, env=None):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read()
    proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    return out, wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--text", action="append", default=[],
                        help="a text to time instead of the usual set; TEXT:prefix for prefix search")
    args = parser.parse_args()
    cases = [(t[: -len(":prefix")], "--prefix") if t.endswith(":prefix") else (t, "")
             for t in args.text] or CASES
    grep_env = dict(os.environ, LC_ALL="C")
    build_env = dict(os.environ, LC_ALL="C.UTF-8")
    rng = random.Random(1)
    print("| file | text | mode | hits before / after | before ms | after ms | grep ms "
          "| after / before (wall) | after / before (cpu) | after / grep (wall) |")
    print("| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    for path in args.files:
        for text, mode in cases:
            flags = [mode] if mode else []
            cmds = {
                "before": ([args.before, *flags, "--count", "--file", path, text], build_env),
                "after": ([args.after, *flags, "--count", "--file", path, text], build_env),
                "grep": (["grep", "-F", "-c", text.encode("cp932", "replace"), path], grep_env),
            }
            hits = {n: run(*cmds[n])[0].decode().strip() for n in ("before", "after")}
            walls = {n: [] for n in cmds}
            cpus = {n: [] for n in cmds}
            for _ in range(args.runs):
                order = list(cmds)
                rng.shuffle(order)
                for n in order:
                    _, wall, cpu = run(*cmds[n])
                    walls[n].append(wall)
                    cpus[n].append(cpu)
            w = {n: statistics.median(v) for n, v in walls.items()}
            c = {n: statistics.median(v) for n, v in cpus.items()}
            print(f"| {os.path.basename(path)} | {text} | {mode or 'regular'} "
                  f"| {hits['before']} / {hits['after']} | {w['before'] * 1000:.1f} "
                  f"| {w['after'] * 1000:.1f} | {w['grep'] * 1000:.1f} "
                  f"| {w['after'] / w['before']:.2f} | {c['after'] / max(c['before'], 1e-9):.2f} "
                  f"| {w['after'] / w['grep']:.2f} |", flush=True)


if __name__ == "__main__":
    main()
