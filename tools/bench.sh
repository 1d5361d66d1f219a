#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every one of them and writes
# bench/results.md: each figure beside the reference measured in the same
# run, their ratio, the target and whether it is met, and the machine.
# BUILD_DIR picks the build folder (default build-release); the raw Google
# Benchmark output is kept there as bench-results/*.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build-release}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPL_BUILD_BENCH=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

out="$build_dir/bench-results"
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for name in game_frame kernel autoplay cold_start stall render prefs_write memory physics_frame button_list; do
    exe="$build_dir/bench/${name}_bench"
    echo "== $name" >&2
    "$exe" --benchmark_out="$out/$name.json" --benchmark_out_format=json >&2
done

python3 - "$out" bench/results.md <<'PY'
import datetime, json, os, platform, subprocess, sys

out, target_file = sys.argv[1], sys.argv[2]

def load(name):
    with open(os.path.join(out, name + ".json")) as f:
        doc = json.load(f)
    runs = {}
    for b in doc["benchmarks"]:
        key = b["name"].split("/iterations:")[0].split("/min_time:")[0]
        runs[key] = b
    return runs

def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
    return b["real_time"] * scale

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
base21 = us(game["BM_GameFrame/21"])
for n in (21, 1000, 10000, 100000):
    g, r, m = game[f"BM_GameFrame/{n}"], game[f"BM_BareWorldStep/{n}"], game[f"BM_BareWorldMovingStep/{n}"]
    fig, ref, moving = us(g), us(r), us(m)
    label = (f"Game frame, headless, {n:,} columns all moving ({int(g['bodies']):,} bodies, "
             f"{int(g['bodiesInWorld']):,} awake in the engine's world; set-up {g['setupSeconds']:.1f} s)")
    reference = f"bare Box2D step {fmt_us(ref)} (bodies at rest); with the columns bobbing as in the game {fmt_us(moving)}"
    ratios = f"{fig / ref:.2f}× ({fig / moving:.2f}× the bobbing step"
    if n == 21:
        row(label, fmt_us(fig), reference, ratios + ")", "≤ 1.5× bare step", fig / ref <= 1.5)
    elif n == 100000:
        row(label, fmt_us(fig), reference, ratios + f"; vs 21 columns: {fig / base21:.2f}×)",
            "≤ 1.2× the 21-column frame", fig / base21 <= 1.2)
    else:
        row(label, fmt_us(fig), reference, ratios + f"; vs 21 columns: {fig / base21:.2f}×)", "(flat: reported)", None)

kernel = load("kernel")
d, v = kernel["BM_MessageDispatch"], kernel["BM_DirectVirtualCall"]
ns_d, ns_v = us(d) * 1000, us(v) * 1000
allocs = d.get("allocsPerSend", 0)
row(f"Named-message dispatch, 3 components, 1 answers ({allocs:g} heap allocations per send)", f"{ns_d:.1f} ns",
    f"direct virtual call {ns_v:.2f} ns", f"{ns_d / ns_v:.1f}×", "< 20 ns, ≤ 5×, 0 allocations",
    ns_d < 20 and ns_d / ns_v <= 5 and allocs == 0)

auto = load("autoplay")["BM_AutoplayHour"]
speed = auto["simulatedPerWallSecond"]
row(f"Headless autoplay, one core ({auto['simulatedSeconds']:.0f} simulated s in {auto['wallSeconds']:.1f} wall s)",
    f"{speed:,.0f} simulated s / wall s", "real time: 1", f"{speed:,.0f}×", "≥ 2,000×", speed >= 2000)

cold = load("cold_start")
cg, cb = cold["BM_ColdStartGame"]["median_ms"], cold["BM_ColdStartBareSdl"]["median_ms"]
row("Cold start to the first MainMenu frame, headless (median of runs, process start to exit)", f"{cg:.1f} ms",
    f"bare SDL offscreen program {cb:.1f} ms", f"+{cg - cb:.1f} ms", "< 50 ms more", cg - cb < 50)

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
    fmt_us(us(r21)), f"empty frame {fmt_us(us(re))}", f"{us(r21) / us(re):.2f}×", "reported", None)
row(f"Culling: render pass with 10,000 columns, nearly all off screen and asleep ({int(r10k['renderersDrawn'])} drawn of {int(r10k['renderersConsidered'])} looked at; {int(r10k['renderersRegistered']):,} registered)",
    fmt_us(us(r10k)), f"21 columns {fmt_us(us(r21))}", f"{us(r10k) / us(r21):.2f}×", "the same (≤ 1.2×)",
    us(r10k) / us(r21) <= 1.2)

prefs = load("prefs_write")
pw, pe, pk = prefs["BM_FrameWithPrefWrite"], prefs["BM_EmptyFrame"], prefs["BM_WriteSurvivesKill"]
row(f"Frame with one SqlitePrefStore write, p99 (p50 {pw['p50_us']:.1f} µs, max {pw['max_us']:.0f} µs; "
    f"a returned write survived SIGKILL in {pk['survived'] * 100:.0f}% of trials)",
    f"{pw['p99_us']:.1f} µs", f"empty frame p99 {pe['p99_us']:.2f} µs", f"{pw['p99_us'] / max(pe['p99_us'], 1e-9):.0f}×",
    "p99 < 1 ms, survives kill", pw["p99_us"] < 1000 and pk["survived"] == 1)

mem = load("memory")
mc, sc_, me = mem["BM_MovingColumnCopy"], mem["BM_ColumnCopy"], mem["BM_EmptySceneObject"]
row("Memory per MovingColumn created (template copy: 3 objects, body, fixture, components)",
    f"{mc['heapBytesPerObject'] / 1024:.1f} KiB heap ({mc['rssBytesPerObject'] / 1024:.1f} KiB resident)",
    f"empty scene object {me['heapBytesPerObject']:.0f} B heap", f"{mc['heapBytesPerObject'] / me['heapBytesPerObject']:.1f}×",
    "reported", None)
row("Memory per Column (static) created", f"{sc_['heapBytesPerObject'] / 1024:.1f} KiB heap",
    f"empty scene object {me['heapBytesPerObject']:.0f} B heap", f"{sc_['heapBytesPerObject'] / me['heapBytesPerObject']:.1f}×",
    "reported", None)
samples = ", ".join(f"{k[len('rssMiB_at_'):]}: {v:.1f}" for k, v in sorted(auto.items(), key=lambda kv: kv[0])
                    if k.startswith("rssMiB_at_"))
row(f"Resident memory after one simulated hour of autoplay (MiB at {samples}; peak {auto['peakRssMiB']:.1f})",
    f"{auto['rssMiB_end']:.1f} MiB", f"after loading Game {auto['rssMiB_start']:.1f} MiB",
    f"{auto['rssMiB_end'] / auto['rssMiB_start']:.2f}×", "bounded: reported", None)

lists = load("button_list")
bl, bs = lists["BM_ParseButtonPathList/80000"], lists["BM_ParseButtonPathList/1000"]
row(f"Native-ad button path list read, 80,000 lines ({int(bl['paths_kept']):,} kept, each path once, in file order)",
    fmt_us(us(bl)), f"1,000 lines {fmt_us(us(bs))}", f"{us(bl) / us(bs) / 80:.2f}× per line",
    "< 100 ms (linear)", us(bl) < 100e3)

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
