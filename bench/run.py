#!/usr/bin/env python3
"""Measures our runner against GoogleTest and the system floor on generated suites.

Builds the release preset with the benchmark programs, runs every workload several times with the
programs alternating, and writes bench/RESULTS.md and bench/overhead.svg (via gnuplot).
Usage: python3 bench/run.py [--runs N] [--quick]
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
OUT = ROOT / "bench" / "out"


def build():
    subprocess.run(["cmake", "--preset", "release", "-DRUNNER_BENCH=ON"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j2", "--target", "bench_ours", "bench_gtest",
                    "bench_floor", "bench_measure", "attack_height_parity"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--quick", action="store_true", help="smaller N, for trying things out")
    args = parser.parse_args()
    build()
    bench = BUILD / "bench"
    ours, peer, floor = str(bench / "bench_ours"), str(bench / "bench_gtest"), str(bench / "bench_floor")
    parity = str(BUILD / "checks" / "attack_height_parity" / "attack_height_parity")
    sizes = [1000, 2000, 5000] if args.quick else [1000, 10000, 50000]

    results = []  # (workload, N, {side: (wall, cpu, rss)})
    w1 = measure({"ours": ([parity], {}),
                  "peer": ([peer], {"BENCH_WORKLOAD": "empty"}),
                  "floor": ([floor], {"BENCH_N": "0"})}, args.runs)
    results.append(("W1 start-up", 2, w1))
    for n in sizes:
        env = {"BENCH_WORKLOAD": "trivial", "BENCH_N": str(n)}
        results.append((f"W2 trivial", n, measure({"ours": ([ours], env), "peer": ([peer], env),
                                                   "floor": ([floor], env)}, args.runs)))
    env = {"BENCH_WORKLOAD": "cpu", "BENCH_N": "200"}
    results.append(("W3 cpu 10 ms", 200, measure({"ours": ([ours], env), "peer": ([peer], env)},
                                                  args.runs)))
    env = {"BENCH_WORKLOAD": "print", "BENCH_N": "10000"}
    results.append(("W4 print 1 KiB", 10000, measure({"ours": ([ours], env), "peer": ([peer], env),
                                                      "floor": ([floor], env)}, args.runs)))
    write_results(results, args)


def write_results(results, args):
    start = results[0][2]
    lines = []
    machine = f"{platform.node()}: {platform.system()} {platform.release()}, {os.cpu_count()} CPUs"
    try:
        model = next(l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo")
                     if l.startswith("model name"))
        machine += f", {model}"
    except (OSError, StopIteration):
        pass
    lines.append("# Benchmark results\n")
    lines.append(f"Machine: {machine}\n")
    lines.append(f"Command: `python3 bench/run.py --runs {args.runs}{' --quick' if args.quick else ''}` "
                 f"(medians of {args.runs} runs per program, programs alternating, stdout to a file)\n")
    lines.append("| workload | N | side | wall s | CPU s | peak RSS KiB | ours/peer wall | "
                 "per-check µs | per-check / floor |")
    lines.append("|---|---|---|---|---|---|---|---|---|")
    plot = {"ours": [], "peer": [], "floor": []}
    for name, n, sides in results:
        for side, (wall, cpu, rss) in sides.items():
            ratio = f"{sides['ours'][0] / sides['peer'][0]:.2f}" if side == "ours" else ""
            per_check = per_floor = ""
            if not name.startswith("W1"):
                pc = (wall - start[side][0]) / n * 1e6
                per_check = f"{pc:.1f}"
                if side == "ours" and "floor" in sides:
                    fc = (sides["floor"][0] - start["floor"][0]) / n * 1e6
                    per_floor = f"{pc / fc:.2f}" if fc > 0 else ""
                if name.startswith("W2"):
                    plot[side].append((n, pc))
            lines.append(f"| {name} | {n} | {side} | {wall:.4f} | {cpu:.4f} | {rss} | {ratio} | "
                         f"{per_check} | {per_floor} |")
    (ROOT / "bench" / "RESULTS.md").write_text("\n".join(lines) + "\n")
    draw(plot)
    print((ROOT / "bench" / "RESULTS.md").read_text())


def draw(plot):
    if shutil.which("gnuplot") is None:
        print("gnuplot not found; install it (apt-get install gnuplot-nox) to draw the plot")
        return
    OUT.mkdir(parents=True, exist_ok=True)
    for side, points in plot.items():
        (OUT / f"{side}.dat").write_text("".join(f"{n} {pc}\n" for n, pc in points))
    script = f"""
set terminal svg size 720,420
set output '{ROOT / "bench" / "overhead.svg"}'
set title 'Per-check overhead of trivial checks'
set xlabel 'checks (N)'
set ylabel 'microseconds per check'
set logscale x
set key left top
plot '{OUT / "ours.dat"}' with linespoints title 'ours', \\
     '{OUT / "peer.dat"}' with linespoints title 'GoogleTest', \\
     '{OUT / "floor.dat"}' with linespoints title 'floor (thread + write)'
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


if __name__ == "__main__":
    main()
