#!/usr/bin/env bash
# The search window's start-up against a minimal Qt Widgets window (a main
# window with a menu bar, a line edit and a table, bench/start/), both started
# the same way on the same virtual display, one after the other in turns
# (ABBA), 20 starts each unless given.
#
# A window has appeared when it has handled its first exposure: every widget
# painted and the picture handed to the display. Both programs report that
# moment themselves through the same generic Qt plugin
# (bench/start/FirstPaintPlugin.cpp, loaded through QT_QPA_GENERIC_PLUGINS,
# neither program changed for it), on the monotonic clock, and end there; the
# time counts from just before the process is spawned. The resident memory and
# the processor time (all threads, user and system) are the program's at that
# moment; on a busy machine the processor time moves less than the wall clock.
# Each program runs in an empty folder, so the search window reads no
# sources.json and no Config.ini (and wears its default skin), unless
# SARNIVO_BENCH_CONFIG names a Config.ini to start it with.
# SARNIVO_BENCH_MINIMAL_CHINESE=1 gives the minimal window Chinese captions;
# SARNIVO_BENCH_MINIMAL_CONTROLS=1 gives it instead the controls the search
# window starts with, in its fonts, drawn by plain Qt.
# SARNIVO_BENCH_CONTROLS_ONLY=1 starts that plain window with the same
# controls in place of the search window, against the minimal window as it
# stands: what the controls alone cost.
# SARNIVO_BENCH_INSTRUCTIONS=1 also starts each program once under callgrind
# and prints the instructions each ran from its start to its first paint: a
# figure that other programs on a shared machine do not move, to judge a
# change by before timing it.
#   bench/window_start.sh [starts-per-program]
# Needs Xvfb (xvfb), and valgrind for the instructions. SARNIVO_BENCH_BUILD
# names the build folder (build).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${SARNIVO_BENCH_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sarnivo sarnivo-bench-minimal-window sarnivo-bench-first-paint \
  >/dev/null
command -v Xvfb >/dev/null || { echo "missing: Xvfb (package xvfb)" >&2; exit 1; }
if [[ -n ${SARNIVO_BENCH_INSTRUCTIONS:-} ]]; then
  command -v valgrind >/dev/null || { echo "missing: valgrind (package valgrind)" >&2; exit 1; }
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A free display of its own, told through -displayfd.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(head -n1 "$work/display")

mkdir -p "$work/cwd-sarnivo" "$work/cwd-minimal"
if [[ -n ${SARNIVO_BENCH_CONFIG:-} ]]; then
  cp "$SARNIVO_BENCH_CONFIG" "$work/cwd-sarnivo/Config.ini"
fi
minimal_args=
[[ -n ${SARNIVO_BENCH_MINIMAL_CHINESE:-} ]] && minimal_args=--chinese
[[ -n ${SARNIVO_BENCH_MINIMAL_CONTROLS:-} ]] && minimal_args=--same-controls
window=$build/src/app/sarnivo
window_args=
if [[ -n ${SARNIVO_BENCH_CONTROLS_ONLY:-} ]]; then
  if [[ $minimal_args == --same-controls ]]; then
    echo "SARNIVO_BENCH_CONTROLS_ONLY already starts the window with the same controls" >&2
    exit 1
  fi
  window=$build/bench/sarnivo-bench-minimal-window
  window_args=--same-controls
fi
python3 - "$runs" "$display" "$work" "$window" "$window_args" \
  "$build/bench/sarnivo-bench-minimal-window" "$build/bench/plugins" "$minimal_args" \
  "${SARNIVO_BENCH_INSTRUCTIONS:-}" <<'PY'
import os, re, statistics, subprocess, sys, time

(runs, display, work, window, window_args, minimal, plugins, minimal_args,
 count_instructions) = sys.argv[1:]
runs = int(runs)
programs = {"sarnivo": [os.path.abspath(window)] + window_args.split(),
            "minimal": [os.path.abspath(minimal)] + minimal_args.split()}
report = os.path.join(work, "first-paint")
runtime = os.path.join(work, "runtime")
os.mkdir(runtime, 0o700)
env = dict(os.environ)
for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR"):
    env.pop(key, None)
# The user's own history, cache and state stay out of it.
for kind in ("STATE", "CACHE", "DATA"):
    env[f"XDG_{kind}_HOME"] = os.path.join(work, kind.lower())
env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
           LC_ALL="C.UTF-8", QT_PLUGIN_PATH=os.path.abspath(plugins),
           QT_QPA_GENERIC_PLUGINS="sarnivofirstpaint", SARNIVO_FIRST_PAINT_FILE=report)
env.pop("SARNIVO_FIRST_PAINT_STAY", None)

