#!/usr/bin/env python3
"""The README's quick start, its pump trip and its network example, run as they are written
there: the commands of each console block, each in a shell in a scratch copy of the repository's
layout (build/release/ the programs of this build, examples/ the sources' examples), what each
prints compared line for line with the lines that follow it in the README, and the files of the
study checked. When the README and the
programs disagree, this fails.

quick_start_test.py BUILD_FOLDER SOURCE_FOLDER [TEST …]"""

import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = None

# What a sweep or a run longer than 5 s adds on standard error off a terminal.
PROGRESS = re.compile(r"pipesurge-batch: (\d+ of \d+ scenarios done|[\d.]+ s of [\d.]+ s "
                      r"computed) \(\d+ %\)")


def console_block(readme, heading):
    """[(command, expected output lines)] of the first console block after the heading."""
    section = readme.split("\n" + heading, 1)[1]
    block = section.split("```console\n", 1)[1].split("\n```", 1)[0]
    steps = []
    for line in block.split("\n"):
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif line.startswith("> ") and steps and steps[-1][0].endswith("\\"):
            steps[-1][0] += "\n" + line[2:]
        elif steps:
            steps[-1][1].append(line)
        else:
            raise AssertionError(f"output before the first command: {line!r}")
    return steps


class ReadmeBlock(unittest.TestCase):
    """A scratch copy of the repository's layout, in which a README block's commands run."""

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        os.mkdir(os.path.join(self.top, "build"))
        os.symlink(BUILD, os.path.join(self.top, "build", "release"))
        os.symlink(os.path.join(SOURCE, "examples"), os.path.join(self.top, "examples"))

    def at(self, *names):
        return os.path.join(self.top, *names)

    def run_block(self, heading, programs):
        """Runs the block's commands, each compared with what the README says it prints; the
        programs it runs must be `programs`, in order. Returns the steps."""
        if shutil.which("gnuplot") is None:
            self.skipTest("gnuplot is not installed")
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            steps = console_block(f.read(), heading)
        run = [command.split()[0] for command, _ in steps]
        self.assertEqual([p for p in run if p.startswith("build/")], programs)
        env = {k: v for k, v in os.environ.items()
               if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "PIPESURGE_LOCALEDIR")}
        env["LANG"] = "C"
        for command, expected in steps:
            with self.subTest(command):
                result = subprocess.run(["bash", "-c", command], cwd=self.top, env=env,
                                        capture_output=True, timeout=900)
                said = [line for line in result.stderr.decode().splitlines()
                        if not PROGRESS.fullmatch(line)]
                self.assertEqual((result.returncode, said), (0, []), command)
                self.assertEqual(result.stdout.decode().splitlines(), expected)
        return steps


class QuickStartTest(ReadmeBlock):
    def test_the_quick_start_gives_what_the_readme_says(self):
        steps = self.run_block("## Quick start",
                               ["build/release/pipesurge-segments",
                                "build/release/pipesurge-segments",
                                "build/release/pipesurge-batch", "build/release/pipesurge-plot",
                                "build/release/pipesurge-report"])

        # What the lines say was made is there: the example's files back byte for byte from its
        # table, a row of every scenario done, the picture and a report for each scenario.
        for k in range(1, 101):
            with open(self.at("run", "line", f"trub{k}.bas"), "rb") as made, \
                    open(os.path.join(SOURCE, "examples", "pipeline", f"trub{k}.bas"), "rb") as f:
                self.assertEqual(made.read(), f.read(), f"trub{k}.bas")
        with open(self.at("run", "sweep1", "SWEEP.csv"), encoding="utf-8") as f:
            rows = f.read().splitlines()[1:]
        self.assertEqual(len(rows), 6)
        for row in rows:
            self.assertRegex(row, r'^"close=\d,p100=\d00",ok,')
        with open(self.at("run", "sweep1", "sweep.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        reports = [line.split(": ", 1)[1] for line in steps[-1][1]]
        for report in reports:
            with open(self.at(report), encoding="utf-8") as f:
                self.assertIn("</html>", f.read())



class PumpTripTest(ReadmeBlock):
    def test_the_pump_trip_gives_what_the_readme_says(self):
        self.run_block("### A pump trip on the example line",
                       ["build/release/pipesurge-batch", "build/release/pipesurge-batch",
                        "build/release/pipesurge-plot", "build/release/pipesurge-plot"])
        # What the README reads from SWEEP.csv: the smallest vessel leaves nodes at the vapour
        # pressure, the larger ones none, and the lowest pressure rises with the gas volume.
        with open(self.at("run", "vessel", "SWEEP.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([row["vessel1.gas_volume_m3"] for row in rows], ["0.1", "0.2", "0.4", "0.8"])
        self.assertEqual([int(row["floor_nodes"]) > 0 for row in rows], [True, False, False, False])
        lowest = [float(row["node_min_kPa"]) for row in rows]
        self.assertEqual(lowest, sorted(lowest))
        self.assertGreater(lowest[2], 0)
        for picture in ("device-pump1.png", "device-vessel1.png", "profile.png"):
            with open(self.at("run", "vessel", "vessel1.gas_volume_m3=0.4", picture), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class NetworkExampleTest(ReadmeBlock):
    def test_the_network_example_gives_what_the_readme_says(self):
        self.run_block("### A pump trip on a small network",
                       ["build/release/pipesurge-batch", "build/release/pipesurge-batch",
                        "build/release/pipesurge-plot"])
        # What the README reads from SWEEP.csv: the smallest vessel keeps every element off the
        # floor, the lowest pressure rises with the gas volume, and from 2 m³ on it is the tank's.
        with open(self.at("run", "town-vessel", "SWEEP.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([row["vessel1.gas_volume_m3"] for row in rows], ["1", "2", "4", "8"])
        self.assertEqual([row["floor_elements"] for row in rows], ["0"] * 4)
        lowest = [float(row["pressure_min_kPa"]) for row in rows]
        self.assertEqual(lowest, sorted(lowest))
        self.assertEqual(round(lowest[0]), 6)
        self.assertEqual([row["pressure_min_element"] for row in rows[1:]], ["T1"] * 3)
        with open(self.at("run", "town", "map.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main()
