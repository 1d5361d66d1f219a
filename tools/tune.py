#!/usr/bin/env python3
"""Measures the game's difficulty with the autoplay bot and writes docs/difficulty.md.

It runs the built game headless (it builds nothing): 20 seeds at each of the
skills 0.5, 0.6, 0.7, 0.8, 0.9 and 1.0 for 60 simulated minutes, and the same
seeds at skill 0.5 for their first 30 seconds. A run is one JSON line from
`pillarleap --headless --autoplay --bot-skill S --seconds T --seed N`; a seed
and a skill replay the same run. From the lines it writes the lives table
(play time / deaths, never a censored median), the deadliness of each level,
when the levels are reached, the targets the shipped data is tuned to and
whether each is met, the bot's model of a person with its figures read from
src/autoplay/autoplay_bot.cpp, and the perfect window in frames of hold time
computed from the scene data.

Same binary and same data give the same file: nothing in it depends on the
wall clock or on the order in which the runs finish. It exits 1 when a
target is missed.

    python3 tools/tune.py [--binary build/app/pillarleap] [--jobs N] [--data FOLDER] [--out docs/difficulty.md]
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import statistics
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKILLS = (0.5, 0.6, 0.7, 0.8, 0.9, 1.0)
SEEDS = tuple(range(1, 21))
SECONDS = 3600
FIRST = 30  # a novice's first seconds
FRAME = 1 / 60  # the headless frame time, as a player's display shows frames
PHYSICS_GRAVITY = 9.81  # the engine's world gravity; bodies scale it by gravityScale
BOT_SOURCE = os.path.join(ROOT, "src", "autoplay", "autoplay_bot.cpp")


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


def template(data, name):
    """A column template's collider width and, for a moving one, its angular speed."""
    path = os.path.join(data, "templates", f"{name}.json")
    t = load_json(path)
    box = find_component([t], "BoxCollider2D")
    column = find_component([t], "PLPColumn")
    if not box or not column:
        sys.exit(f"tune.py: {path}: needs BoxCollider2D and PLPColumn")
    return box[1].get("size", [1, 1])[0], column[1].get("moveSpeed", 1)


class Tuning:
    """The tuning values the tables depend on, read from the scene data."""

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
        self.precreate = field(c, "precreateColumns", 20, w)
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
        self.column_width, _ = template(data, field(c, "columns", ["Column"], w)[0])
        self.moving_width, self.moving_speed = template(data, field(c, "movingColumns", ["MovingColumn"], w)[0])

    def level_ups_to_last_change(self):
        """Level-ups after which a further one changes neither the heights nor the moving chance."""
        lo, hi = self.heights
        heights_done = 0
        for n in range(1, 10001):
            nlo = max(lo + self.height_step[0], self.height_max[0])
            nhi = min(hi + self.height_step[1], self.height_max[1])
            if abs(nlo - lo) < 1e-4 and abs(nhi - hi) < 1e-4:  # a rounding residue is no change
                heights_done = n - 1
                break
            lo, hi = nlo, nhi
        moving_done = math.ceil((1 - self.moving) / self.moving_step - 1e-9) if self.moving_step > 0 else 0
        return heights_done, max(moving_done, 0), (lo, hi)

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


def paced_copy(data, folder, name, level_every):
    """A copy of the data whose play scene levels up every `level_every`
    points: never (the largest int) to hold level 1, or 1 to level up at
    every scoring landing and so reach the last level within a few jumps
    from the same start as the shipped data."""
    out = os.path.join(folder, name)
    shutil.copytree(data, out)
    path = os.path.join(out, "scenes", "Game.json")
    scene = load_json(path)
    c = find_component(scene.get("objects", []), "PLPGameController")[1]
    c["levelUpEveryScore"] = level_every
    with open(path, "w", encoding="utf-8") as f:
        json.dump(scene, f, ensure_ascii=False, indent=1)
    return out


