#!/usr/bin/env python3
"""Measures the game's difficulty with the autoplay bot and writes docs/difficulty.md.

It runs the built game headless (it builds nothing): 20 seeds at each of the
skills 0.5, 0.7, 0.9 and 1.0 for 600 simulated seconds, plus shorter runs of
the same seeds at skill 0.9 (the level it has reached after 1, 2, ... 10
minutes) and at skill 1.0 (after 5 minutes). A run is one JSON line from
`pillarleap --headless --autoplay --bot-skill S --seconds T --seed N`; a
seed and a skill replay the same run, so a shorter run is the start of the
longer one. From the summaries it writes a table per skill, the targets the
shipped data is tuned to and whether each is met, and the perfect window in
frames of hold time computed from the scene data.

Same binary and same data give the same file: nothing in it depends on the
wall clock or on the order in which the runs finish.

    python3 tools/tune.py [--binary build/app/pillarleap] [--jobs N] [--data FOLDER] [--out docs/difficulty.md]
"""

import argparse
import concurrent.futures
import json
import math
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKILLS = (0.5, 0.7, 0.9, 1.0)
SEEDS = tuple(range(1, 21))
SECONDS = 600
TIMELINE = tuple(range(60, SECONDS + 1, 60))  # skill 0.9's level after each minute
FRAME = 1 / 60  # the headless frame time, as a player's display shows frames
PHYSICS_GRAVITY = 9.81  # the engine's world gravity; bodies scale it by gravityScale


def run(job):
    binary, data, skill, seconds, seed = job
    cmd = [binary, "--headless", "--autoplay", "--bot-skill", f"{skill:g}", "--seconds", str(seconds),
           "--seed", str(seed)]
    if data:
        cmd += ["--data", data]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    out = subprocess.run(cmd, capture_output=True, text=True, env=env)
    for line in out.stdout.splitlines():
        line = line.strip()
        if line.startswith("{"):
            summary = json.loads(line)
            summary.pop("wallSeconds", None)
            return summary
    raise RuntimeError(f"{' '.join(cmd)}: no summary line (exit {out.returncode}): {out.stderr[-400:]}")


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f"tune.py: {path}: {e}")


def find_component(objects, kind):
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == kind:
                return o, c
        found = find_component(o.get("children", []), kind)
        if found:
            return found
    return None


def field(component, name, default, where):
    value = component.get(name, default)
    if value is None:
        sys.exit(f"tune.py: {where}: no field {name}")
    return value


