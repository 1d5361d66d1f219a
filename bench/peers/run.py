#!/usr/bin/env python3
"""Runs the peers' scenes beside Pillarleap's and prints medians.

Headless frames: the idle Game frame (21 bobbing columns, a character resting
on the first, 0.02 s steps in 1/60 s frames, no rendering) in LÖVE and in
Godot's server build, with all 21 columns in the physics world and with the
5 the engine's world holds, beside Pillarleap's BM_GameFrame60/21 (whose world
holds those 5 columns, the character and the camera). Runs are interleaved,
one of each in turn, and each figure is the median over the runs.

Window: cold start to the first drawn frame of a 540x960 window (process
start to exit) and peak resident memory, for the bare SDL program with a GL
renderer, LÖVE and Pillarleap (its MainMenu, `--frames 1`, with a fresh and
with an existing preference store), interleaved; the figures above the bare
program are medians of the run-by-run differences. Needs an X display
(DISPLAY, e.g. an Xvfb).

Drawn frame (--drawn): the play scene in a 540x960 window, the bot playing,
for 600 frames, against LÖVE drawing those very frames (`bench/peers/
love_drawn`: frame by frame the calls Pillarleap made, written by its
`--draw-list`, with its pictures). Pillarleap runs with `--record`, so its
frames are fixed 1/60 s steps paced to 60 a second and every run plays the
same frames; LÖVE is paced alike. Each figure is CPU
time (user + system, every thread: wait4's resource use of the whole
process) of the run minus that of a run of one frame, over the frames in
between, so that start-up and exit drop out; rounds interleaved, medians of
the rounds with their spread. Also needs an X display. With --drawn only
the drawn frame runs (add --frames-too and --window-too for the rest).

  python3 bench/peers/run.py [--build build-release] [--runs 9] [--window-runs 15] [--skip-window]
  python3 bench/peers/run.py --drawn [--drawn-runs 9] [--drawn-frames 600]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def run_timed(args, env=None):
    """Wall seconds and peak resident KiB of one process; None when it failed."""
    start = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        return None
    return wall, usage.ru_maxrss, out.decode()


def frames(args):
    if not shutil.which("love"):
        sys.exit("run.py: LÖVE is not installed (Debian package love)")
    build = os.path.join(root, args.build)
    bench = os.path.join(build, "bench", "game_frame_bench")
    peers = {
        "LÖVE, 21 columns in the world": ["love", os.path.join(here, "love"), "21", str(args.frames)],
        "LÖVE, the engine's 5 columns": ["love", os.path.join(here, "love"), "5", str(args.frames)],
    }
    godot = shutil.which("godot3-server")
    if godot:
        for n, label in ((21, "Godot server, 21 columns in the world"), (5, "Godot server, the engine's 5 columns")):
            peers[label] = ([godot, "--path", os.path.join(here, "godot"), "-s", "main.gd", "--fixed-fps", "60"],
                            {"PEER_COLUMNS": str(n), "PEER_FRAMES": str(args.frames)})
    results = {label: [] for label in peers}
    results["Pillarleap, BM_GameFrame60/21 (5 columns in its world)"] = []
    results["Pillarleap's bare-world reference (same bodies, same moves)"] = []
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "frame.json")
        for _ in range(args.runs):
            for label, spec in peers.items():
                cmd, extra = (spec, {}) if isinstance(spec, list) else spec
                r = run_timed(cmd, dict(os.environ, **extra))
                if r is None:
                    sys.exit(f"run.py: {label} failed: {' '.join(cmd)}")
                value = [line for line in r[2].split() if line.replace(".", "", 1).isdigit()]
                results[label].append(float(value[-1]))
            r = run_timed([bench, "--benchmark_filter=BM_GameFrame60/21/", f"--benchmark_out={out}",
                           "--benchmark_out_format=json"], env)
            if r is None:
                sys.exit("run.py: game_frame_bench failed")
            with open(out) as f:
                b = json.load(f)["benchmarks"][0]
            if b.get("error_occurred"):
                sys.exit("run.py: " + b.get("error_message", "game_frame_bench reported an error"))
            results["Pillarleap, BM_GameFrame60/21 (5 columns in its world)"].append(b["frame_us"])
            results["Pillarleap's bare-world reference (same bodies, same moves)"].append(b["reference_us"])
    print(f"Idle frame, µs per frame, median of {args.runs} interleaved runs (min–max):")
    for label, values in results.items():
        print(f"  {label}: {statistics.median(values):.2f} ({min(values):.2f}–{max(values):.2f})")


def run_cpu(args, env=None):
    """CPU seconds (user + system, all threads) of one process; None when it failed."""
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    return usage.ru_utime + usage.ru_stime


def spread(values, fmt="{:.3f}"):
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def drawn(args):
    if not shutil.which("love"):
        sys.exit("run.py: LÖVE is not installed (Debian package love)")
    build = os.path.join(root, args.build)
    game = args.game or os.path.join(build, "app", "pillarleap")
    tmp = tempfile.mkdtemp()
    listed = os.path.join(tmp, "frame")
    play = [game, "--scene", "Game", "--autoplay", "--size", "540x960", "--data", os.path.join(root, "data"),
            "--record", os.path.join(tmp, "run.txt")]
    n = args.drawn_frames
    # The frames LÖVE draws: those the runs below play.
    if run_cpu(play + ["--frames", str(n), "--draw-list", listed]) is None:
        sys.exit("run.py: pillarleap --draw-list failed")
    with open(os.path.join(listed, "draws.lua")) as f:
        text = f.read()
    stats_line = next((line for line in text.splitlines() if line.startswith("list.stats = ")), "")
    commands = {
        "Pillarleap": (play + ["--frames", str(n)], play + ["--frames", "1"]),
        **{f"Pillarleap, {os.path.basename(other)}": ([other] + play[1:] + ["--frames", str(n)],
                                                     [other] + play[1:] + ["--frames", "1"])
           for other in args.also},
        "LÖVE": (["love", os.path.join(here, "love_drawn"), listed, str(n)],
                 ["love", os.path.join(here, "love_drawn"), listed, "1"]),
    }
    per_frame = {k: [] for k in commands}
    for _ in range(args.drawn_runs):
        for label, (long_run, short_run) in commands.items():
            cpu = [run_cpu(long_run), run_cpu(short_run)]
            if None in cpu:
                sys.exit(f"run.py: {label} failed: {' '.join(long_run)}")
            per_frame[label].append((cpu[0] - cpu[1]) / (n - 1) * 1000)
    shutil.rmtree(tmp)
    ratios = [p / l for p, l in zip(per_frame["Pillarleap"], per_frame["LÖVE"])]
    print(f"Drawn play frame, 540x960 window on {os.environ.get('DISPLAY')}, CPU ms a frame (user + system, all "
          f"threads; {n}-frame run minus a 1-frame run), median of {args.drawn_runs} interleaved rounds (min–max):")
    for label, values in per_frame.items():
        print(f"  {label}: {spread(values)}")
    print(f"  Pillarleap / LÖVE: {spread(ratios, '{:.2f}')}×")
    for other in args.also:
        label = f"Pillarleap, {os.path.basename(other)}"
        mine = [a / b for a, b in zip(per_frame["Pillarleap"], per_frame[label])]
        print(f"  Pillarleap / {label}: {spread(mine, '{:.3f}')}×")
    print(f"  Pillarleap's frames (the device's counts): {stats_line[len('list.stats = '):]}")


def window(args):
    build = os.path.join(root, args.build)
    tmp = tempfile.mkdtemp()
    fresh = os.path.join(tmp, "fresh.sqlite3")
    kept = os.path.join(tmp, "kept.sqlite3")
    game = [os.path.join(build, "app", "pillarleap"), "--frames", "1", "--scene", "MainMenu", "--size", "540x960",
            "--data", os.path.join(root, "data"), "--prefs"]
    commands = {
        "bare SDL2 + GL": [os.path.join(build, "bench", "bare_sdl_start"), "--window"],
        "LÖVE": ["love", os.path.join(here, "love_window")],
        "Pillarleap, fresh store": game + [fresh],
        "Pillarleap, existing store": game + [kept],
    }
    run_timed(game + [kept])  # the existing store, made once
    walls = {k: [] for k in commands}
    peaks = {k: [] for k in commands}
    # The order turns by one each round: a window start that comes right
    # after another one pays a few ms more wall time, so no program may
    # always follow the same one. Each start waits a moment for the X server
    # to settle from the last.
    labels = list(commands)
    for round_ in range(args.window_runs):
        shift = round_ % len(labels)
        for label in labels[shift:] + labels[:shift]:
            cmd = commands[label]
            time.sleep(0.1)
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(fresh + suffix):
                    os.remove(fresh + suffix)
            r = run_timed(cmd)
            if r is None:
                sys.exit(f"run.py: {label} failed: {' '.join(cmd)}")
            walls[label].append(r[0] * 1000)
            peaks[label].append(r[1] / 1024)
    shutil.rmtree(tmp)
    base = "bare SDL2 + GL"
    print(f"Window 540x960 on {os.environ.get('DISPLAY')}: process start to exit after the first drawn frame, "
          f"median of {args.window_runs} interleaved runs; peak resident memory:")
    for label in commands:
        over = [w - b for w, b in zip(walls[label], walls[base])]
        mem = [m - b for m, b in zip(peaks[label], peaks[base])]
        extra = "" if label == base else (f"; +{statistics.median(over):.1f} ms over bare "
                                          f"({min(over):.1f}–{max(over):.1f}), "
                                          f"+{statistics.median(mem):.1f} MiB above its floor")
        print(f"  {label}: {statistics.median(walls[label]):.1f} ms, {statistics.median(peaks[label]):.1f} MiB{extra}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build-release")
    p.add_argument("--runs", type=int, default=9)
    p.add_argument("--frames", type=int, default=60000)
    p.add_argument("--window-runs", type=int, default=15)
    p.add_argument("--skip-window", action="store_true")
    p.add_argument("--drawn", action="store_true", help="the drawn play frame against LÖVE's (only it, unless "
                   "--frames-too / --window-too)")
    p.add_argument("--frames-too", action="store_true")
    p.add_argument("--window-too", action="store_true")
    p.add_argument("--drawn-runs", type=int, default=9)
    p.add_argument("--drawn-frames", type=int, default=600)
    p.add_argument("--game", help="the pillarleap executable (default: BUILD/app/pillarleap)")
    p.add_argument("--also", action="append", default=[], metavar="EXECUTABLE",
                   help="another pillarleap build to run in the same rounds of the drawn frame (e.g. without a trick)")
    args = p.parse_args()
    if args.drawn:
        if not os.environ.get("DISPLAY"):
            sys.exit("run.py: the drawn frame needs an X display (DISPLAY)")
        drawn(args)
        if not args.frames_too and not args.window_too:
            return
        args.skip_window = not args.window_too
        if not args.frames_too:
            if not args.skip_window:
                window(args)
            return
    frames(args)
    if not args.skip_window:
        if not os.environ.get("DISPLAY"):
            sys.exit("run.py: the window figures need an X display (DISPLAY)")
        window(args)


if __name__ == "__main__":
    main()
