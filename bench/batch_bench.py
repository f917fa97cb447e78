#!/usr/bin/env python3
"""The two figures of a study on the example pipeline, as wall-clock times of whole programs:

1. a sweep of as many scenarios as this process has processors, all at once, against one
   scenario on its own (the sweep should take at most 1.5 times as long);
2. one batch run against the console program's run without its pauses. The console program
   always waits 100 x 0.01 s while loading and 2 s after the coefficients; its figure here is
   its wall time minus those 3 s, with its screen drawn into the transcript of a standard
   output that is not a terminal (what bench/run_bench calls "drawn"). Its CPU time, which the
   pauses do not add to, is given too.

Pin it to the processors it may use, so that the sweep is as wide as they are:
    taskset -c 2,3 bench/batch_bench.py [BUILD_FOLDER]     (default: build/release)
Each figure is the median of --repeat runs (default 3)."""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(TOP, "examples", "pipeline")
ANSWERS = os.path.join(EXAMPLE, "answers.txt")
CONSOLE_PAUSES = 100 * 0.01 + 2.0  # s


def timed(command, **kwargs):
    """Wall time and the CPU time of the children it started, in seconds."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, **kwargs)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def median_of(repeat, measure):
    runs = [measure() for _ in range(repeat)]
    return statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(TOP, "build", "release"))
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    # The console program runs in a scratch folder: a build folder given relative to here must
    # still name the same programs there.
    build = os.path.abspath(args.build)
    batch = os.path.join(build, "pipesurge-batch")
    console = os.path.join(build, "pipesurge")
    cores = len(os.sched_getaffinity(0))

    with tempfile.TemporaryDirectory() as scratch:
        one = median_of(args.repeat, lambda: timed(
            [batch, "--dir", EXAMPLE, "--answers", ANSWERS, "--out", os.path.join(scratch, "one"),
             "--quiet"]))
        closing_times = ",".join(f"{5 + 0.5 * k:g}" for k in range(cores))
        sweep = median_of(args.repeat, lambda: timed(
            [batch, "--dir", EXAMPLE, "--answers", ANSWERS, "--out", os.path.join(scratch, "sw"),
             "--sweep", f"close={closing_times}"]))

        folder = os.path.join(scratch, "console")
        os.mkdir(folder)
        for name in os.listdir(EXAMPLE):
            if name.startswith("trub"):
                shutil.copy(os.path.join(EXAMPLE, name), folder)

        def console_run():
            with open(ANSWERS, "rb") as answers:
                return timed([console], cwd=folder, stdin=answers, stdout=subprocess.DEVNULL)

        drawn = median_of(args.repeat, console_run)

    print(f"processors: {cores}; median of {args.repeat} runs each")
    print(f"{'':44} {'wall s':>8} {'CPU s':>8}")
    print(f"{'batch, one scenario':44} {one[0]:8.2f} {one[1]:8.2f}")
    print(f"{f'batch, sweep of {cores} scenarios (-j {cores})':44} {sweep[0]:8.2f} {sweep[1]:8.2f}")
    print(f"{'console program':44} {drawn[0]:8.2f} {drawn[1]:8.2f}")
    print(f"{'console program without its 3 s of pauses':44} {drawn[0] - CONSOLE_PAUSES:8.2f}")
    print(f"sweep / one scenario: {sweep[0] / one[0]:.2f} (at most 1.5)")
    print(f"one batch run / console run without pauses: {one[0] / (drawn[0] - CONSOLE_PAUSES):.2f}"
          " (at most 1)")


if __name__ == "__main__":
    main()