class Tuning:
    """The tuning values the table depends on, read from the scene data."""

    def __init__(self, data):
        path = os.path.join(data, "scenes", "Game.json")
        scene = load_json(path)
        found = find_component(scene.get("objects", []), "PLPGameController")
        if not found:
            sys.exit(f"tune.py: {path}: no PLPGameController")
        c = found[1]
        w = f"{path}: PLPGameController"
        self.gaps = field(c, "columnGapRange", [3, 7], w)
        self.heights = field(c, "columnHeightRange", [-4, 0], w)
        self.height_step = field(c, "columnHeightIncrease", [-0.2, 0.2], w)
        self.height_max = field(c, "columnHeightMax", [-4, 1], w)
        self.moving = field(c, "movingColumnChance", 0, w)
        self.moving_step = field(c, "increaseMovingColumnChance", 0.05, w)
        self.level_every = field(c, "levelUpEveryScore", 1000, w)
        bonuses = field(c, "landingBonuses", None, w)
        if not bonuses:
            sys.exit(f"tune.py: {w}: landingBonuses is empty")
        self.bonuses = [(b.get("landDistance", 0.5), b.get("bonusValue", 100)) for b in bonuses]
        self.perfect = self.bonuses[0][0]
        # Every selectable character: the first one's values, checked to be everyone's.
        players = [o for o in scene.get("objects", []) if o.get("tag") == "Player"]
        if not players:
            sys.exit(f"tune.py: {path}: no object tagged Player")
        values = set()
        for p in players:
            pw = f"{path}: {p.get('name')}"
            body = next((x for x in p.get("components", []) if x.get("type") == "Rigidbody2D"), None)
            hero = next((x for x in p.get("components", []) if x.get("type") == "PLPPlayer"), None)
            box = next((x for x in p.get("components", []) if x.get("type") == "BoxCollider2D"), None)
            if not body or not hero or not box:
                sys.exit(f"tune.py: {pw}: needs Rigidbody2D, BoxCollider2D and PLPPlayer")
            values.add((body.get("gravityScale", 1), hero.get("jumpChargeSpeed", 30), hero.get("jumpChargeMax", 20),
                        hero.get("moveSpeed", 4), tuple(box.get("size", [1, 1]))))
        if len(values) != 1:
            sys.exit(f"tune.py: {path}: the characters differ in gravity, charge, speed or size: {sorted(values)}")
        scale, self.charge_speed, self.charge_max, self.speed, self.player_size = values.pop()
        self.gravity = PHYSICS_GRAVITY * scale
        self.gravity_scale = scale
        column = load_json(os.path.join(data, "templates", "Column.json"))
        found = find_component([column], "BoxCollider2D")
        self.column_width = found[1].get("size", [1, 1])[0] if found else 1

    def level_ups_to_last_change(self):
        """Level-ups after which a further one changes neither the heights nor the moving chance."""
        lo, hi = self.heights
        heights_done = None
        for n in range(1, 10001):
            lo = max(lo + self.height_step[0], self.height_max[0])
            hi = min(hi + self.height_step[1], self.height_max[1])
            nlo = max(lo + self.height_step[0], self.height_max[0])
            nhi = min(hi + self.height_step[1], self.height_max[1])
            if abs(nlo - lo) < 1e-4 and abs(nhi - hi) < 1e-4:  # a rounding residue is no change
                heights_done = n
                break
        moving_done = math.ceil((1 - self.moving) / self.moving_step - 1e-9) if self.moving_step > 0 else 0
        return heights_done, max(moving_done, 0)

    def hold_frames(self, gap, rise):
        """Frames of hold time either side of the exact hold that still land within the perfect distance.

        A jump launches at (speed, vy) and lands `rise` higher after covering
        `gap`: vy = rise/t + g t / 2 with t = gap / speed. Near that, a change
        dvy of the upward speed moves the landing point by
        dx = speed * dt/dvy * dvy, with dt/dvy = (1 + vy / sqrt(vy^2 - 2 g rise)) / g,
        and one frame of hold changes vy by charge speed / 60."""
        g, v = self.gravity, self.speed
        t = gap / v
        vy = rise / t + g * t / 2
        disc = vy * vy - 2 * g * rise
        dt_dvy = (1 + vy / math.sqrt(disc)) / g
        dx_per_frame = v * dt_dvy * self.charge_speed * FRAME
        return vy, vy / self.charge_speed, dx_per_frame, self.perfect / dx_per_frame


def median(values):
    return statistics.median(values) if values else 0.0


