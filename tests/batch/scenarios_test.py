#!/usr/bin/env python3
"""The study scenarios of pipesurge-batch on the example pipeline: the documented run when every
setting has its default, the refusal of bad settings and tables, the step bound, a long run's
samples, tables against the laws they stand for, and a stroke sweep from a steady start.

Usage: scenarios_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BATCH = EXAMPLE = None
TIMEOUT = 600  # a run under the sanitizers takes several times as long
# The example's answers with an immediate supply, so that a steady start has flow.
OPTIONS = ["--p100", "800", "--rise", "0", "--p200", "0", "--close", "1", "--density", "1000",
           "--viscosity", "0.01", "--modulus", "2030"]


def run(*arguments, folder=None):
    return subprocess.run([BATCH, "--dir", folder or EXAMPLE, *arguments], capture_output=True,
                          timeout=TIMEOUT)


def read(*names):
    with open(os.path.join(*names), "rb") as f:
        return f.read()


def table(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def valve_extremes(folder):
    """The highest pressure at the valve (P3 of AUDAR.csv), kPa."""
    rows = table(folder, "AUDAR.csv")
    column = rows[0].index("P3_kPa")
    return max(float(row[column]) for row in rows[1:])


class ScenarioTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def out(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, text):
        path = self.out(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_the_defaults_given_are_the_documented_run_byte_for_byte(self):
        answers = os.path.join(EXAMPLE, "answers.txt")
        plain = run("--answers", answers, "--out", self.out("plain"))
        self.assertEqual(plain.returncode, 0, plain.stderr.decode())
        given = run("--answers", answers, "--out", self.out("given"), "--stroke", "0",
                    "--final-opening", "0", "--closure-shape", "1", "--end", "10.1",
                    "--step", "0.0001", "--start", "rest")
        self.assertEqual(given.returncode, 0, given.stderr.decode())
        for name in ("REZULT.BAS", "AUDAR.BAS", "ENVELOPE.csv"):
            self.assertEqual(read(self.out("plain"), name), read(self.out("given"), name), name)

    def test_bad_settings_and_tables_are_refused_naming_file_row_and_value(self):
        folder = self.out("folder")
        os.mkdir(folder)
        back = self.write("back.txt", "0 1\n2 0.5\n2 0\n")
        wide = self.write("wide.txt", "# t opening\n0 1\n\n3 1.5\n")
        word = self.write("word.txt", "0 1\n1 half\n")
        cases = [
            (["--stroke", "-1"], "-1"),
            (["--end", "-5"], "-5"),
            (["--step", "0"], "0"),
            (["--final-opening", "1.2"], "1.2"),
            (["--start", "hot"], "hot"),
            (["--valve-table", self.out("missing.txt")], "missing.txt"),
            (["--valve-table", folder], "folder"),
            (["--valve-table", back], "back.txt, строка 3"),
            (["--valve-table", wide], "wide.txt, строка 4: значение «1.5»"),
            (["--valve-table", word], "word.txt, строка 2: «half»"),
            (["--valve-table", back, "--stroke", "2"], "--stroke"),
            (["--sweep", "stroke=1,-2"], "-2"),
        ]
        for arguments, named in cases:
            result = run(*OPTIONS, *arguments, "--out", self.out("never"))
            message = result.stderr.decode()
            self.assertEqual(result.returncode, 2, (arguments, message))
            self.assertIn(named, message, arguments)
            self.assertFalse(os.path.exists(self.out("never")), arguments)
        supply = self.write("supply.txt", "0 800\n")
        result = run(*OPTIONS, "--supply-table", supply)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--p100", result.stderr.decode())

    def test_a_step_above_the_bound_is_refused_with_the_largest_usable_step(self):
        result = run(*OPTIONS, "--step", "0.03", "--out", self.out("never"))
        self.assertEqual(result.returncode, 1)
        message = result.stderr.decode()
        # The shut valve at the steady flow of 97 l/s: 2.78 / (2·mu·S·Q) of segment 100.
        self.assertIn("0.000198539", message)
        self.assertFalse(os.path.exists(os.path.join(self.out("never"), "REZULT.BAS")))
        result = run(*OPTIONS, "--step", "0.00015", "--end", "2", "--out", self.out("coarse"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())

    def test_every_step_up_to_the_bound_runs_and_keeps_the_valve_within_one_percent(self):
        # The example, and the same line ten times as long (20 km), whose bound is the closure's
        # ringing rather than the shut valve's friction.
        long_line = self.out("long_line")
        shutil.copytree(EXAMPLE, long_line)
        for n in range(1, 101):
            path = os.path.join(long_line, f"trub{n}.bas")
            with open(path, "rb") as f:
                lines = f.read().split(b"\n")
            pieces = int(lines[1].split(b",")[1])
            for k in range(2, 2 + pieces):
                length, rest = lines[k].split(b",", 1)
                lines[k] = b"%g," % (float(length) * 10) + rest
            with open(path, "wb") as f:
                f.write(b"\n".join(lines))
        for folder, bound in ((EXAMPLE, 0.000198539), (long_line, 0.00211048)):
            with self.subTest(line=folder):
                refused = run(*OPTIONS, "--start", "steady", "--step", "%.6g" % (bound * 1.01),
                              "--out", self.out("above"), folder=folder)
                self.assertEqual(refused.returncode, 1)
                self.assertIn("%g" % bound, refused.stderr.decode())
                steps = ["0.0001", "%.6g" % (bound / 2), "%.6g" % (bound * 0.999)]
                out = self.out("steps" + str(len(folder)))
                result = run(*OPTIONS, "--start", "steady", "--end", "12",
                             "--sweep", "step=" + ",".join(steps), "--out", out, folder=folder)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                rows = table(out, "SWEEP.csv")
                header = rows[0]
                status, peak = header.index("status"), header.index("p3_max_kPa")
                self.assertEqual([row[status] for row in rows[1:]], ["ok"] * 3)
                peaks = [float(row[peak]) for row in rows[1:]]
                for step, value in zip(steps, peaks):
                    self.assertLess(abs(value / peaks[0] - 1), 0.01, step)

    def test_a_long_run_with_a_coarse_step_keeps_the_format_of_its_tables(self):
        result = run(*OPTIONS, "--end", "30", "--step", "0.00015", "--csv", "--out",
                     self.out("long"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = table(self.out("long"), "AUDAR.csv")[1:]
        self.assertAlmostEqual(len(rows), 2000, delta=1)  # every 100 steps: 0.015 s
        self.assertGreater(float(rows[-1][1]), 29.8)
        plain = run(*OPTIONS, "--out", self.out("plain"))
        self.assertEqual(plain.returncode, 0)
        long_lines = read(self.out("long"), "AUDAR.BAS").split(b"\r\n")
        plain_lines = read(self.out("plain"), "AUDAR.BAS").split(b"\r\n")
        self.assertEqual(long_lines[0], plain_lines[0])
        self.assertEqual([len(line) for line in long_lines[1:3]],
                         [len(line) for line in plain_lines[1:3]])

    def test_tables_of_a_law_give_the_runs_of_that_law(self):
        # A linear stroke of 2 s from the closing time and the same as a valve table.
        stroke = run(*OPTIONS, "--stroke", "2", "--end", "4", "--csv", "--out", self.out("stroke"))
        self.assertEqual(stroke.returncode, 0, stroke.stderr.decode())
        valve = self.write("valve.txt", "0 1\n1 1\n3 0\n")
        tabled = run(*OPTIONS, "--valve-table", valve, "--end", "4", "--csv",
                     "--out", self.out("tabled"))
        self.assertEqual(tabled.returncode, 0, tabled.stderr.decode())
        self.assertAlmostEqual(valve_extremes(self.out("tabled")) / valve_extremes(self.out("stroke")),
                               1.0, delta=0.001)
        # The supply table takes the place of --p100 and --rise.
        supply = self.write("supply.txt", "0 800\n")
        without_rise = OPTIONS[4:]  # past --p100 800 --rise 0
        result = run(*without_rise, "--supply-table", supply, "--end", "2", "--out",
                     self.out("supply"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rise = run(*OPTIONS, "--end", "2", "--out", self.out("rise"))
        self.assertEqual(rise.returncode, 0)
        self.assertEqual(read(self.out("supply"), "REZULT.BAS"), read(self.out("rise"), "REZULT.BAS"))

    def test_a_stroke_sweep_from_a_steady_start_records_its_settings(self):
        result = run(*OPTIONS, "--start", "steady", "--end", "4", "--sweep", "stroke=0,1,3",
                     "--out", self.out("sweep"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = table(self.out("sweep"), "SWEEP.csv")
        header = rows[0]
        self.assertIn("stroke_s", header)
        self.assertIn("start", header)
        self.assertLess(header.index("modulus_MPa"), header.index("stroke_s"))
        self.assertLess(header.index("start"), header.index("p1_max_kPa"))
        stroke, highest = header.index("stroke_s"), header.index("p3_max_kPa")
        self.assertEqual([row[stroke] for row in rows[1:]], ["0", "1", "3"])
        self.assertEqual({row[header.index("start")] for row in rows[1:]}, {"steady"})
        peaks = [float(row[highest]) for row in rows[1:]]
        self.assertGreater(peaks[0], peaks[1])
        self.assertGreater(peaks[1], peaks[2])
        # Each scenario's run record has the settings it ran with.
        with open(os.path.join(self.out("sweep"), "stroke=1", "RUN.json"), encoding="utf-8") as f:
            settings = json.load(f)["settings"]
        self.assertEqual((settings["stroke_s"], settings["start"], settings["end_s"]),
                         (1, "steady", 4))


def main():
    global BATCH, EXAMPLE
    BATCH, EXAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
