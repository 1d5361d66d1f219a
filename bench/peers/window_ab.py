#!/usr/bin/env python3
"""Window start and peak memory of two builds side by side, with the bare
SDL+GL program and LÖVE in the same run.

The figures of run.py's window rows (a 540x960 window, MainMenu, `--frames 1`,
process start to exit; peak resident memory), for this build and another
(a build of main, say), interleaved run by run; each figure over the bare
program is the median of the run-by-run differences, with their spread.
Needs an X display (DISPLAY, e.g. an Xvfb) and LÖVE.

  python3 bench/peers/window_ab.py --build build --reference /work/main/build [--runs 15] [--cpus 2,3,4]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def run_timed(args):
    start = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("window_ab.py: failed: " + " ".join(args))
    return wall * 1000, usage.ru_maxrss / 1024, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build")
    p.add_argument("--reference", required=True)
    p.add_argument("--runs", type=int, default=15)
    p.add_argument("--cpus", default="", help="taskset's list of cores for every run (default: all)")
    a = p.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("window_ab.py: needs an X display (DISPLAY)")
    tmp = tempfile.mkdtemp()

    def game(build, store):
        return [os.path.join(root, build, "app", "pillarleap"), "--frames", "1", "--scene", "MainMenu", "--size",
                "540x960", "--data", os.path.join(root, "data"), "--prefs", os.path.join(tmp, store)]

    commands = {
        "bare SDL2 + GL": [os.path.join(root, a.build, "bench", "bare_sdl_start"), "--window"],
        "LÖVE": ["love", os.path.join(here, "love_window")],
        "reference build": game(a.reference, "reference.sqlite3"),
        "this build": game(a.build, "this.sqlite3"),
    }
    for label in ("reference build", "this build"):
        run_timed(commands[label])  # each store made once: both runs start with an existing one
    pin = ["taskset", "-c", a.cpus] if a.cpus else []
    walls = {k: [] for k in commands}
    peaks = {k: [] for k in commands}
    cpus = {k: [] for k in commands}
    # The two builds swap places every other round: a window start pays a
    # few milliseconds more wall time when another window start ran just
    # before it (the X server still letting that window go), which with a
    # fixed order would fall on the same build every time (the same build
    # measured against itself came out +6 ms in the later place).
    for i in range(a.runs):
        order = ["bare SDL2 + GL", "LÖVE"] + (["reference build", "this build"] if i % 2 == 0 else
                                             ["this build", "reference build"])
        for label in order:
            cmd = commands[label]
            time.sleep(0.1)  # lets the X server finish with the last window first
            wall, peak, cpu = run_timed(pin + cmd)
            walls[label].append(wall)
            peaks[label].append(peak)
            cpus[label].append(cpu)
    shutil.rmtree(tmp)
    base = "bare SDL2 + GL"
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {a.runs} interleaved runs, cores {a.cpus or 'all'}, "
          f"DISPLAY {os.environ.get('DISPLAY')}; medians (min..max of the run-by-run differences):")
    for label in commands:
        over = [w - b for w, b in zip(walls[label], walls[base])]
        mem = [m - b for m, b in zip(peaks[label], peaks[base])]
        extra = "" if label == base else (f"; +{statistics.median(over):.1f} ms over bare ({min(over):.1f}..{max(over):.1f}), "
                                          f"+{statistics.median(mem):.1f} MiB ({min(mem):.1f}..{max(mem):.1f})")
        print(f"  {label}: {statistics.median(walls[label]):.1f} ms, {statistics.median(peaks[label]):.1f} MiB{extra}")
    # On a busy machine the wall times wander with the load; the processor
    # time each process used (user and system, all its threads) wanders less.
    print("  processor time (user + system), over bare:")
    for label in commands:
        if label == base:
            print(f"    {label}: {statistics.median(cpus[label]):.1f} ms")
            continue
        over = [c - b for c, b in zip(cpus[label], cpus[base])]
        print(f"    {label}: +{statistics.median(over):.1f} ms ({min(over):.1f}..{max(over):.1f})")
    for what, series in (("wall", walls), ("processor", cpus)):
        d = [t - r for t, r in zip(series["this build"], series["reference build"])]
        print(f"  this build against the reference, {what} time: {statistics.median(d):+.1f} ms ({min(d):.1f}..{max(d):.1f})")


if __name__ == "__main__":
    main()