def bot_figures():
    """The person model's constants, as the bot's source states them."""
    try:
        with open(BOT_SOURCE, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        sys.exit(f"tune.py: {e}")
    figures = {}
    for decl in re.finditer(r"constexpr (?:double|int) ([^;]+);", text):
        for part in decl.group(1).split(","):
            m = re.match(r"\s*(\w+)\s*=\s*([-0-9.e]+)\s*$", part)
            if m:
                figures[m.group(1)] = float(m.group(2))
    wanted = ("releaseTimingCv", "aimErrorPerGap", "learningExtra", "learningJumps", "movingErrorPerTravel",
              "landingReactionMin", "landingReactionMax", "screenReactionMin", "screenReactionMax", "lapseChance",
              "lapseFactor", "minimumHold")
    missing = [w for w in wanted if w not in figures]
    if missing:
        sys.exit(f"tune.py: {BOT_SOURCE}: no constant {', '.join(missing)}")
    return figures


def median(values):
    return statistics.median(values) if values else 0.0


def fmt(x, digits=1):
    return f"{x:.{digits}f}"


def minutes_seconds(s):
    return f"{int(s // 60)}:{int(round(s % 60)):02d}" if s % 60 < 59.5 else f"{int(s // 60) + 1}:00"


def life_text(seconds, deaths):
    if deaths == 0:
        return f"no death in {seconds / 3600:.1f} h"
    life = seconds / deaths
    return f"{life:.1f} s" if life < 120 else f"{life:.0f} s ({life / 60:.1f} min)"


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
    bot = bot_figures()
    given = args.data and data

    heights_done, moving_done, end_heights = tuning.level_ups_to_last_change()
    last_level = 1 + max(heights_done, moving_done)

    scratch = tempfile.mkdtemp(prefix="tune-")
    try:
        held = {"first": paced_copy(data, scratch, "first", 2 ** 31 - 1),
                "last": paced_copy(data, scratch, "last", 1)}
        jobs = [(args.binary, given, s, SECONDS, n) for s in SKILLS for n in SEEDS]
        jobs += [(args.binary, given, 0.5, FIRST, n) for n in SEEDS]
        jobs += [(args.binary, held[h], s, SECONDS, n) for h in held for s in SKILLS for n in SEEDS]
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = dict(zip(jobs, pool.map(run, jobs)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    def held_hazard(h, skill):
        # Only what was lived at the level held counts: for the last level,
        # from the landing that reached it on.
        rows_from = 0 if h == "first" else last_level - 1
        r = [results[(args.binary, held[h], skill, SECONDS, n)] for n in SEEDS]
        lived = sum(sum(x["levelSeconds"][rows_from:]) for x in r)
        deaths = sum(sum(x["levelDeaths"][rows_from:]) for x in r)
        return deaths / lived * 600 if lived > 0 else 0.0, lived, deaths

    def summaries(skill, seconds=SECONDS):
        return [results[(args.binary, given, skill, seconds, n)] for n in SEEDS]

    def reached(x, level):
        at = x.get("levelReachedAt", [])
        return at[level - 1] if len(at) >= level else math.inf

    rows = {}
    for s in SKILLS:
        r = summaries(s)
        lived = sum(sum(x["levelSeconds"]) for x in r)
        deaths = sum(x["deaths"] for x in r)
        landings = sum(x["landings"] for x in r)
        # Deaths and seconds by level, the last level that changes anything
        # holding every level above it too: from there on the columns come alike.
        by_level = {}
        for x in r:
            for i, (secs, dead) in enumerate(zip(x["levelSeconds"], x["levelDeaths"])):
                lv = min(i + 1, last_level)
                a = by_level.setdefault(lv, [0.0, 0])
                a[0] += secs
                a[1] += dead
        rows[s] = {
            "lived": lived,
            "deaths": deaths,
            "life": lived / deaths if deaths else math.inf,
            "perfect": sum(x["perfectLandings"] for x in r) / landings if landings else 0.0,
            "level": median([x["bestLevel"] for x in r]),
            "score": median([x["bestScore"] for x in r]),
            "landingsPerMinute": sum(x["landings"] for x in r) * 60 / sum(x["simulatedSeconds"] for x in r),
            "level2": [reached(x, 2) for x in r],
            "last": [reached(x, last_level) for x in r],
            "byLevel": by_level,
        }

    first = summaries(0.5, FIRST)
    first_landings = median([x["landings"] for x in first])
    first_lowest = min(x["landings"] for x in first)

    typical = (tuning.gaps[0] + tuning.gaps[1]) / 2
    vy, hold, dx_frame, frames = tuning.hold_frames(typical, 0)
    end_rise = end_heights[1] - end_heights[0]
    rises = (-end_rise, -2, 0, 2, end_rise)
    windows = [(g, r, tuning.hold_frames(g, r)) for g in (tuning.gaps[0], typical, tuning.gaps[1]) for r in rises]
    worst = min(w[2][3] for w in windows)

    level2_in_time = sum(1 for t in rows[0.7]["level2"] if t <= 60)
    last_09 = median(rows[0.9]["last"])
    h1, hend = held_hazard("first", 0.8)[0], held_hazard("last", 0.8)[0]
    ratio = hend / h1 if h1 > 0 else (math.inf if hend > 0 else 0.0)

    def life_target(skill, lo, hi, unit="s"):
        life = rows[skill]["life"]
        scale = 60 if unit == "min" else 1
        return (f"skill {skill:g}: mean life {lo:g}–{hi:g} {'minutes' if unit == 'min' else 's'}",
                life_text(rows[skill]["lived"], rows[skill]["deaths"]), lo * scale <= life <= hi * scale)

    targets = [
        life_target(0.5, 10, 25),
        life_target(0.7, 60, 120),
        ("skill 0.7: at least half of the seeds reach level 2 within 60 s",
         f"{level2_in_time} of {len(SEEDS)}", level2_in_time * 2 >= len(SEEDS)),
        life_target(0.8, 2, 4, "min"),
        life_target(0.9, 4, 10, "min"),
        (f"skill 0.9: the last level that changes anything (level {last_level}) reached within 3–6 minutes "
         "(median over the seeds)",
         "never" if last_09 == math.inf else f"{minutes_seconds(last_09)} "
         f"({sum(1 for t in rows[0.9]['last'] if t < math.inf)} of {len(SEEDS)} seeds reach it)",
         180 <= last_09 <= 360),
        ("skill 1.0: no death in 20 seeds × 60 minutes", f"{rows[1.0]['deaths']} deaths", rows[1.0]["deaths"] == 0),
        (f"skill 0.8: the hazard at the last level (level {last_level}, held) at least 3× that of level 1 (held)",
         f"{fmt(ratio, 2)}× ({fmt(hend, 2)} against {fmt(h1, 2)} deaths / 10 min)", ratio >= 3),
        ("a perfect landing allows at least ±2 frames of hold-time error at 60 fps (every case of the window table)",
         f"±{fmt(worst, 2)} frames (level jump of the typical gap: ±{fmt(frames, 2)})", worst >= 2),
        (f"skill 0.5: the first {FIRST} s still land a few columns (at least 3, median over the seeds)",
         f"{first_landings:g} (fewest: {first_lowest})", first_landings >= 3),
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
        f"N = {SEEDS[0]} … {SEEDS[-1]} at each skill S below (the bot's skill and its errors are explained "
        f"under *The bot's person* below), and the same seeds at skill 0.5 for their first {FIRST} s. Each run "
        "prints one JSON line with, besides its totals, the seconds lived and the deaths at each level and the "
        "moment each level was first reached; the same binary and data write the same file.")
    add("")
    add("A life ends at a death; a continue starts the next one in the same scene, a restart the next one "
        "in a new scene. The *mean life* is the game seconds lived by all 20 seeds together divided by their "
        "deaths together (time on the game-over screen and paused does not count), so a life cut off by the end "
        "of the hour still counts its seconds, and a few long lives are not hidden by a median.")
    add("")
    add("| skill | mean life | deaths in 20 h | perfect | landings / min | best score | level |")
    add("|---|---|---|---|---|---|---|")
    for s in SKILLS:
        r = rows[s]
        add(f"| {s:g} | {life_text(r['lived'], r['deaths'])} | {r['deaths']} | {fmt(100 * r['perfect'])} % | "
            f"{fmt(r['landingsPerMinute'])} | {r['score']:.0f} | {r['level']:.0f} |")
    add("")
    add("*perfect*: perfect landings as a share of all scoring landings of the 20 seeds; *best score* and "
        "*level*: medians over the seeds of their best score and highest level in the hour.")
    add("")
    add("## Targets")
    add("")
    add("| target | measured | met |")
    add("|---|---|---|")
    for name, value, ok in targets:
        add(f"| {name} | {value} | {'yes' if ok else '**no**'} |")
    add("")
    add("## The level-ups")
    add("")
    add(f"Every {tuning.level_every} points of level progress the level rises. A level-up changes only the "
        f"columns made after it: the height range of new columns widens by {tuning.height_step[0]:g} below and "
        f"{tuning.height_step[1]:g} above, from ({tuning.heights[0]:g}, {tuning.heights[1]:g}) to at most "
        f"({tuning.height_max[0]:g}, {tuning.height_max[1]:g}), and the chance of a moving column grows by "
        f"{tuning.moving_step:g} from {tuning.moving:g}. The heights stop widening after {heights_done} level-ups "
        f"(level {1 + heights_done}) and every new column moves after {moving_done} (level {1 + moving_done}), so "
        f"level {last_level} is the last that changes anything. A moving column swings over the whole height range "
        f"at {tuning.moving_speed:g} rad/s and is {tuning.moving_width:g} wide (a still one {tuning.column_width:g}).")
    add("")
    add(f"Columns are made {tuning.precreate * 5} units ahead of the camera (`precreateColumns` "
        f"{tuning.precreate}), about {tuning.precreate * 5 / typical:.1f} columns: a level-up's first moving "
        f"columns come with the next column made, its new heights with the one after, so both are on screen "
        f"within a few jumps, and the caption under the character says the level as the level-up sound plays.")
    add("")
    add("How deadly the first and the last level are, each played for the whole hour: level 1 in a copy of the "
        "data whose level-ups never come, the last level in a copy that levels up at every scoring landing "
        f"(so level {last_level} comes after {last_level - 1} landings; only the time from there on counts). "
        "Deaths per 10 minutes lived and the mean life, 20 seeds × 60 minutes a cell:")
    add("")
    add("| level | " + " | ".join(f"skill {s:g}" for s in SKILLS) + " |")
    add("|---|" + "---|" * len(SKILLS))
    for h, label in (("first", "1"), ("last", f"{last_level} (last)")):
        cells = []
        for s in SKILLS:
            hz, lived, deaths = held_hazard(h, s)
            cells.append(f"{fmt(hz, 2)} ({life_text(lived, deaths)})")
        add(f"| {label} | " + " | ".join(cells) + " |")
    add("")
    add("Deaths per 10 minutes lived at each level in the ordinary runs, all seeds together (levels from "
        f"{last_level} on are one row; a dash where a skill spent under a minute):")
    add("")
    show = [s for s in SKILLS if s < 1]
    add("| level | " + " | ".join(f"skill {s:g}" for s in show) + " |")
    add("|---|" + "---|" * len(show))
    for lv in range(1, last_level + 1):
        cells = []
        for s in show:
            secs, dead = rows[s]["byLevel"].get(lv, (0.0, 0))
            cells.append("–" if secs < 60 else fmt(dead / secs * 600, 2))
        add(f"| {lv}{' +' if lv == last_level else ''} | " + " | ".join(cells) + " |")
    add("")
    add("When a level is first reached, median over the seeds in minutes:seconds of play since the first "
        "frame (continues and restarts included; a dash where fewer than half of the seeds reach it):")
    add("")
    add("| level | " + " | ".join(f"skill {s:g}" for s in show) + " |")
    add("|---|" + "---|" * len(show))
    for lv in range(2, last_level + 1):
        cells = []
        for s in show:
            t = median([reached(x, lv) for x in summaries(s)])
            cells.append("–" if t == math.inf else minutes_seconds(t))
        add(f"| {lv} | " + " | ".join(cells) + " |")
    add("")
    add(f"Skill 0.7, seed by seed, the second at which level 2 is reached: "
        f"{', '.join('never' if t == math.inf else fmt(t, 0) for t in rows[0.7]['level2'])}.")
    add("")

    b = bot
    add("## The bot's person")
    add("")
    add("At skill 1 the bot plays exactly: it reads where the next column is (for a moving one, where it will be "
        "when the jump arrives, from the column's last three heights and its known angular speed) and lets go "
        "on the frame whose charge lands the character nearest the middle. Below 1 it makes a person's errors, "
        "each a draw from its own generator (seeded from `--seed`, so the columns of a seed are the same at every "
        "skill) times *n* = (1 − skill) / 0.5: a novice (0.5) has n = 1, a practised player (0.9) n = 0.2. "
        "Every jump draws the same numbers in the same order at every skill, so a lower skill makes the same "
        "jump with larger errors, never with different luck. The figures below are a novice's "
        "(`src/autoplay/autoplay_bot.cpp`):")
    add("")
    add(f"- **Release timing.** A hold is an interval the player times while watching the bar fill. Interval "
        f"timing has a near-constant coefficient of variation, the scalar property (Gibbon 1977; Grondin 2010: "
        f"Weber fractions of about 5–15 % for untrained people over intervals near a second, a few per cent "
        f"with practice; Wing & Kristofferson 1973 for produced intervals). The release error's standard "
        f"deviation is {b['releaseTimingCv'] * 100:g} % × n of the hold: {b['releaseTimingCv'] * 100:g} % for "
        f"a novice, {b['releaseTimingCv'] * 20:g} % at 0.9; on a {hold:.2f} s hold that is "
        f"{b['releaseTimingCv'] * hold * 1000:.0f} ms and {b['releaseTimingCv'] * 0.2 * hold * 1000:.0f} ms.")
    add(f"- **Judging the gap.** The charge a gap needs is judged by eye: the aimed landing point is off by "
        f"{b['aimErrorPerGap'] * 100:g} % × n of the gap (one standard deviation): Weber fractions for visual "
        f"length are a few per cent (Teghtsoonian 1971), and a distance to be covered by a jump, judged "
        f"against a charge, is judged worse than two lengths compared side by side.")
    add(f"- **Learning.** Over a scene's first {b['learningJumps']:g} jumps the mapping from hold to distance is "
        f"still being learnt: the gap error starts {1 + b['learningExtra']:g} times as large and falls "
        f"linearly to its settled size by jump {b['learningJumps']:g} (fast early gains, the power law of "
        f"practice: Newell & Rosenbloom 1981). A continue keeps what was learnt; a restart too is the same "
        f"person, but the bot counts it afresh, which errs on the hard side.")
    add(f"- **Moving columns.** The height a moving column will have when the jump arrives is extrapolated "
        f"from how it moves at the press, over the lead time (the hold plus the flight). People extrapolate "
        f"motion with an error that grows with the distance the target moves unseen (Peterken, Brown & Bowman "
        f"1991) and hardly use its acceleration (Werkhoven, Snippe & Toet 1992; Brouwer, Brenner & Smeets "
        f"2002), which a swinging column always has: the height error's standard deviation is "
        f"{b['movingErrorPerTravel'] * 100:g} % × n of the column's vertical speed at the press × the lead "
        f"time. A still column has none; a fast one, seen mid-swing, the most.")
    add(f"- **Reaction.** After a landing the charge starts {b['landingReactionMin']:g}–"
        f"{b['landingReactionMax']:g} s × n late (uniform; a simple visual reaction takes about 0.2–0.25 s, "
        f"Luce 1986, and a player also looks at the next column first), and a pause or game-over screen is "
        f"answered {b['screenReactionMin']:g}–{b['screenReactionMax']:g} s × n late. The shortest press made "
        f"on purpose is {b['minimumHold']:g} s.")
    add(f"- **Lapses.** On {b['lapseChance'] * 100:g} % × n of its jumps (about one in "
        f"{1 / b['lapseChance']:.0f} jumps for a novice, one in {1 / (b['lapseChance'] * 0.2):.0f} at 0.9) "
        f"attention slips and every error of that jump is {b['lapseFactor']:g} times as large. Rested adults "
        f"in the psychomotor vigilance task have a lapse (a response over 0.5 s) in about 1–2 % of trials "
        f"(Dinges & Powell 1985; Basner & Dinges 2011); a short game of one-button jumps is a lighter load, "
        f"so the practised player's rate is lower: timing and moving columns, not lapses, are what end a "
        f"good player's run.")
    add("")
    add("Gibbon, J. (1977) Scalar expectancy theory and Weber's law in animal timing. *Psychological Review* "
        "84, 279–325. — Grondin, S. (2010) Timing and time perception: a review of recent behavioral and "
        "neuroscience findings and theoretical directions. *Attention, Perception & Psychophysics* 72, 561–582. "
        "— Teghtsoonian, R. (1971) On the exponents in Stevens's law and the constant in Ekman's law. "
        "*Psychological Review* 78, 71–80. — Wing, A. M. & Kristofferson, A. B. (1973) Response delays and the timing of discrete motor "
        "responses. *Perception & Psychophysics* 14, 5–12. — Newell, A. & Rosenbloom, P. S. (1981) Mechanisms "
        "of skill acquisition and the law of practice. In *Cognitive Skills and Their Acquisition*. — Peterken, "
        "C., Brown, B. & Bowman, K. (1991) Predicting the future position of a moving target. *Perception* 20, "
        "5–16. — Werkhoven, P., Snippe, H. P. & Toet, A. (1992) Visual processing of optic acceleration. "
        "*Vision Research* 32, 2313–2329. — Brouwer, A.-M., Brenner, E. & Smeets, J. B. J. (2002) Perception "
        "of acceleration with short presentation times. *Perception & Psychophysics* 64, 1160–1168. — Luce, "
        "R. D. (1986) *Response Times*. — Dinges, D. F. & Powell, J. W. (1985) Microcomputer analyses of "
        "performance on a portable, simple visual RT task during sustained operations. *Behavior Research "
        "Methods, Instruments & Computers* 17, 652–655. — Basner, M. & Dinges, D. F. (2011) Maximizing "
        "sensitivity of the psychomotor vigilance test (PVT) to sleep loss. *Sleep* 34, 581–591.")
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
        f"{tuning.perfect:g} units of the column's middle; the height differences run to ±{end_rise:g}, the "
        f"widest the last height range allows:")
    add("")
    add("| gap | height difference | upward speed | hold (s) | landing moves per frame | perfect window |")
    add("|---|---|---|---|---|---|")
    for g, r, (wvy, whold, wdx, wframes) in windows:
        add(f"| {g:g} | {r:+g} | {wvy:.2f} | {whold:.3f} | {wdx:.3f} | ±{wframes:.2f} frames |")
    add("")
    add(f"For the typical gap ({typical:g}, level) a hold of {hold:.3f} s lands the middle, each frame "
        f"of hold moves the landing by {dx_frame:.3f} units, and {tuning.perfect:g} / {dx_frame:.3f} = "
        f"±{frames:.2f} frames of hold-time error still land perfectly (the narrowest case of the table: "
        f"±{worst:.2f}). A still column is {tuning.column_width:g} wide and the characters "
        f"{tuning.player_size[0]:g}, so a landing stays on it within about "
        f"±{(tuning.column_width + tuning.player_size[0]) / 2:g} units: "
        f"±{(tuning.column_width + tuning.player_size[0]) / 2 / dx_frame:.1f} frames on the typical gap "
        f"(a moving one, {tuning.moving_width:g} wide: "
        f"±{(tuning.moving_width + tuning.player_size[0]) / 2 / dx_frame:.1f}).")
    add("")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))
    return 0 if all(ok for _, _, ok in targets) else 1


if __name__ == "__main__":
    sys.exit(main())
