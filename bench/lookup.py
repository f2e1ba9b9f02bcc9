#!/usr/bin/env python3
"""How fast a look-up from outside reaches the open window.

Opens the window on a private Xvfb with a large glossary as word.txt, then
times, alternating two words with different hit counts:
  - `glossik WORD` from its start to the moment the window draws the new hit
    count (the window logs each paint of its status text with a monotonic
    time when GLOSSIK_STATUS_TRACE is set), and to the command's own return;
  - the same search typed into the window: from xdotool's Return to the
    hit count drawn.

Usage: bench/lookup.py PATH/TO/glossik GLOSSARY [RUNS]
Targets: at most 100 ms median to the hit count drawn, 30 ms to the return.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ["to", "japan"]  # different hit counts, so each search repaints


def last_paint(trace):
    try:
        with open(trace, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    if not lines:
        return None
    ns, _, text = lines[-1].partition(" ")
    return int(ns), text


def wait_paint(trace, after_ns, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        paint = last_paint(trace)
        if paint and paint[0] > after_ns and "件" in paint[1]:
            return paint
        time.sleep(0.001)
    raise SystemExit("no hit count drawn within %.0f s" % timeout)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program = os.path.realpath(sys.argv[1])
    glossary = os.path.realpath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    work = tempfile.mkdtemp(prefix="glossik-lookup-bench.")
    os.symlink(glossary, os.path.join(work, "word.txt"))
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    trace = os.path.join(work, "trace")
    display = ":%d" % (170 + os.getpid() % 20)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(work, "config"), QT_QPA_PLATFORM="xcb",
               GLOSSIK_STATUS_TRACE=trace, LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    try:
        time.sleep(1)
        window = subprocess.Popen([program], cwd=work, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(window.pid)],
                             env=env, capture_output=True, text=True).stdout.split()[0]
        handed, returned, typed = [], [], []
        for i in range(runs + 2):  # the first two warm the file cache and the buffers
            word = WORDS[i % 2]
            start = time.monotonic_ns()
            subprocess.run([program, word], cwd=work, env=env, check=True)
            back = time.monotonic_ns()
            drawn = wait_paint(trace, start)[0]
            if i >= 2:
                handed.append((drawn - start) / 1e6)
                returned.append((back - start) / 1e6)
        for i in range(runs + 2):
            word = WORDS[i % 2]
            subprocess.run(["xdotool", "key", "--window", wid, "Escape"], env=env, check=True)
            subprocess.run(["xdotool", "type", "--window", wid, word], env=env, check=True)
            start = time.monotonic_ns()
            subprocess.run(["xdotool", "key", "--window", wid, "Return"], env=env, check=True)
            drawn = wait_paint(trace, start)[0]
            if i >= 2:
                typed.append((drawn - start) / 1e6)
        hits = {last_paint(trace)[1]}
        print("glossary %s, %d runs, words %s (last: %s)" % (glossary, runs, WORDS, hits.pop()))
        for name, values, target in [
            ("glossik WORD -> hit count drawn", handed, 100),
            ("glossik WORD -> command returned", returned, 30),
            ("typed Return -> hit count drawn", typed, None),
        ]:
            values.sort()
            print("%-34s median %6.1f ms  min %6.1f  p90 %6.1f%s" % (
                name, statistics.median(values), values[0], values[int(len(values) * 0.9) - 1],
                "  (target <= %d ms)" % target if target else ""))
    finally:
        if window:
            window.kill()
            window.wait()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
