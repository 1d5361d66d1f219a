#!/usr/bin/env python3
"""A start trick's worth: the same start with and without it, interleaved.

Runs builds of the game that differ in one trick each (built beforehand, see
below) and the bare SDL program, one of each in turn, and prints each one's
start over the bare program and its difference from the build with every
trick (`base`): medians of the run-by-run differences, with their spread.

  python3 bench/start_tricks.py --runs 21 --cpus 2,3,4 --mode headless --variants DIR

`--mode headless` times `--headless --frames 1 --screenshot FILE` of
MainMenu (the bench's cold start, SDL's dummy video driver); `--mode window`
a 540x960 window's `--frames 1` (needs DISPLAY). DIR holds the executables
`base`, `nohelp` (pictures decoded on the main thread: SpriteDecoder's
maxThreads 0), `nostrips` (the screenshot compressed in one strip:
encodePng's maxStrips 1) and `zipatstart` (libzip loaded at every start, as
a linked library would be: loadLibzip called from a static initialiser of
data_archive.cpp), each built from the same tree with that one change.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_timed(args, env):
    start = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, _ = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("start_tricks.py: failed: " + " ".join(args))
    return (time.perf_counter() - start) * 1000


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--runs", type=int, default=21)
    p.add_argument("--cpus", default="2,3,4")
    p.add_argument("--mode", choices=("headless", "window"), default="headless")
    p.add_argument("--variants", required=True)
    p.add_argument("--build", default="build", help="where bench/bare_sdl_start is")
    a = p.parse_args()
    tmp = tempfile.mkdtemp()
    window = a.mode == "window"

    def game(exe, i):
        c = [exe, "--frames", "1", "--scene", "MainMenu", "--data", os.path.join(root, "data"), "--prefs",
             os.path.join(tmp, f"{i}.sqlite3")]
        return c + (["--size", "540x960"] if window else ["--headless", "--screenshot", os.path.join(tmp, f"{i}.png")])

    bare = os.path.join(root, a.build, "bench", "bare_sdl_start")
    commands = {"bare": [bare, "--window"] if window else [bare, os.path.join(tmp, "bare.png")]}
    for i, name in enumerate(("base", "nohelp", "nostrips", "zipatstart")):
        commands[name] = game(os.path.join(a.variants, name), i)
    env = dict(os.environ) if window else dict(os.environ, SDL_VIDEODRIVER="dummy")
    for cmd in commands.values():
        run_timed(cmd, env)  # stores made, files cached
    walls = {k: [] for k in commands}
    for _ in range(a.runs):
        for label, cmd in commands.items():
            walls[label].append(run_timed(["taskset", "-c", a.cpus] + cmd, env))
    shutil.rmtree(tmp)
    print(f"{a.mode}, cores {a.cpus}, {a.runs} interleaved runs, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    for label in commands:
        over = [w - b for w, b in zip(walls[label], walls["bare"])]
        less = [w - b for w, b in zip(walls[label], walls["base"])]
        print(f"  {label}: {statistics.median(walls[label]):.1f} ms; over bare +{statistics.median(over):.1f} "
              f"({min(over):.1f}..{max(over):.1f}); against base {statistics.median(less):+.1f} "
              f"({min(less):.1f}..{max(less):.1f})")


if __name__ == "__main__":
    main()
