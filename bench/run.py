#!/usr/bin/env python3
"""Measures our runner against GoogleTest and the system floor on generated suites.

Builds the release preset with the benchmark programs, runs every workload several times with the
programs alternating, and writes bench/RESULTS.md and bench/overhead.svg (via gnuplot).
Usage: python3 bench/run.py [--runs N] [--quick] [--before FOLDER] [--loaded]
                            [--compile-only] [--compile-before FOLDER]
The declared suite (W6) is measured when the release build was configured with
-DRUNNER_BENCH_DECLARED=50000 (it takes minutes to compile; doctest's side needs doctest-dev).
With --loaded it measures only W3 beside one competing busy process (ours at 2 threads and at
one, against a plain two-thread program and a plain program running each check on a fresh
thread) and writes that table into the notes of RESULTS.md.
Every run also measures what a suite author pays besides the run (compile_cost.py: a generated
realistic file compiled with g++ and clang++, the header alone, the stripped size and exported
symbols of a ten-file program, beside GoogleTest and doctest where installed); --compile-only
measures just that and replaces its table in RESULTS.md. --compile-before names a folder holding
the include/ folder of an earlier runner, compiled as the side "runner before".
"""
import argparse
import os
import time
import platform
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

import compile_cost

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
OUT = ROOT / "bench" / "out"


