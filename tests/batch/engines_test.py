#!/usr/bin/env python3
"""The two engines of pipesurge-batch on the example pipeline: the characteristics engine beside
the lumped one in a sweep and on slow closures, what a moc run records of its grid and its
envelope, its report and pictures, and the refusals of the engine's settings.

Usage: engines_test.py PIPESURGE_BATCH PIPESURGE_PLOT EXAMPLE_FOLDER"""

import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BATCH = PLOT = EXAMPLE = None
TIMEOUT = 900  # a run under the sanitizers takes several times as long
# The example's answers with an immediate supply, so that a steady start has flow.
OPTIONS = ["--p100", "800", "--rise", "0", "--p200", "0", "--close", "1", "--density", "1000",
           "--viscosity", "0.01", "--modulus", "2030"]
PIECES = 114  # of the example's 100 segments
LENGTH = 2000  # m


def run(*arguments, folder=None):
    # In English, whatever the test's environment: the refusals' words are checked.
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    return subprocess.run([BATCH, "--dir", folder or EXAMPLE, *arguments], capture_output=True,
                          timeout=TIMEOUT, env=environment)


def table(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def record(folder):
    with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
        return json.load(f)


class EnginesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def out(self, name):
        return os.path.join(self.tmp.name, name)

    def test_the_engines_agree_on_the_valve_for_closures_slower_than_the_reflection(self):
        # 2L/a is 2.84 s; each stroke is over, and its highest pressure at the valve reached,
        # within the run.
        result = run(*OPTIONS, "--start", "steady", "--end", "8", "--sweep", "engine=lumped,moc",
                     "--sweep", "stroke=3,4.5,6", "--out", self.out("sweep"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = table(self.out("sweep"), "SWEEP.csv")
        header = rows[0]
        column = {name: header.index(name) for name in
                  ("status", "engine", "stroke_s", "p3_max_kPa", "q1_final_l_s")}
        peaks = {}
        for row in rows[1:]:
            self.assertEqual(row[column["status"]], "ok", row)
            peaks[(row[column["engine"]], row[column["stroke_s"]])] = float(row[column["p3_max_kPa"]])
        self.assertEqual(len(peaks), 6)
        for stroke in ("3", "4.5", "6"):
            lumped, moc = peaks[("lumped", stroke)], peaks[("moc", stroke)]
            self.assertLess(abs(moc - lumped) / lumped, 0.03, f"stroke {stroke}: {lumped} {moc}")
        # Both start from the same steady flow: the first sample of the inflow.
        first = {}
        for engine in ("lumped", "moc"):
            with open(os.path.join(self.out("sweep"), f"engine={engine},stroke=3", "AUDAR.BAS"),
                      encoding="ascii") as f:
                first[engine] = float(f.read().splitlines()[1].split()[1])
        self.assertAlmostEqual(first["moc"] / first["lumped"], 1, delta=0.005)

    def test_a_moc_run_records_its_grid_and_its_envelope_at_every_section(self):
        folder = self.out("moc")
        result = run(*OPTIONS, "--engine", "moc", "--end", "0.3", "--reaches", "2",
                     "--wave-speed-tolerance", "0.5", "--csv", "--report", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        run_record = record(folder)
        settings = run_record["settings"]
        self.assertEqual((settings["engine"], settings["reaches"],
                          settings["wave_speed_tolerance_pct"]), ("moc", 2, 0.5))
        grid = run_record["grid"]
        pipes = grid["pipes"]
        self.assertEqual(len(pipes), PIECES)
        self.assertEqual((pipes[0]["segment"], pipes[0]["piece"]), (1, 1))
        self.assertEqual(pipes[-1]["segment"], 100)
        self.assertAlmostEqual(sum(p["length_m"] for p in pipes), LENGTH, places=3)
        for pipe in pipes:
            self.assertLessEqual(abs(pipe["adjustment_pct"]), 0.5, pipe)
            self.assertAlmostEqual(pipe["reaches"] * grid["time_step_s"] *
                                   pipe["adjusted_wave_speed_m_s"], pipe["length_m"],
                                   delta=pipe["length_m"] * 1e-6)
        # A section at each end of every pipe and between its reaches.
        self.assertEqual(grid["sections"], sum(p["reaches"] + 1 for p in pipes))
        # ENVELOPE.csv: one row per section, by chainage from the inlet to the valve.
        envelope = table(folder, "ENVELOPE.csv")
        self.assertEqual(len(envelope) - 1, grid["sections"])
        self.assertEqual([int(row[0]) for row in envelope[1:]],
                         list(range(1, grid["sections"] + 1)))
        chainage = [float(row[envelope[0].index("chainage_m")]) for row in envelope[1:]]
        self.assertEqual(chainage, sorted(chainage))
        self.assertEqual((chainage[0], chainage[-1]), (0, LENGTH))
        # The sampled places are the lumped engine's: behind segments 1 and 50, before 100.
        places = {key: place["chainage_m"] for key, place in run_record["sampled_at"].items()}
        self.assertEqual(places, {"p1": 20, "p2": 1000, "p3": 1980})
        highest = run_record["figures"]["highest"]
        self.assertAlmostEqual(float(envelope[highest["node"]][1]), highest["pressure_Pa"] / 1000,
                               places=2)
        # The result tables keep their segments.
        self.assertEqual(len(table(folder, "REZULT.csv")), 101)
        self.assertTrue(os.path.isfile(os.path.join(folder, "REPORT.html")))
        if shutil.which("gnuplot"):
            pictures = self.out("pictures")
            plotted = subprocess.run([PLOT, "--format", "svg", "--out", pictures, folder],
                                     capture_output=True, timeout=TIMEOUT)
            self.assertEqual(plotted.returncode, 0, plotted.stderr.decode())
            self.assertTrue(os.path.isfile(os.path.join(pictures, "profile.svg")))

    def test_vapour_cavities_and_unsteady_friction_are_recorded_with_the_largest_cavity(self):
        folder = self.out("cavities")
        result = run(*OPTIONS, "--start", "steady", "--end", "4.5", "--engine", "moc",
                     "--friction", "unsteady", "--cavitation", "dvcm", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        run_record = record(folder)
        self.assertEqual((run_record["settings"]["friction"], run_record["settings"]["cavitation"]),
                         ("unsteady", "dvcm"))
        cavities = run_record["cavities"]
        self.assertGreater(cavities["count"], 0)
        largest = cavities["largest"]
        self.assertGreater(largest["most_volume_m3"], 0)
        self.assertLessEqual(len(cavities["highest_collapses"]), 100)
        times = [c["collapsed_s"] for c in cavities["highest_collapses"]]
        self.assertEqual(times, sorted(times))
        # The summary's first warning is the largest cavity, where it is.
        first = result.stdout.decode().splitlines()[0]
        self.assertTrue(first.startswith("WARNING: cavity at "), first)
        self.assertIn("%.3g m³ at most" % largest["most_volume_m3"], first)
        # With the floor, and with the lumped engine, no cavity is recorded.
        for arguments in (["--engine", "moc"], []):
            plain = self.out("plain" + str(len(arguments)))
            result = run(*OPTIONS, "--end", "0.2", *arguments, "--out", plain)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            self.assertIsNone(record(plain)["cavities"])

    def test_the_engine_settings_are_refused_on_the_command_line(self):
        cases = [
            (["--engine", "rk4"], "lumped or moc"),
            (["--engine", "moc", "--reaches", "0"], "whole number"),
            (["--engine", "moc", "--reaches", "2.5"], "whole number"),
            (["--engine", "moc", "--wave-speed-tolerance", "0"], "at most 50"),
            (["--engine", "moc", "--wave-speed-tolerance", "51"], "at most 50"),
            (["--reaches", "2"], "--engine moc"),
            (["--sweep", "wave-speed-tolerance=1,2"], "--engine moc"),
            (["--sweep", "engine=moc,moc"], "twice"),
            (["--sweep", "engine=lumped,euler"], "lumped or moc"),
            (["--engine", "moc", "--friction", "turbulent"], "quasi-steady or unsteady"),
            (["--engine", "moc", "--cavitation", "vapour"], "floor or dvcm"),
            (["--cavitation", "dvcm"], "--cavitation belongs to --engine moc"),
            (["--sweep", "friction=quasi-steady,unsteady"], "--friction belongs to --engine moc"),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                folder = self.out("refused")
                result = run(*OPTIONS, *arguments, "--out", folder)
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())
                self.assertFalse(os.path.exists(folder))

    def test_a_grid_that_cannot_be_made_is_refused_naming_the_pipe(self):
        # The example's lengths are whole tenths of a metre, which a grid of 0.1 m reaches cuts
        # exactly; 20 m + 0.4·(√2 − 1) m is no whole number of reaches of the shortest piece's,
        # and the grids within the bound miss it by more than 1E-10.
        line = self.out("line")
        shutil.copytree(EXAMPLE, line)
        path = os.path.join(line, "trub50.bas")
        with open(path, "rb") as f:
            text = f.read()
        with open(path, "wb") as f:
            f.write(text.replace(b"\n20, 0.207", b"\n20.165685425, 0.207"))
        folder = self.out("fine")
        os.mkdir(folder)
        result = run(*OPTIONS, "--engine", "moc", "--wave-speed-tolerance", "0.00000001",
                     "--out", folder, folder=line)
        self.assertEqual(result.returncode, 2, result.stderr.decode())
        self.assertRegex(result.stderr.decode(),
                         r"segment \d+, piece \d+: pipe \d+ \([0-9.]+ m, wave speed [0-9.]+ m/s\): "
                         r"no grid of at most 12000000 sections")
        self.assertEqual(os.listdir(folder), [])


def main():
    global BATCH, PLOT, EXAMPLE
    BATCH, PLOT, EXAMPLE = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
