#!/usr/bin/env python3
"""Where the heap stands at its peak, by what allocated it, from heaptrack.

Runs one command under heaptrack (Debian package heaptrack), takes the
allocations live at the moment of the peak (heaptrack_print's collapsed
stacks, peak cost) and adds them up by the first rule whose function name
appears in each stack: decoded pictures, the driver's copy made at upload,
sounds, fonts, the window and its GL context, and the rest.

  python3 bench/heap_breakdown.py -- build/app/pillarleap --frames 1 --scene MainMenu \\
      --size 540x960 --data data --prefs /tmp/store.sqlite3

Needs an X display for a window (DISPLAY, e.g. an Xvfb).
"""
import collections
import os
import subprocess
import sys
import tempfile

RULES = [
    ("pictures decoded (CPU copies)", ("Sprite::decodeNow", "decodePng", "Sprite::image")),
    ("driver's copy of uploaded pictures", ("createTexture",)),
    ("sounds", ("AudioClip", "AudioDevice", "audio")),
    ("fonts and text", ("Font", "TTF_")),
    ("window and GL context", ("createWindow",)),
    ("preference store", ("sqlite",)),
    ("data files", ("DataFiles",)),
    ("scene load", ("SceneLoader", "loadScene")),
]


def main():
    if "--" not in sys.argv:
        sys.exit(__doc__)
    command = sys.argv[sys.argv.index("--") + 1:]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "run")
        subprocess.run(["heaptrack", "-o", out] + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        data = [f for f in os.listdir(tmp) if f.startswith("run")][0]
        stacks = os.path.join(tmp, "stacks.txt")
        subprocess.run(["heaptrack_print", "-f", os.path.join(tmp, data), "--print-peaks", "0", "--print-allocators",
                        "0", "--print-temporary", "0", "--print-leaks", "0", "--print-histogram", "0", "-F", stacks,
                        "--flamegraph-cost-type", "peak"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        sums = collections.Counter()
        with open(stacks) as f:
            for line in f:
                stack, _, cost = line.rstrip().rpartition(" ")
                kind = next((name for name, needles in RULES if any(n in stack for n in needles)), "the rest")
                sums[kind] += int(cost)
    for kind, total in sums.most_common():
        print(f"  {kind}: {total / 2**20:.2f} MiB")
    print(f"  heap at its peak: {sum(sums.values()) / 2**20:.2f} MiB")


if __name__ == "__main__":
    main()