def build(targets=("bench_ours", "bench_gtest", "bench_floor", "bench_measure",
                   "attack_height_parity")):
    subprocess.run(["cmake", "--preset", "release", "-DRUNNER_BENCH=ON"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j2", "--target", *targets], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)


COMPILE_START = "<!-- compile cost: written by run.py -->"
COMPILE_END = "<!-- end of the compile cost -->"


def measure_compile_cost(args):
    """The compile-cost table (markdown lines, between its markers)."""
    build(("runner", "runner_main"))
    load_at_start = load_average()
    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    sides = compile_cost.sides_for(ROOT, BUILD, args.compile_before)
    m = compile_cost.measure(sides, args.compile_rounds, OUT / "compile_cost")
    names = list(sides)
    lines = [COMPILE_START, "",
             f"## What a suite author pays besides the run ({started})\n",
             f"A generated file of {compile_cost.CHECKS} checks x 5 assertions (int, string, bool, "
             "floating point within a tolerance, exception type) per framework; CPU seconds "
             f"(user + system), medians of {args.compile_rounds} rounds with the sides "
             f"alternating; load average {load_at_start} at the start, {load_average()} at the "
             "end. The ten-file program links each framework's library as built optimised "
             "(this runner's release build, the system's GoogleTest, doctest's implementation "
             "file at -O2); its check files are built with g++ -O0 -g.\n",
             "| measure | " + " | ".join(names) + " | runner / doctest |",
             "|---|" + "---:|" * (len(names) + 1)]
    for row, by_side in m.items():
        cells = []
        for side in names:
            value = by_side.get(side)
            if value is None:
                cells.append("")
            elif isinstance(value, float):
                cells.append(f"{value:.2f}")
            else:
                cells.append(f"{value:,}")
        ratio = ""
        if "doctest" in by_side and by_side.get("runner") and by_side["doctest"]:
            ratio = f"{by_side['runner'] / by_side['doctest']:.2f}"
        lines.append(f"| {row} | " + " | ".join(cells) + f" | {ratio} |")
    lines += ["", COMPILE_END]
    return lines, m


def compile_targets(m):
    """(target, measured, met) rows of the compile-cost workload."""
    rows = []

    def ratio(row, peer):
        by_side = m.get(row, {})
        if peer not in by_side or "runner" not in by_side:
            return None
        return by_side["runner"] / by_side[peer]

    for row, limit in (("one file, g++ -O0 -g", 1.0), ("one file, g++ -O2", 1.0),
                       ("one file, clang++ -O2", 1.3), ("header alone, g++ -O0 -g", 5.0)):
        r = ratio(row, "doctest")
        if r is not None:
            rows.append((f"{row} <= {limit} x doctest (CPU)", f"{r:.2f} x", r <= limit))
    symbols = m.get("dynamic symbols exported by that binary", {}).get("runner")
    if symbols is not None:
        rows.append(("exported dynamic symbols <= 100", str(symbols), symbols <= 100))
    size_row = f"stripped binary of the {compile_cost.FILES} files, bytes"
    r = ratio(size_row, "GoogleTest")
    if r is not None:
        rows.append(("stripped binary <= GoogleTest's", f"{r:.2f} x", r <= 1.0))
    return rows


def replace_block(text, start, end, block):
    if start in text and end in text:
        head, rest = text.split(start, 1)
        return head + block + rest.split(end, 1)[1]
    return text.rstrip("\n") + "\n\n" + block + "\n"


def ctest_per_check(program, n):
    """The process-per-check route: a CTest file with one test per check, as our discovery
    function writes it, run by ctest on both processors."""
    folder = OUT / "ctest"
    folder.mkdir(parents=True, exist_ok=True)
    lines = [f"add_test([[{name}]] [[{program}]] --exact [[{name}]])"
             for name in (f"check_{i:06d}" for i in range(n))]
    (folder / "CTestTestfile.cmake").write_text("\n".join(lines) + "\n")
    return [shutil.which("ctest") or "ctest", "--test-dir", str(folder), "-j2", "-Q"]


def measure_once(cmd, env, label):
    """One process: wall seconds, CPU seconds (user + system) and peak RSS in KiB.

    Started through the small bench_measure launcher: a child forked from this Python process
    would report Python's own peak RSS as its floor.
    """
    OUT.mkdir(parents=True, exist_ok=True)
    launcher = str(BUILD / "bench" / "bench_measure")
    proc = subprocess.run([launcher, str(OUT / f"{label}.stdout"), *cmd], capture_output=True,
                          text=True, env={**os.environ, **env})
    if proc.returncode != 0:
        sys.exit(f"{label}: {' '.join(cmd)} exited with {proc.returncode}")
    wall, cpu, rss = proc.stdout.split()
    return float(wall), float(cpu), int(rss)


def measure(programs, runs):
    """programs: {side: (cmd, env)}; the sides alternate within every round."""
    samples = {side: [] for side in programs}
    for _ in range(runs):
        for side, (cmd, env) in programs.items():
            samples[side].append(measure_once(cmd, env, side))
    return {side: tuple(statistics.median(s[i] for s in runs_) for i in range(3))
            for side, runs_ in samples.items()}


def load_average():
    return " / ".join(open("/proc/loadavg").read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--quick", action="store_true", help="smaller N, for trying things out")
    parser.add_argument("--before", type=Path,
                        help="folder with bench_ours and attack_height_parity of an earlier build, "
                             "measured in the same run as the side 'before'")
    parser.add_argument("--loaded", action="store_true",
                        help="only W3 beside one busy process, into the notes of RESULTS.md")
    parser.add_argument("--compile-only", action="store_true",
                        help="only the compile-cost workload, replacing its table in RESULTS.md")
    parser.add_argument("--compile-before", type=Path,
                        help="folder with the include/ folder of an earlier runner")
    parser.add_argument("--compile-rounds", type=int, default=3)
    args = parser.parse_args()
    if args.compile_only:
        lines, m = measure_compile_cost(args)
        lines[-1:-1] = ["| target | measured | met |", "|---|---|---|"] + [
            f"| {t} | {v} | {'yes' if ok else 'no'} |" for t, v, ok in compile_targets(m)] + [""]
        path = ROOT / "bench" / "RESULTS.md"
        block = "\n".join(lines)
        path.write_text(replace_block(path.read_text(), COMPILE_START, COMPILE_END, block))
        print(block)
        return
    build()
    if args.loaded:
        measure_loaded(args)
        return
    bench = BUILD / "bench"
    ours, peer, floor = str(bench / "bench_ours"), str(bench / "bench_gtest"), str(bench / "bench_floor")
    parity = str(BUILD / "checks" / "attack_height_parity" / "attack_height_parity")
    sizes = [1000, 2000, 5000] if args.quick else [1000, 10000, 50000]
    load_at_start = load_average()

    def sides(env, with_floor=True, start_up=False, options=()):
        programs = {"ours": ([parity] if start_up else [ours, *options], env),
                    "supervised": ([parity] if start_up else [ours, *options],
                                   {**env, "TEST_SUPERVISE": "1"})}
        if args.before:
            before = args.before / ("attack_height_parity" if start_up else "bench_ours")
            programs["before"] = ([str(before), *options], env)
        programs["peer"] = ([peer], {**env, "BENCH_WORKLOAD": "empty"} if start_up else env)
        if with_floor:
            programs["floor"] = ([floor], {**env, "BENCH_N": "0"} if start_up else env)
        return programs

    results = []  # (workload, N, {side: (wall, cpu, rss)})
    # A start-up takes milliseconds, so a stray burst of other work moves it most: more runs.
    results.append(("W1 start-up", 2, measure(sides({}, start_up=True), args.runs * 5)))
    for n in sizes:
        env = {"BENCH_WORKLOAD": "trivial", "BENCH_N": str(n)}
        programs = sides(env)
        if n == sizes[0]:
            programs["ctest"] = (ctest_per_check(ours, n), env)
        results.append(("W2 trivial", n, measure(programs, args.runs)))
    # One check at a time: the report line is written in two parts around each check.
    for n in sizes:
        env = {"BENCH_WORKLOAD": "trivial", "BENCH_N": str(n)}
        results.append(("W2s trivial, 1 thread", n,
                        measure(sides(env, options=("--test-threads", "1")), args.runs)))
    env = {"BENCH_WORKLOAD": "cpu", "BENCH_N": "200"}
    results.append(("W3 cpu 10 ms", 200, measure(sides(env, with_floor=False), args.runs)))
    env = {"BENCH_WORKLOAD": "print", "BENCH_N": "10000"}
    results.append(("W4 print 1 KiB", 10000, measure(sides(env), args.runs)))
    assertions = measure_assertions(ours, peer, args.runs)
    declared = measure_declared(bench, args)
    load_at_end = load_average()
    compile_lines, compile_m = measure_compile_cost(args)
    write_results(results, assertions, declared, args, load_at_start, load_at_end,
                  (compile_lines, compile_targets(compile_m)))


def measure_declared(bench, args):
    """{side: (wall, cpu, rss)} for the declared suite (configure with -DRUNNER_BENCH_DECLARED=N
    to build it; doctest's side only when its header is installed), or None when not built."""
    ours = bench / "bench_declared_ours"
    if not ours.exists():
        return None
    subprocess.run(["cmake", "--build", str(BUILD), "-j2", "--target", "bench_declared_ours"],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    programs = {"ours": ([str(ours)], {})}
    if args.before and (args.before / "bench_declared_ours").exists():
        programs["before"] = ([str(args.before / "bench_declared_ours")], {})
    doctest = bench / "bench_declared_doctest"
    if doctest.exists():
        programs["doctest"] = ([str(doctest)], {})
    return measure(programs, args.runs)


LOADED_START = "<!-- W3 beside a busy process: written by run.py --loaded -->"
LOADED_END = "<!-- end of the --loaded table -->"


def measure_loaded(args):
    """W3 (200 checks of 10 ms of arithmetic) while one other process spins on a processor."""
    bench = BUILD / "bench"
    ours, floor = str(bench / "bench_ours"), str(bench / "bench_floor")
    env = {"BENCH_WORKLOAD": "cpu", "BENCH_N": "200"}
    programs = {"ours, 2 threads": ([ours, "--test-threads", "2"], env),
                "ours, 1 thread": ([ours, "--test-threads", "1"], env)}
    if args.before:
        before = str(args.before / "bench_ours")
        programs["before, 2 threads"] = ([before, "--test-threads", "2"], env)
        programs["before, 1 thread"] = ([before, "--test-threads", "1"], env)
    programs["plain, 2 threads"] = ([floor], {**env, "BENCH_FLOOR_THREADS": "2"})
    programs["plain, 2 lanes of fresh threads"] = ([floor], {**env, "BENCH_FLOOR_THREADS": "lanes"})
    load_at_start = load_average()
    busy = subprocess.Popen([sys.executable, "-c", "while True: pass"])
    try:
        m = measure(programs, args.runs)
    finally:
        busy.kill()
        busy.wait()
    plain = m["plain, 2 threads"][0]
    lines = [LOADED_START, "",
             f"W3 beside one busy process (`python3 bench/run.py --loaded --runs {args.runs}`, "
             f"medians; load average {load_at_start} at the start, {load_average()} at the end, "
             "the busy process included):", "",
             "| side | wall s | CPU s | wall / plain |", "|---|---|---|---|"]
    for side, (wall, cpu, _) in m.items():
        lines.append(f"| {side} | {wall:.4f} | {cpu:.4f} | {wall / plain:.2f} |")
    ours2, ours1 = m["ours, 2 threads"][0], m["ours, 1 thread"][0]
    lines += ["", f"Targets: ours at 2 threads <= 1.1 x plain: {ours2 / plain:.2f} x "
              f"({'met' if ours2 <= 1.1 * plain else 'not met'}); never slower than one thread: "
              f"{ours2 / ours1:.2f} x ({'met' if ours2 <= ours1 else 'not met'}).", "", LOADED_END]
    table = "\n".join(lines)
    path = ROOT / "bench" / "RESULTS.md"
    text = path.read_text()
    if LOADED_START in text and LOADED_END in text:
        head, rest = text.split(LOADED_START, 1)
        text = head + table + rest.split(LOADED_END, 1)[1]
    else:
        text = text.rstrip("\n") + "\n\n" + table + "\n"
    path.write_text(text)
    print(table)


ASSERT_KINDS = [("expect_int", "RUNNER_EXPECT(a == b), int"),
                ("expect_text", "RUNNER_EXPECT(a == b), short string"),
                ("eq_int", "assert_eq(a, b), int"),
                ("eq_text", "assert_eq(a, b), short string")]
ASSERTIONS = 10_000_000


def measure_assertions(ours, peer, runs):
    """{kind: {side: (wall of 0, wall of ASSERTIONS)}}; GoogleTest's EXPECT_EQ is the peer.

    Kinds whose macro this build lacks (its program exits with 3) are left out.
    """
    found = {}
    for kind, _ in ASSERT_KINDS:
        env = {"BENCH_WORKLOAD": "assert", "BENCH_ASSERT": kind}
        probe = subprocess.run([ours], env={**os.environ, **env, "BENCH_N": "1"},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode == 3:
            continue
        programs = {}
        for count in (0, ASSERTIONS):
            programs[f"ours {count}"] = ([ours], {**env, "BENCH_N": str(count)})
            programs[f"peer {count}"] = ([peer], {**env, "BENCH_N": str(count)})
        m = measure(programs, runs)
        # CPU time: the assertions run on one thread, and it is what a loaded machine leaves
        # steady; wall time alongside.
        found[kind] = {side: {"cpu": (m[f"{side} 0"][1], m[f"{side} {ASSERTIONS}"][1]),
                              "wall": (m[f"{side} 0"][0], m[f"{side} {ASSERTIONS}"][0])}
                       for side in ("ours", "peer")}
    return found


def per_assertion(times):
    """Nanoseconds per passing assertion: the difference to the same program making none."""
    return (times[1] - times[0]) / ASSERTIONS * 1e9


def per_check(results, name, n, side):
    """(wall(N) - wall(start-up)) / N in microseconds."""
    # A side without a start-up figure (ctest) pays its start-up with every check.
    start = results[0][2][side][0] if side in results[0][2] else 0.0
    sides = next(s for w, m, s in results if w == name and m == n)
    return (sides[side][0] - start) / n * 1e6


def targets(results, sizes):
    """(target, measured, met) for every target of the benchmark."""
    def find(name, n=None):
        return next(s for w, m, s in results if w == name and (n is None or m == n))
    rows = []
    w1 = find("W1 start-up")
    rows.append(("W1 start-up wall <= 1.1 x GoogleTest",
                 f"{w1['ours'][0] / w1['peer'][0]:.2f} x", w1["ours"][0] <= 1.1 * w1["peer"][0]))
    for n in sizes:
        ratio = per_check(results, "W2 trivial", n, "ours") / per_check(results, "W2 trivial", n, "floor")
        rows.append((f"W2 per-check overhead at N={n} <= 0.5 x floor", f"{ratio:.2f} x", ratio <= 0.5))
    for name in ("W2 trivial", "W2s trivial, 1 thread"):
        growth = per_check(results, name, sizes[-1], "ours") / per_check(results, name, sizes[0], "ours")
        rows.append((f"{name.split(',')[0]} per-check at N={sizes[-1]} within 1.1 x of N={sizes[0]}",
                     f"{growth:.2f} x", 1 / 1.1 <= growth <= 1.1))
    w2 = find("W2 trivial", sizes[-1])
    rows.append((f"W2 peak RSS at N={sizes[-1]} <= GoogleTest's",
                 f"{w2['ours'][2]} KiB vs {w2['peer'][2]} KiB", w2["ours"][2] <= w2["peer"][2]))
    for n in sizes:
        ratio = (per_check(results, "W2 trivial", n, "supervised") /
                 per_check(results, "W2 trivial", n, "ours"))
        rows.append((f"W2 supervised per-check at N={n} <= 1.15 x ours", f"{ratio:.2f} x",
                     ratio <= 1.15))
    w3 = find("W3 cpu 10 ms")
    rows.append(("W3 supervised wall within 5 % of ours",
                 f"{w3['supervised'][0] / w3['ours'][0]:.2f} x",
                 w3["supervised"][0] <= 1.05 * w3["ours"][0]))
    rows.append(("W3 wall <= 0.55 x GoogleTest", f"{w3['ours'][0] / w3['peer'][0]:.2f} x",
                 w3["ours"][0] <= 0.55 * w3["peer"][0]))
    w4 = find("W4 print 1 KiB")
    rows.append(("W4 wall <= 1.0 x GoogleTest", f"{w4['ours'][0] / w4['peer'][0]:.2f} x",
                 w4["ours"][0] <= w4["peer"][0]))
    captured = 10000  # KiB: 10,000 checks print 1 KiB each
    rows.append(("W4 peak RSS <= captured bytes + GoogleTest's",
                 f"{w4['ours'][2]} KiB vs {captured} + {w4['peer'][2]} KiB",
                 w4["ours"][2] <= captured + w4["peer"][2]))
    return rows


NOTES_MARK = "<!-- Notes below are written by hand and kept when the figures are regenerated. -->"


def write_results(results, assertions, declared, args, load_at_start, load_at_end, compiled):
    lines = []
    machine = f"{platform.node()}: {platform.system()} {platform.release()}, {os.cpu_count()} CPUs"
    try:
        model = next(l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo")
                     if l.startswith("model name"))
        machine += f", {model}"
    except (OSError, StopIteration):
        pass
    command = f"python3 bench/run.py --runs {args.runs}{' --quick' if args.quick else ''}"
    if args.before:
        command += " --before <earlier build>"
    sizes = sorted({n for w, n, _ in results if w == "W2 trivial"})
    lines.append("# Benchmark results\n")
    lines.append(f"Machine: {machine}\n")
    lines.append(f"Load average (1 / 5 / 15 min): {load_at_start} at the start, "
                 f"{load_at_end} at the end\n")
    lines.append(f"Command: `{command}` (medians of {args.runs} runs per program, {args.runs * 5} for "
                 "W1, programs alternating within each round, stdout to a file, default options; "
                 "W2s adds `--test-threads 1` to ours, supervised and before)\n")
    lines.append("Sides: ours = this runner, supervised = ours with TEST_SUPERVISE=1 (checks in a "
                 "worker process), ctest = one process per check started by ctest -j2 from a "
                 "file as our discovery function writes it (W2 at the smallest N only), peer = "
                 "GoogleTest, floor = one thread created and "
                 "joined plus three writes per check" +
                 (", before = an earlier build of this runner (see the notes)" if args.before else "") +
                 ". Per-check overhead = (wall(N) - wall(start-up)) / N, with each side's W1 "
                 "start-up; the parity executable is ours' start-up.\n")
    lines.append("## Figures\n")
    lines.append("| workload | N | side | wall s | CPU s | peak RSS KiB | wall / peer | "
                 "per-check µs | per-check / floor |")
    lines.append("|---|---|---|---|---|---|---|---|---|")
    plot = {}
    for name, n, sides in results:
        for side, (wall, cpu, rss) in sides.items():
            ratio = f"{wall / sides['peer'][0]:.2f}" if side != "peer" and "peer" in sides else ""
            pc_text = floor_text = ""
            if not name.startswith("W1"):
                pc = per_check(results, name, n, side)
                pc_text = f"{pc:.1f}"
                if side in ("ours", "before") and "floor" in sides:
                    floor_text = f"{pc / per_check(results, name, n, 'floor'):.2f}"
                # One process per check is two orders of magnitude slower: kept out of the plot.
                if name.startswith("W2") and side != "ctest":
                    key = side if name == "W2 trivial" else f"{side}, 1 thread"
                    plot.setdefault(key, []).append((n, pc))
            lines.append(f"| {name} | {n} | {side} | {wall:.4f} | {cpu:.4f} | {rss} | {ratio} | "
                         f"{pc_text} | {floor_text} |")
    lines.append(f"\n## Passing assertions ({ASSERTIONS:,} in one check)\n")
    lines.append("| assertion | ours CPU ns each | EXPECT_EQ CPU ns each | ours / EXPECT_EQ (CPU) | "
                 "ours wall ns each | EXPECT_EQ wall ns each |")
    lines.append("|---|---|---|---|---|---|")
    for kind, title in ASSERT_KINDS:
        if kind not in assertions:
            lines.append(f"| {title} | not in this build | | | | |")
            continue
        ours, peer = assertions[kind]["ours"], assertions[kind]["peer"]
        ours_ns, peer_ns = per_assertion(ours["cpu"]), per_assertion(peer["cpu"])
        lines.append(f"| {title} | {ours_ns:.2f} | {peer_ns:.2f} | {ours_ns / peer_ns:.2f} | "
                     f"{per_assertion(ours['wall']):.2f} | {per_assertion(peer['wall']):.2f} |")
    if declared:
        count = next((l.split("=", 1)[1].strip() for l in open(BUILD / "CMakeCache.txt")
                      if l.startswith("RUNNER_BENCH_DECLARED:")), "?")
        lines.append(f"\n## W6 declared suite: {count} empty checks, each declared with the "
                     "ordinary macro (ours: RUNNER_TEST, doctest: TEST_CASE), whole run\n")
        lines.append("| side | wall s | CPU s | peak RSS KiB |")
        lines.append("|---|---|---|---|")
        for side, (wall, cpu, rss) in declared.items():
            lines.append(f"| {side} | {wall:.4f} | {cpu:.4f} | {rss} |")
    lines.append("\n## Targets\n")
    lines.append("| target | measured | met |")
    lines.append("|---|---|---|")
    rows = targets(results, sizes)
    for kind, title in ASSERT_KINDS:
        if kind in assertions:
            ratio = (per_assertion(assertions[kind]["ours"]["cpu"]) /
                     per_assertion(assertions[kind]["peer"]["cpu"]))
            rows.append((f"W5 {title} <= 1.0 x EXPECT_EQ (CPU)", f"{ratio:.2f} x", ratio <= 1.0))
    if declared and "doctest" in declared:
        ours_rss, doctest_rss = declared["ours"][2], declared["doctest"][2]
        rows.append(("W6 declared suite peak RSS <= doctest's",
                     f"{ours_rss} KiB vs {doctest_rss} KiB ({ours_rss / doctest_rss:.2f} x)",
                     ours_rss <= doctest_rss))
    rows += compiled[1]
    for target, measured, met in rows:
        lines.append(f"| {target} | {measured} | {'yes' if met else 'no'} |")
    lines.append("")
    lines += compiled[0]
    lines.append("\n![per-check overhead](overhead.svg)\n")
    path = ROOT / "bench" / "RESULTS.md"
    notes = ""
    if path.exists() and NOTES_MARK in path.read_text():
        notes = path.read_text().split(NOTES_MARK, 1)[1]
    path.write_text("\n".join(lines) + "\n" + NOTES_MARK + notes)
    draw(plot)
    print(path.read_text())


def draw(plot):
    if shutil.which("gnuplot") is None:
        print("gnuplot not found; install it (apt-get install gnuplot-nox) to draw the plot")
        return
    OUT.mkdir(parents=True, exist_ok=True)
    titles = {"ours": "ours, 2 threads", "supervised": "ours supervised, 2 threads",
              "before": "ours before, 2 threads", "peer": "GoogleTest",
              "floor": "floor (thread + 3 writes)", "ours, 1 thread": "ours, 1 thread",
              "supervised, 1 thread": "ours supervised, 1 thread",
              "before, 1 thread": "ours before, 1 thread"}
    curves = []
    for side, points in plot.items():
        if side not in titles:
            continue  # the peer and the floor run one at a time in both modes
        data = OUT / (side.replace(", ", "_").replace(" ", "_") + ".dat")
        data.write_text("".join(f"{n} {pc}\n" for n, pc in points))
        curves.append(f"'{data}' with linespoints title '{titles[side]}'")
    script = f"""
set terminal svg size 860,420
set output '{ROOT / "bench" / "overhead.svg"}'
set title 'Per-check overhead of trivial checks'
set xlabel 'checks (N)'
set ylabel 'microseconds per check'
set logscale x
set xrange [500:100000]
set yrange [0:*]
set key outside right top
plot {", ".join(curves)}
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


if __name__ == "__main__":
    main()