def fmt(x, digits=1):
    return f"{x:.{digits}f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "app", "pillarleap"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--data", default="", help="data folder given to the game (default: the game's own)")
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "difficulty.md"))
    args = ap.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"tune.py: {args.binary}: not an executable (build it first: bash tools/build.sh)")
    data = os.path.abspath(args.data) if args.data else os.path.join(ROOT, "data")
    tuning = Tuning(data)

    jobs = [(args.binary, args.data and data, s, SECONDS, n) for s in SKILLS for n in SEEDS]
    jobs += [(args.binary, args.data and data, 0.9, t, n) for t in TIMELINE if t != SECONDS for n in SEEDS]
    jobs += [(args.binary, args.data and data, 1.0, 300, n) for n in SEEDS]
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = dict(zip(jobs, pool.map(run, jobs)))

    def summaries(skill, seconds=SECONDS):
        return [results[(args.binary, args.data and data, skill, seconds, n)] for n in SEEDS]

    rows = {}
    for s in SKILLS:
        r = summaries(s)
        landings = sum(x["landings"] for x in r)
        rows[s] = {
            "run": median([x["runSecondsMedian"] for x in r]),
            "runMax": max(x["runSecondsMax"] for x in r),
            "score": median([x["bestScore"] for x in r]),
            "perfect": sum(x["perfectLandings"] for x in r) / landings if landings else 0.0,
            "level": median([x["bestLevel"] for x in r]),
            "deaths": median([x["deaths"] * 600 / x["simulatedSeconds"] for x in r]),
            "perRun": median([x["landings"] / x["runs"] for x in r]),
            "landingsPerMinute": median([x["landings"] * 60 / x["simulatedSeconds"] for x in r]),
        }
    timeline = {t: median([x["bestLevel"] for x in summaries(0.9, t)]) for t in TIMELINE}
    level_three = [x["bestLevel"] for x in summaries(0.9, 180)]
    level_top_five = max(x["bestLevel"] for x in summaries(1.0, 300))
    heights_done, moving_done = tuning.level_ups_to_last_change()
    last_level = 1 + max(heights_done or 0, moving_done)
    reached_last = [n for n, x in zip(SEEDS, summaries(0.9, 180)) if x["bestLevel"] >= last_level]

    typical = (tuning.gaps[0] + tuning.gaps[1]) / 2
    vy, hold, dx_frame, frames = tuning.hold_frames(typical, 0)
    windows = [(g, r, tuning.hold_frames(g, r)) for g in (tuning.gaps[0], typical, tuning.gaps[1])
               for r in (-2, 0, 2)]
    worst = min(w[2][3] for w in windows)

    targets = [
        ("skill 0.7: median run 45–120 s", f"{fmt(rows[0.7]['run'])} s", 45 <= rows[0.7]["run"] <= 120),
        ("skill 0.7: 15–35 % of landings perfect", f"{fmt(100 * rows[0.7]['perfect'])} %",
         0.15 <= rows[0.7]["perfect"] <= 0.35),
        ("skill 0.9: median run of 3 minutes or more", f"{fmt(rows[0.9]['run'])} s", rows[0.9]["run"] >= 180),
        ("skill 0.5: at least 3 landings a run (median over seeds of landings per run)",
         f"{fmt(rows[0.5]['perRun'])}", rows[0.5]["perRun"] >= 3),
        ("a perfect landing allows at least ±2 frames of hold-time error (typical gap, level)",
         f"±{fmt(frames, 2)} frames", frames >= 2),
        ("skill 0.9: the level-ups still change the columns after 3 minutes "
         f"(last change at level {last_level}; median level at 3 min)",
         f"level {fmt(median(level_three), 0)} (seeds at level {last_level} by then: {len(reached_last)} of {len(SEEDS)})",
         not reached_last),
        ("skill 1.0: level below 100 after 5 minutes (highest of the seeds)", f"level {level_top_five}",
         level_top_five < 100),
    ]

    cmd = "python3 tools/tune.py" + (f" --data {args.data}" if args.data else "")
    lines = []
    add = lines.append
    add("# Difficulty, measured with the autoplay bot")
    add("")
    add("Written by `tools/tune.py` from the shipped data; do not edit by hand. Made with")
    add("")
    add("```")
    add("bash tools/build.sh")
    add(cmd)
    add("```")
    add("")
    add(f"which runs `pillarleap --headless --autoplay --bot-skill S --seconds {SECONDS} --seed N` for the seeds "
        f"N = {SEEDS[0]} … {SEEDS[-1]} at each skill S below (the bot's skill is explained in the README), "
        "and the same seeds at skill 0.9 for 60, 120, … 540 s and at skill 1.0 for 300 s, for the levels "
        "reached by then (a shorter run is the start of the longer one). Each run prints one JSON line; "
        "the same binary and data write the same file.")
    add("")
    add("A run is one life: it ends at a death (a continue starts the next one) or at the end of the "
        "simulation. Per skill, over the 20 seeds:")
    add("")
    add("- *median run*: the median of the seeds' median run lengths, in game seconds (*longest*: the longest "
        "run of any seed);")
    add("- *best score*: the median of the seeds' best score of the 10 minutes;")
    add("- *perfect*: perfect landings as a share of all scoring landings of all seeds;")
    add("- *level*: the median of the seeds' highest level;")
    add("- *deaths / 10 min*, *landings / run*, *landings / min*: medians of the seeds' figures.")
    add("")
    add("| skill | median run (s) | longest (s) | best score | perfect | level | deaths / 10 min | landings / run | landings / min |")
    add("|---|---|---|---|---|---|---|---|---|")
    for s in SKILLS:
        r = rows[s]
        add(f"| {s:g} | {fmt(r['run'])} | {fmt(r['runMax'])} | {r['score']:.0f} | {fmt(100 * r['perfect'])} % | "
            f"{r['level']:.0f} | {fmt(r['deaths'])} | {fmt(r['perRun'])} | {fmt(r['landingsPerMinute'])} |")
    add("")
    add("## Targets")
    add("")
    add("| target | measured | met |")
    add("|---|---|---|")
    for name, value, ok in targets:
        add(f"| {name} | {value} | {'yes' if ok else '**no**'} |")
    add("")
    add("## The level-ups over a run")
    add("")
    add(f"Every {tuning.level_every} points of level progress the level rises: the height range of new columns "
        f"widens by {tuning.height_step[0]:g} below and {tuning.height_step[1]:g} above, from "
        f"({tuning.heights[0]:g}, {tuning.heights[1]:g}) to at most ({tuning.height_max[0]:g}, {tuning.height_max[1]:g}), "
        f"and the chance of a moving column grows by {tuning.moving_step:g} from {tuning.moving:g}. "
        f"The heights stop widening after {heights_done} level-ups (level {1 + (heights_done or 0)}) and every new "
        f"column moves after {moving_done} (level {1 + moving_done}), so level {last_level} is the last that "
        "changes anything. Median level of the 20 seeds at skill 0.9 (the best of the runs so far):")
    add("")
    add("| minutes | " + " | ".join(str(t // 60) for t in TIMELINE) + " |")
    add("|---|" + "---|" * len(TIMELINE))
    add("| level | " + " | ".join(f"{timeline[t]:.0f}" for t in TIMELINE) + " |")
    add("")
    add(f"Levels at skill 0.9 after 3 minutes, seed by seed: {', '.join(str(x) for x in level_three)}.")
    add("")
    add("## The perfect window in frames of hold time")
    add("")
    add(f"The characters fly at a forward speed v = {tuning.speed:g} with the charge as upward speed, under "
        f"gravity g = 9.81 × {tuning.gravity_scale:g} = {tuning.gravity:.2f} units/s²; the charge grows by "
        f"c = {tuning.charge_speed:g} a second (to at most {tuning.charge_max:g}), so one frame of hold at 60 fps "
        f"is {tuning.charge_speed / 60:.3f} of upward speed. A jump over a gap d that lands h higher takes "
        "t = d / v and needs vy = h / t + g t / 2. Near that charge, the landing point moves by "
        "dx/dvy = v (1 + vy / √(vy² − 2 g h)) / g per unit of upward speed (2 v / g on level ground), "
        f"so a frame of hold moves it by v · dx/dvy · c / 60. The perfect landing is within "
        f"{tuning.perfect:g} units of the column's middle:")
    add("")
    add("| gap | height difference | upward speed | hold (s) | landing moves per frame | perfect window |")
    add("|---|---|---|---|---|---|")
    for g, r, (wvy, whold, wdx, wframes) in windows:
        add(f"| {g:g} | {r:+g} | {wvy:.2f} | {whold:.3f} | {wdx:.3f} | ±{wframes:.2f} frames |")
    add("")
    add(f"For the typical gap ({typical:g}, level) a hold of {hold:.3f} s lands the middle, each frame "
        f"of hold moves the landing by {dx_frame:.3f} units, and {tuning.perfect:g} / {dx_frame:.3f} = "
        f"±{frames:.2f} frames of hold-time error still land perfectly (the narrowest case of the table: "
        f"±{worst:.2f}). The columns are {tuning.column_width:g} wide and the characters "
        f"{tuning.player_size[0]:g}, so a landing stays on the column within about "
        f"±{(tuning.column_width + tuning.player_size[0]) / 2:g} units: "
        f"±{(tuning.column_width + tuning.player_size[0]) / 2 / dx_frame:.1f} frames on the typical gap.")
    add("")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))
    return 0 if all(ok for _, _, ok in targets) else 1


if __name__ == "__main__":
    sys.exit(main())
