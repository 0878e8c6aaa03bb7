#!/usr/bin/env python3
"""Peak memory of passing runs that print a lot, in every report format (not a timed test).

Every check of the print workload writes BENCH_PRINT_KIB KiB; all of them pass, so no report shows
that output and none should keep it. Prints a Markdown table of peak RSS per format, for a run that
prints about 100 MB and for one with the same number of checks that prints 1 KiB per check.
Usage: python3 bench/report_memory.py [--checks N] [--kib K]
"""
import argparse
import sys

import run  # build() and measure_once() of the main benchmark script

FORMATS = ["pretty", "terse", "json", "junit"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checks", type=int, default=10000)
    parser.add_argument("--kib", type=int, default=10, help="KiB printed by each check")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    run.build()
    ours = str(run.BUILD / "bench" / "bench_ours")
    rows = []
    for kib in (1, args.kib):
        env = {"BENCH_WORKLOAD": "print", "BENCH_N": str(args.checks),
               "BENCH_PRINT_KIB": str(kib), "TEST_ALLOW_UNSTABLE": "1"}
        for fmt in FORMATS:
            cmd = [ours, "-Z", "unstable-options", "--format", fmt]
            rss = sorted(run.measure_once(cmd, env, f"memory-{fmt}")[2] for _ in range(args.runs))
            rows.append((fmt, kib, rss[len(rss) // 2]))
    printed_mib = args.checks * args.kib / 1024
    print(f"Passing runs of {args.checks} checks; peak RSS in KiB (median of {args.runs}).\n")
    print(f"| format | 1 KiB per check ({args.checks / 1024:.0f} MiB printed) | "
          f"{args.kib} KiB per check ({printed_mib:.0f} MiB printed) |")
    print("|---|---|---|")
    for fmt in FORMATS:
        small = next(r for f, k, r in rows if f == fmt and k == 1)
        large = next(r for f, k, r in rows if f == fmt and k == args.kib)
        print(f"| {fmt} | {small} | {large} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
