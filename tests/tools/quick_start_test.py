#!/usr/bin/env python3
"""The README's quick start, run as it is written there: the commands of its console block, each
in a shell in a scratch copy of the repository's layout (build/release/ the programs of this
build, examples/ the sources' examples), what each prints compared line for line with the lines
that follow it in the README, and the files of the study checked. When the README and the
programs disagree, this fails.

quick_start_test.py BUILD_FOLDER SOURCE_FOLDER"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = None

# What a sweep longer than 5 s adds on standard error off a terminal.
PROGRESS = re.compile(r"pipesurge-batch: \d+ of \d+ scenarios done \(\d+ %\)")


def quick_start(readme):
    """[(command, expected output lines)] of the first console block of "Quick start"."""
    section = readme.split("\n## Quick start", 1)[1].split("\n## ", 1)[0]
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


class QuickStartTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        os.mkdir(os.path.join(self.top, "build"))
        os.symlink(BUILD, os.path.join(self.top, "build", "release"))
        os.symlink(os.path.join(SOURCE, "examples"), os.path.join(self.top, "examples"))

    def at(self, *names):
        return os.path.join(self.top, *names)

    def test_the_quick_start_gives_what_the_readme_says(self):
        if shutil.which("gnuplot") is None:
            self.skipTest("gnuplot is not installed")
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            steps = quick_start(f.read())
        programs = [command.split()[0] for command, _ in steps]
        self.assertEqual([p for p in programs if p.startswith("build/")],
                         ["build/release/pipesurge-segments", "build/release/pipesurge-segments",
                          "build/release/pipesurge-batch", "build/release/pipesurge-plot",
                          "build/release/pipesurge-report"])
        env = {k: v for k, v in os.environ.items()
               if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "PIPESURGE_LOCALEDIR")}
        env["LANG"] = "C"
        for command, expected in steps:
            with self.subTest(command):
                result = subprocess.run(["bash", "-c", command], cwd=self.top, env=env,
                                        capture_output=True, timeout=600)
                said = [line for line in result.stderr.decode().splitlines()
                        if not PROGRESS.fullmatch(line)]
                self.assertEqual((result.returncode, said), (0, []), command)
                self.assertEqual(result.stdout.decode().splitlines(), expected)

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


if __name__ == "__main__":
    BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main()
