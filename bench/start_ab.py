#!/usr/bin/env python3
"""Cold start of several builds interleaved with the bare SDL program: wall
time, CPU time (user + system, all threads) and peak resident memory of the
whole process, MainMenu to its first drawn frame and exit. Medians, with the
min..max of the run-by-run differences to the first build named. Headless
(`--headless --frames 1 --screenshot`) by default; with --window a 540x960
window (`--frames 1`, needs DISPLAY, e.g. an Xvfb), each build's store made
once before the runs.

  python3 bench/start_ab.py [--window] [--runs 21] [--cpus 2,3,4] \\
      before=/path/to/old/build/app/pillarleap this=build/app/pillarleap
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--window", action="store_true")
    p.add_argument("--runs", type=int, default=21)
    p.add_argument("--cpus", default="", help="taskset's list of cores for every run (default: all)")
    p.add_argument("--bare", default=os.path.join(root, "build", "bench", "bare_sdl_start"))
    p.add_argument("--data", default=os.path.join(root, "data"))
    p.add_argument("builds", nargs="+", help="label=path of a pillarleap binary")
    a = p.parse_args()
    if a.window and not os.environ.get("DISPLAY"):
        sys.exit("start_ab.py: --window needs an X display (DISPLAY)")
    builds = [b.split("=", 1) for b in a.builds]
    tmp = tempfile.mkdtemp()
    pin = ["taskset", "-c", a.cpus] if a.cpus else []

    def run(args):
        start = time.perf_counter()
        proc = subprocess.Popen(pin + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("start_ab.py: failed: " + " ".join(args))
        return (time.perf_counter() - start) * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss / 1024

    commands = {"bare": [a.bare, "--window"] if a.window else [a.bare, os.path.join(tmp, "bare.png")]}
    for label, binary in builds:
        if a.window:
            commands[label] = [binary, "--frames", "1", "--scene", "MainMenu", "--size", "540x960", "--data", a.data,
                               "--prefs", os.path.join(tmp, label + ".sqlite3")]
        else:
            commands[label] = [binary, "--headless", "--frames", "1", "--scene", "MainMenu", "--data", a.data,
                               "--screenshot", os.path.join(tmp, label + ".png")]
    if a.window:
        for label, _ in builds:
            run(commands[label])  # every run starts with an existing store
    results = {k: [] for k in commands}
    for _ in range(a.runs):
        for label, command in commands.items():
            results[label].append(run(command))

    kind = f"window 540x960 on {os.environ.get('DISPLAY')}" if a.window else "headless"
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {kind}, {a.runs} interleaved runs, "
          f"cores {a.cpus or 'all'}; medians (min..max of the run-by-run differences):")
    first = builds[0][0]
    for label, rows in results.items():
        wall, cpu, peak = (statistics.median(r[i] for r in rows) for i in range(3))
        line = f"  {label}: wall {wall:.1f} ms, CPU {cpu:.1f} ms, peak {peak:.1f} MiB"
        if label != "bare":
            over = [r[0] - b[0] for r, b in zip(rows, results["bare"])]
            line += f"; wall over bare {statistics.median(over):+.1f} ms ({min(over):+.1f}..{max(over):+.1f})"
        if label not in ("bare", first):
            parts = []
            for i, (name, unit, digits) in enumerate((("wall", "ms", 1), ("CPU", "ms", 1), ("peak", "MiB", 2))):
                d = [r[i] - f[i] for r, f in zip(rows, results[first])]
                parts.append(f"{name} {statistics.median(d):+.{digits}f} {unit} ({min(d):+.{digits}f}..{max(d):+.{digits}f})")
            line += f"; against {first}: " + ", ".join(parts)
        print(line)


if __name__ == "__main__":
    main()
