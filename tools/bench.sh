#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every one of them and writes
# bench/results.md: each figure beside the reference measured in the same
# run, their ratio, the target and whether it is met, and the machine.
# BUILD_DIR picks the build folder (default build-release); the raw Google
# Benchmark output is kept there as bench-results/*.json. BENCH_CPUS pins
# every program to those processors (taskset -c, e.g. "6,7" on a quiet
# pair); PL_BENCH_LIVE_HOURS (default 10) is the latest point of the live
# frame (10 simulated hours run forward: about half a minute per skill).
# `tools/bench.sh --table` only writes the table again from the last output.
# Either way the same table and machine line replace the ones in docs/performance.md's
# Performance section, so the two never disagree.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build-release}"
out="$build_dir/bench-results"
if [ "${1:-}" != "--table" ]; then
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPL_BUILD_BENCH=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export PL_BENCH_LIVE_HOURS="${PL_BENCH_LIVE_HOURS:-10}"
pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi
names=(game_frame live_frame kernel autoplay cold_start stall render prefs_write memory physics_frame button_list)
rm -f "$out"/*.json
# Every program runs BENCH_RUNS times (default 3), one of each in turn, so a
# busy moment lands on one run of each rather than on every run of one; the
# table gives each figure's median and the spread of its ratio.
for run in $(seq 1 "${BENCH_RUNS:-3}"); do
    for name in "${names[@]}"; do
        exe="$build_dir/bench/${name}_bench"
        echo "== $name (run $run)" >&2
        "${pin[@]}" "$exe" --benchmark_out="$out/$name.$run.json" --benchmark_out_format=json >&2
    done
done
# Whole processes: the headless autoplay from start to exit, each run beside
# a bare Box2D program doing the same number of steps (bare_world_run), on
# the first pinned processor (one core), interleaved.
one=()
if [ -n "${BENCH_CPUS:-}" ]; then one=(taskset -c "${BENCH_CPUS%%[,-]*}"); fi
python3 - "$out/process.json" "${BENCH_PROCESS_RUNS:-9}" "$build_dir" "${one[@]}" <<'PY'
import json, os, subprocess, sys, tempfile, time
target, runs, build = sys.argv[1], int(sys.argv[2]), sys.argv[3]
pin = sys.argv[4:]
def timed(args):
    start = time.perf_counter()
    proc = subprocess.Popen(pin + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench.sh: {' '.join(args)} failed")
    return wall, usage.ru_maxrss / 1024.0
result = {}
with tempfile.TemporaryDirectory() as tmp:
    for seconds in (300, 3600):
        game = [os.path.join(build, "app", "pillarleap"), "--headless", "--autoplay", "--seconds", str(seconds),
                "--seed", "1", "--prefs", os.path.join(tmp, "prefs.sqlite3")]
        bare = [os.path.join(build, "bench", "bare_world_run"), str(seconds)]
        pairs = []
        for _ in range(runs):
            g = timed(game)
            b = timed(bare)
            pairs.append({"game_s": g[0], "game_peak_mib": g[1], "bare_s": b[0]})
        result[str(seconds)] = pairs
with open(target, "w") as f:
    json.dump(result, f)
PY
fi

python3 - "$out" bench/results.md <<'PY'
import datetime, json, os, platform, statistics, subprocess, sys

out, target_file = sys.argv[1], sys.argv[2]

class Runs:
    """One benchmark over the repeated runs: b[field] is the field's median,
    b.each(field) its value in every run."""
    def __init__(self, runs):
        self.runs = runs
    def each(self, field):
        return [r[field] for r in self.runs]
    def __getitem__(self, field):
        values = self.each(field)
        if not isinstance(values[0], (int, float)) or isinstance(values[0], bool):
            return values[0]
        return statistics.median(values)
    def get(self, field, default=None):
        return self[field] if field in self.runs[0] else default
    def __contains__(self, field):
        return field in self.runs[0]

def load(name):
    per_key = {}
    files = sorted(f for f in os.listdir(out) if f.startswith(name + ".") and f.endswith(".json")
                   and f[len(name) + 1:-5].isdigit())
    if not files:
        sys.exit(f"bench.sh: no results for {name} in {out}")
    for file in files:
        with open(os.path.join(out, file)) as f:
            doc = json.load(f)
        for b in doc["benchmarks"]:
            key = b["name"].split("/iterations:")[0].split("/min_time:")[0]
            per_key.setdefault(key, []).append(b)
    return {key: Runs(runs) for key, runs in per_key.items()}

def spread(values, digits=2, suffix="×"):
    """' (n runs: lo–hi×)' of a ratio over the runs; empty for one run."""
    if len(values) < 2:
        return ""
    return f" ({len(values)} runs: {min(values):.{digits}f}–{max(values):.{digits}f}{suffix})"

def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
    return b["real_time"] * scale

def each_us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
    return [t * scale for t in b.each("real_time")]

def ratios(a, b):
    """a's time over b's, run by run (both measured in the same run of their program)."""
    return [x / y for x, y in zip(each_us(a), each_us(b))]

def fmt_us(v):
    if v >= 1000:
        return f"{v / 1000:.2f} ms"
    if v >= 1:
        return f"{v:.2f} µs"
    return f"{v * 1000:.1f} ns"

rows = []
def row(figure, value, reference, ratio, target, met):
    rows.append((figure, value, reference, ratio, target, "yes" if met is True else "no" if met is False else "reported"))

game = load("game_frame")
reference_text = ("bare Box2D world with the engine's bodies and moves, recorded from the run and verified "
                  "before timing")
for key, n, label in [(f"BM_GameFrame/{n}", n, f"{n:,} columns") for n in (21, 200, 1000, 10000, 100000)] + \
        [("BM_GameFrame60/21", 21, "21 columns, 1/60 s frames")]:
    g = game.get(key)
    if g is None or g.get("error_occurred"):
        row(f"Idle Game frame, {label}", "failed: " + (g or {}).get("error_message", "not run"), reference_text, "", "≤ 1.5×", False)
        continue
    fig, ref = g["frame_us"], g["reference_us"]
    figure = (f"Idle Game frame, {label}, all bobbing, the character alive on the first (checked every frame; "
              f"{g['bodiesInWorld']:.0f} bodies in the engine's world, {g['staticMovesPerStep']:.0f} static and "
              f"{g['dynamicMovesPerStep']:.0f} dynamic moves a step)")
    if key == "BM_GameFrame/21" or key == "BM_GameFrame60/21":
        row(figure, fmt_us(fig), f"{reference_text}: {fmt_us(ref)}", f"{g['ratio']:.2f}×" + spread(g.each("ratio")), "≤ 1.5×", g["ratio"] <= 1.5)
    else:
        base = game["BM_GameFrame/21"]["frame_us"]
        row(figure, fmt_us(fig), f"{reference_text}: {fmt_us(ref)}",
            f"{g['ratio']:.2f}×" + spread(g.each("ratio")) + f" (vs 21 columns: {fig / base:.2f}×)", "≤ 1.5×; flat (≤ 1.2× the 21-column frame)",
            g["ratio"] <= 1.5 and fig / base <= 1.2)

live = load("live_frame")
for skill in ("1", "0.7"):
    for hours in (0, 1, 10):
        b = live.get(f"BM_LiveFrame/skill:{skill}/at:{hours}h")
        if b is None:
            continue
        when = "the first 10 simulated minutes" if hours == 0 else f"10 minutes after {hours} simulated hour{'s' if hours > 1 else ''}"
        if b.get("error_occurred"):
            row(f"Live frame, bot skill {skill}, {when}", "failed: " + b.get("error_message", ""), "", "", "≤ 1.5×", False)
            continue
        figure = (f"Live frame, bot skill {skill}, {when} ({b['jumpsPerMinute']:.0f} jumps, {b['landingsPerMinute']:.0f} "
                  f"landings, {b['deathsPerMinute']:.1f} deaths, {b['columnsMadePerMinute']:.0f} columns made, "
                  f"{b['bodiesMadePerMinute']:.0f} bodies made and {b['bodiesRemovedPerMinute']:.0f} removed a minute; "
                  f"{b['bodiesInWorld']:.1f} bodies in the world, {b['particleSystems']:.0f} particle systems, "
                  f"{b['sceneObjects']:,.0f} objects, heap {b['heapMiB']:.1f} MiB)")
        ratio = f"{b['ratio']:.2f}×" + spread(b.each("ratio"))
        target = "≤ 1.5×"
        met = b["ratio"] <= 1.5
        if hours == 10 and "vsFirstTenMinutes" in b:
            ratio += f"; {b['vsFirstTenMinutes']:.2f}× its first 10 minutes"
            target += "; ≤ 1.1× its first 10 minutes"
            met = met and b["vsFirstTenMinutes"] <= 1.1
        elif hours > 0 and "vsFirstTenMinutes" in b:
            ratio += f"; {b['vsFirstTenMinutes']:.2f}× its first 10 minutes"
        row(figure, fmt_us(b["frame_us"]), f"the same world stepped with the same moves (recorded, verified): "
            f"{fmt_us(b['reference_us'])}", ratio, target, met)
        if hours == 10 and "heapGrowthPerColumnMade" in b:
            row(f"Heap growth after 10 simulated hours, bot skill {skill} ({b['columnsMadeSoFar']:,.0f} columns made)",
                f"{b['heapGrowthPerColumnMade'] / 1024:.2f} KiB per column made", "heap after loading Game", "",
                "≤ 3 KiB per column made", b["heapGrowthPerColumnMade"] <= 3 * 1024)

kernel = load("kernel")
v = kernel["BM_DirectVirtualCall"]
ns_v = us(v) * 1000
cases = [("BM_MessageDispatch", "the same message again, 3 components, 1 answers")] + [
    (f"BM_Dispatch/{k}", t) for k, t in (
        ("SameMessageManyOps", "the same message again to a type with 19 operations"),
        ("TwoMessagesInTurn", "two messages in turn on one object"),
        ("LongName", "a 28-byte name, the same again"),
        ("LongNameInTurn", "a 28-byte name and a short one in turn"),
        ("ManyObjectsInTurn", "two messages in turn over 64 objects"),
        ("LongNameFromData", "a 28-byte name and a short one in turn, both as text read from data (hashed at each send)"))]
for key, text in cases:
    d = kernel[key]
    ns_d = us(d) * 1000
    allocs = d.get("allocsPerSend", 0)
    row(f"Named-message dispatch: {text} ({allocs:g} heap allocations per send)", f"{ns_d:.1f} ns",
        f"direct virtual call {ns_v:.2f} ns", f"{ns_d / ns_v:.1f}×" + spread(ratios(d, v), 1), "≤ 5×, 0 allocations",
        ns_d / ns_v <= 5 and allocs == 0)

auto = load("autoplay")["BM_AutoplayHour"]
speed = auto["simulatedPerWallSecond"]
row(f"Headless autoplay, one core ({auto['simulatedSeconds']:.0f} simulated s in {auto['wallSeconds']:.1f} wall s)",
    f"{speed:,.0f} simulated s / wall s", "real time: 1", f"{speed:,.0f}×" + spread(auto.each("simulatedPerWallSecond"), 0),
    "≥ 8,000× (the 3,600-s target; whole-process figures in docs/performance.md)", speed >= 8000)

cold = load("cold_start")["BM_ColdStart"]
row("Cold start to the first drawn MainMenu frame, fresh store (headless `--frames 1 --screenshot`; "
    f"median of {cold['runs']:.0f} interleaved runs, process start to exit)", f"{cold['fresh_ms']:.1f} ms",
    f"bare SDL program drawing and saving one frame {cold['bare_ms']:.1f} ms", f"+{cold['fresh_over_bare_ms']:.1f} ms" + spread(cold.each("fresh_over_bare_ms"), 1, " ms"),
    "≤ +30 ms", cold["fresh_over_bare_ms"] <= 30)
row("Cold start to the first drawn MainMenu frame, existing store", f"{cold['existing_ms']:.1f} ms",
    f"bare SDL program {cold['bare_ms']:.1f} ms", f"+{cold['existing_over_bare_ms']:.1f} ms", "reported", None)

stall = load("stall")
s5, sc = stall["BM_StallFrame5s"], stall["BM_ClampFrame"]
steps, adv, clamp, allowed = s5["maxFixedStepsInFrame"], s5["maxGameTimeAdvance"], s5["clampSeconds"], s5["stepsClampAllows"]
row(f"5-second stall: one frame(5.0) of Game ({fmt_us(us(s5))} wall)",
    f"{steps:.0f} fixed steps, game time +{adv:.3f} s",
    f"clamp {clamp:.3f} s ({allowed:.0f} steps; a clamp-length frame: {sc['maxFixedStepsInFrame']:.0f} steps, {fmt_us(us(sc))})",
    f"{adv / clamp:.2f}× the clamp", "steps ≤ clamp/fixed step, advance ≤ clamp", steps <= allowed and adv <= clamp + 1e-6)

render = load("render")
re, r21, r10k = render["BM_RenderEmptyFrame"], render["BM_RenderGameFrame/21"], render["BM_RenderGameFrame/10000"]
row(f"Offscreen render pass of a full Game frame, 1080×1920 ({int(r21['renderersDrawn'])} drawn of {int(r21['renderersConsidered'])} looked at; {int(r21['renderersRegistered']):,} registered)",
    fmt_us(us(r21)), f"empty frame {fmt_us(us(re))}", f"{us(r21) / us(re):.2f}×" + spread(ratios(r21, re)), "reported", None)
row(f"Culling: render pass with 10,000 columns, nearly all off screen and asleep ({int(r10k['renderersDrawn'])} drawn of {int(r10k['renderersConsidered'])} looked at; {int(r10k['renderersRegistered']):,} registered)",
    fmt_us(us(r10k)), f"21 columns {fmt_us(us(r21))}", f"{us(r10k) / us(r21):.2f}×" + spread(ratios(r10k, r21)), "the same (≤ 1.2×)",
    us(r10k) / us(r21) <= 1.2)

prefs = load("prefs_write")
pw, pe, pk = prefs["BM_FrameWithPrefWrite"], prefs["BM_EmptyFrame"], prefs["BM_WriteSurvivesKill"]
row(f"Frame with one SqlitePrefStore write, p99 (p50 {pw['p50_us']:.1f} µs, max {pw['max_us']:.0f} µs; "
    f"a returned write survived SIGKILL in {pk['survived'] * 100:.0f}% of trials)",
    f"{pw['p99_us']:.1f} µs", f"empty frame p99 {pe['p99_us']:.2f} µs", f"{pw['p99_us'] / max(pe['p99_us'], 1e-9):.0f}×",
    "p99 < 1 ms, survives kill", pw["p99_us"] < 1000 and pk["survived"] == 1)

mem = load("memory")
me = mem["perObject/BM_EmptySceneObject"]
for key, text in (("MovingColumnAwake", "MovingColumn awake (with its Box2D body and fixture)"),
                  ("MovingColumnAsleep", "MovingColumn asleep (out of the Box2D world)"),
                  ("ColumnAwake", "Column (static) awake"), ("ColumnAsleep", "Column (static) asleep")):
    m = mem[f"perObject/BM_{key}"]
    blocks = f"; its body's Box2D blocks {m['box2dBlockBytesPerColumn']:.0f} B, pooled by Box2D once asleep" if "Awake" in key else ""
    row(f"Memory per {text}: template copy, 3 objects and components{blocks}", f"{m['heapBytesPerObject'] / 1024:.2f} KiB heap "
        f"({m['rssBytesPerObject'] / 1024:.1f} KiB resident)", f"empty scene object {me['heapBytesPerObject']:.0f} B heap",
        f"{m['heapBytesPerObject'] / me['heapBytesPerObject']:.1f}×", "reported", None)
samples = ", ".join(f"{k[len('rssMiB_at_'):]}: {auto[k]:.1f}"
                    for k in sorted(auto.runs[0], key=lambda k: float(k[len('rssMiB_at_'):-1]) if k.startswith("rssMiB_at_") else 0)
                    if k.startswith("rssMiB_at_"))
row(f"Resident memory after one simulated hour of autoplay (MiB at {samples}; peak {auto['peakRssMiB']:.1f})",
    f"{auto['rssMiB_end']:.1f} MiB", f"after loading Game {auto['rssMiB_start']:.1f} MiB",
    f"{auto['rssMiB_end'] / auto['rssMiB_start']:.2f}×", "bounded: reported", None)

lists = load("button_list")
bl, bs = lists["BM_ParseButtonPathList/80000"], lists["BM_ParseButtonPathList/1000"]
row(f"Native-ad button path list read, 80,000 lines ({int(bl['paths_kept']):,} kept, each path once, in file order)",
    fmt_us(us(bl)), f"1,000 lines {fmt_us(us(bs))}", f"{us(bl) / us(bs) / 80:.2f}× per line",
    "< 100 ms (linear)", us(bl) < 100e3)

with open(os.path.join(out, "process.json")) as f:
    process = json.load(f)
for seconds, target_speed in (("300", 3000), ("3600", 8000)):
    pairs = process[seconds]
    game_s = statistics.median(p["game_s"] for p in pairs)
    bare_s = statistics.median(p["bare_s"] for p in pairs)
    per_pair = [p["game_s"] / p["bare_s"] for p in pairs]
    speed = float(seconds) / game_s
    row(f"Whole process: `pillarleap --headless --autoplay --seconds {seconds} --seed 1`, start to exit, one core "
        f"(median of {len(pairs)} runs, each beside the reference; peak resident "
        f"{statistics.median(p['game_peak_mib'] for p in pairs):.1f} MiB; {speed:,.0f}× real time, "
        f"runs {float(seconds) / max(p['game_s'] for p in pairs):,.0f}–{float(seconds) / min(p['game_s'] for p in pairs):,.0f}×)",
        f"{game_s * 1000:.0f} ms", f"bare Box2D program, the same number of steps (`bare_world_run {seconds}`): "
        f"{bare_s * 1000:.0f} ms", f"{statistics.median(per_pair):.2f}×" + spread(per_pair),
        f"≥ {target_speed:,}× real time", speed >= target_speed)

cpu = "unknown"
with open("/proc/cpuinfo") as f:
    for line in f:
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
lines = [
    "| figure | value | reference (same run) | ratio | target | met |",
    "|---|---|---|---|---|---|",
]
for r in rows:
    lines.append("| " + " | ".join(r) + " |")
machine = (f"Machine: {cpu}, nproc {cores}, {platform.system()} {platform.release()}; "
           f"date {datetime.date.today().isoformat()}; Release build, `tools/bench.sh`.")
with open(target_file, "w") as f:
    f.write("# Benchmark results\n\n" + "\n".join(lines) + "\n\n" + machine + "\n")
print("\n".join(lines))
print()
print(machine)
PY

# docs/performance.md's copy of the table: from its header row to the machine line.
python3 - bench/results.md docs/performance.md <<'PY'
import sys
results, readme = sys.argv[1], sys.argv[2]
table = [l for l in open(results, encoding="utf-8").read().splitlines() if l.startswith("|") or l.startswith("Machine:")]
text = open(readme, encoding="utf-8").read().splitlines()
try:
    start = text.index(table[0])
    end = next(i for i in range(start, len(text)) if text[i].startswith("Machine:"))
except (ValueError, StopIteration):
    sys.exit("bench.sh: docs/performance.md has no benchmark table (a '" + table[0] + "' row followed by a 'Machine:' line) to replace")
body = [l for l in table if l.startswith("|")] + [""] + [table[-1]]
text[start:end + 1] = body
open(readme, "w", encoding="utf-8").write("\n".join(text) + "\n")
PY
