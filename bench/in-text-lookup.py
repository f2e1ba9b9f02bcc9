#!/usr/bin/env python3
"""How fast `glossik --in-text --selection` lists a sentence's terms in the
open window, its index built.

Opens the window on a private Xvfb (-displayfd) with the glossary as
word.txt, puts one of two sentences with different term counts in the
primary selection (xclip), and times `glossik --in-text --selection` from
its start to the moment the window draws the new count (GLOSSIK_STATUS_TRACE,
as bench/lookup.py reads it). The first look-up builds the index and is
reported on its own.

Usage: bench/in-text-lookup.py PATH/TO/glossik GLOSSARY [RUNS]
Target: at most 100 ms median with the window open and the index built.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lookup import last_paint, wait_paint  # noqa: E402

SENTENCES = [
    "「印刷ジョブを削除してからプリンタを再起動します。」",
    "設定ファイルを保存しないで終了すると、変更は失われます。",
]


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program = os.path.realpath(sys.argv[1])
    glossary = os.path.realpath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    work = tempfile.mkdtemp(prefix="glossik-in-text-bench.")
    os.symlink(glossary, os.path.join(work, "word.txt"))
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    trace = os.path.join(work, "trace")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_STATE_HOME=os.path.join(work, "state"), QT_QPA_PLATFORM="xcb",
               GLOSSIK_STATUS_TRACE=trace, LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    window = None
    try:
        window = subprocess.Popen([program], cwd=work, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        first, listed, counts = None, [], set()
        for i in range(runs + 1):
            sentence = SENTENCES[i % 2]
            subprocess.run(["xclip", "-selection", "primary"], input=sentence.encode(), env=env,
                           check=True)
            start = time.monotonic_ns()
            subprocess.run([program, "--in-text", "--selection"], cwd=work, env=env, check=True)
            drawn, text = wait_paint(trace, start, timeout=30)
            counts.add(text)
            ms = (drawn - start) / 1e6
            if i == 0:
                first = ms
            else:
                listed.append(ms)
        listed.sort()
        print("glossary %s, %d runs, counts drawn %s" % (glossary, runs, sorted(counts)))
        print("first look-up, index built:     %7.1f ms" % first)
        print("glossik --in-text --selection -> count drawn: median %6.1f ms  min %6.1f  "
              "p90 %6.1f  (target <= 100 ms)" % (statistics.median(listed), listed[0],
                                                  listed[int(len(listed) * 0.9) - 1]))
    finally:
        if window:
            window.kill()
            window.wait()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