def start(name):
    folder = os.path.join(work, "cwd-" + name)
    if os.path.exists(report):
        os.remove(report)
    t0 = time.monotonic_ns()
    errors = os.path.join(work, "stderr")
    with open(errors, "w") as err:
        proc = subprocess.Popen(programs[name], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=err)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            sys.exit(f"{name} did not report its first paint within 30 s")
    if not os.path.exists(report):
        with open(errors, errors="replace") as err:
            said = err.read()[-2000:]
        sys.exit(f"{name} ended (exit code {proc.returncode}) without reporting its first "
                 f"paint; it said:\n{said}")
    with open(report) as f:
        fields = dict(item.split("=") for item in f.read().split())
    ns = {k: int(v) for k, v in fields.items()}
    ms = lambda a, b: (ns[b] - (t0 if a == "spawn" else ns[a])) / 1e6
    return {"appears": ms("spawn", "painted"),
            "spawn->plugin": ms("spawn", "plugin"), "plugin->created": ms("plugin", "created"),
            "created->shown": ms("created", "shown"), "shown->exposed": ms("shown", "exposed"),
            "exposed->painted": ms("exposed", "painted"),
            "cpu": ns["cpu_us"] / 1000, "rss": ns["rss_kib"] / 1024}

def load():
    return open("/proc/loadavg").read().split()[:3]

load_before = load()
for name in ("sarnivo", "minimal", "minimal", "sarnivo"):  # warm the caches
    start(name)
samples = {"sarnivo": [], "minimal": []}
for i in range(runs):
    order = ("sarnivo", "minimal") if i % 2 == 0 else ("minimal", "sarnivo")
    for name in order:
        samples[name].append(start(name))
load_after = load()

def column(name, key):
    return sorted(s[key] for s in samples[name])

def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]

# The first program is the search window unless the same controls stand in for it.
label = {"sarnivo": "controls" if window_args else "sarnivo", "minimal": "minimal"}
yardstick = {"--chinese": ", minimal window with Chinese captions",
             "--same-controls": ", minimal window with the same controls"}.get(minimal_args, "")
print(f"Start-up to the first painted window, {runs} starts each in turns (ABBA), "
      f"Xvfb {display}{yardstick}")
print(f"load average before {' '.join(load_before)}, after {' '.join(load_after)}")
print(f"{'':9} {'median':>8} {'q1':>8} {'q3':>8} {'min':>8} {'max':>8}   "
      f"{'CPU median':>10} {'RSS median':>11}")
for name in ("sarnivo", "minimal"):
    v = column(name, "appears")
    q1, q3 = quartiles(v)
    cpu = statistics.median(column(name, "cpu"))
    rss = statistics.median(column(name, "rss"))
    print(f"{label[name]:9} {statistics.median(v):7.1f}ms {q1:7.1f}ms {q3:7.1f}ms {v[0]:7.1f}ms "
          f"{v[-1]:7.1f}ms   {cpu:8.1f}ms {rss:7.1f} MiB")

def ratio(key):
    return statistics.median(column("sarnivo", key)) / statistics.median(column("minimal", key))

print(f"ratio of the medians: {ratio('appears'):.2f} x (goal: at most 1.2 x); "
      f"processor time {ratio('cpu'):.2f} x; resident memory {ratio('rss'):.2f} x")
print()
print("Phases, median ms (spawn: process spawned; plugin: QApplication loads its plugins;")
print("created: the window's native window exists; shown: its show event; exposed: the")
print("display shows it; painted: it has painted its first exposure):")
phases = ["spawn->plugin", "plugin->created", "created->shown", "shown->exposed",
          "exposed->painted"]
print(f"{'':9}" + "".join(f"{p:>18}" for p in phases))
for name in ("sarnivo", "minimal"):
    print(f"{label[name]:9}" + "".join(f"{statistics.median(column(name, p)):18.1f}" for p in phases))

def instructions(name):
    # The program's own process only: Qt may fork a helper (dbus-launch)
    # whose count callgrind reports as well.
    folder = os.path.join(work, "cwd-" + name)
    out = os.path.join(work, "callgrind.%p")
    proc = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
                          + programs[name], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=600)
    own = re.search(r"==(\d+)== Command:", proc.stderr).group(1)
    return int(re.search(rf"=={own}== Collected : (\d+)", proc.stderr).group(1))

if count_instructions:
    counts = {name: instructions(name) for name in ("sarnivo", "minimal")}
    print()
    print("Instructions from the start to the first paint (callgrind, one start each):")
    for name in ("sarnivo", "minimal"):
        print(f"{label[name]:9} {counts[name] / 1e6:8.1f} M")
    print(f"ratio {counts['sarnivo'] / counts['minimal']:.2f} x")
PY
