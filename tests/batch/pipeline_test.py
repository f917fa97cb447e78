#!/usr/bin/env python3
"""pipesurge-batch on a line of a pipeline table (--pipeline): a table of the example's 100 rows
runs on the lumped engine exactly as its segment files do and on the characteristics engine as
they do; a table of 1 000 rows runs end to end; the wall columns give a pipe Korteweg's wave
speed; every refusal of a table or of its engine names what is wrong; a grid that cannot be made
and --dx.

Usage: pipeline_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
import filecmp
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

BATCH = EXAMPLE = None
TIMEOUT = 900  # a run under the sanitizers takes several times as long
def options(close="0.5"):
    """The example's answers with an immediate supply, so that a steady start has flow."""
    return ["--p100", "800", "--rise", "0", "--p200", "0", "--close", close, "--density", "1000",
            "--viscosity", "0.01", "--modulus", "2030"]


RESULT_FILES = ["REZULT.BAS", "AUDAR.BAS", "ENVELOPE.csv", "REZULT.csv", "AUDAR.csv"]


def run(*arguments):
    # In English, whatever the test's environment: the refusals' words are checked.
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    return subprocess.run([BATCH, *arguments], capture_output=True, timeout=TIMEOUT,
                          env=environment)


def record(folder):
    with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
        return json.load(f)


def example_rows():
    with open(os.path.join(EXAMPLE, "pipeline.csv"), newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def line_rows(count, walls=False):
    """A line of `count` rows of one 20 m pipe each, DN300 and DN250 in turn, rising 0.1 m a row;
    the last row's one fitting is the valve."""
    header = example_rows()[0]
    rows = [header + (["wall_m", "pipe_modulus_GPa", "support"] if walls else [])]
    for n in range(1, count + 1):
        last = n == count
        cells = [str(n), f"row {n}", str(n % 10000), "1" if last else "0", "1", "1",
                 "20", "0.3" if n % 2 else "0.25", "0.0001"] + [""] * 12
        cells += ["0.2", "0.3" if n % 2 else "0.25"] if last else ["", ""]
        cells += [""] * 8
        cells += [f"{0.1 * (n - 1):.1f}", f"{0.1 * n:.1f}", "0", "0"]
        if walls:
            cells += ["0.008", "207", "0.91"]
        rows.append(cells)
    return rows


class PipelineTableTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, rows):
        with open(self.path(name), "w", newline="", encoding="utf-8") as f:
            csv.writer(f, lineterminator="\n").writerows(rows)
        return self.path(name)

    def test_the_examples_table_runs_as_its_segment_files_on_both_engines(self):
        table = self.write("example.csv", example_rows())
        for engine in ("lumped", "moc"):
            with self.subTest(engine=engine):
                common = [*options(), "--engine", engine, "--end", "1", "--csv", "--quiet"]
                files = run("--dir", EXAMPLE, *common, "--out", self.path("files-" + engine))
                rows = run("--pipeline", table, *common, "--out", self.path("table-" + engine))
                self.assertEqual(files.returncode, 0, files.stderr.decode())
                self.assertEqual(rows.returncode, 0, rows.stderr.decode())
                same, different, missing = filecmp.cmpfiles(
                    self.path("files-" + engine), self.path("table-" + engine), RESULT_FILES,
                    shallow=False)
                self.assertEqual((different, missing), ([], []))
                by_files, by_table = record(self.path("files-" + engine)), record(
                    self.path("table-" + engine))
                self.assertEqual(by_table["settings"]["pipeline"], table)
                self.assertIsNone(by_files["settings"]["pipeline"])
                del by_files["settings"]["pipeline"], by_table["settings"]["pipeline"]
                del by_files["segment_folder"], by_table["segment_folder"]
                self.assertEqual(by_files, by_table)

    def test_a_line_of_a_thousand_rows_runs_end_to_end(self):
        table = self.write("long.csv", line_rows(1000))
        out = self.path("long")
        result = run("--pipeline", table, *options(), "--engine", "moc", "--end", "1", "--csv",
                     "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        run_record = record(out)
        grid = run_record["grid"]
        self.assertEqual(len(grid["pipes"]), 1000)
        self.assertEqual([(p["segment"], p["piece"]) for p in grid["pipes"][:3]],
                         [(1, 1), (2, 1), (3, 1)])
        with open(os.path.join(out, "ENVELOPE.csv"), newline="", encoding="utf-8") as f:
            envelope = list(csv.DictReader(f))
        self.assertEqual(len(envelope), grid["sections"])
        chainages = [float(row["chainage_m"]) for row in envelope]
        self.assertEqual(chainages, sorted(chainages))
        self.assertAlmostEqual(chainages[-1], 20000, delta=1e-6)
        # The three places: behind row 1, behind row 500, in front of row 1000.
        places = run_record["sampled_at"]
        self.assertAlmostEqual(places["p1"]["chainage_m"], 20, delta=1e-6)
        self.assertAlmostEqual(places["p2"]["chainage_m"], 10000, delta=1e-6)
        self.assertAlmostEqual(places["p3"]["chainage_m"], 19980, delta=1e-6)
        for place in places.values():
            self.assertEqual(float(envelope[place["node"] - 1]["chainage_m"]),
                             place["chainage_m"])
        # The final state: 301 rows spread along the line, the last the valve's.
        rows = grid["final_state_rows"]
        self.assertEqual(len(rows), 301)
        self.assertEqual((rows[0], rows[-1]), (4, 1000))
        self.assertEqual(rows, sorted(set(rows)))
        # The result files keep their format: REZULT.BAS a line per final-state row after its
        # header, AUDAR.BAS a line per sample, each field in its picture.
        reference = self.path("reference")
        made = run("--dir", EXAMPLE, *options(), "--end", "1", "--quiet", "--out", reference)
        self.assertEqual(made.returncode, 0, made.stderr.decode())
        with open(os.path.join(out, "REZULT.BAS"), encoding="ascii") as f:
            rezult = f.read().splitlines()
        with open(os.path.join(reference, "REZULT.BAS"), encoding="ascii") as f:
            example = f.read().splitlines()
        self.assertEqual(rezult[0], example[0])
        self.assertEqual(len(rezult) - 1, 301)
        shape = re.compile(r"[ \d.-]+")
        for line, model in zip(rezult[1:], example[1:]):
            self.assertEqual(len(line), len(model), line)
            self.assertTrue(shape.fullmatch(line), line)
        with open(os.path.join(out, "AUDAR.BAS"), encoding="ascii") as f:
            audar = f.read().splitlines()
        self.assertGreater(len(audar), 50)
        with open(os.path.join(reference, "AUDAR.BAS"), encoding="ascii") as f:
            audar_example = f.read().splitlines()
        self.assertEqual(audar[0], audar_example[0])
        self.assertEqual({len(line) for line in audar[1:]}, {len(audar_example[1])})

    def test_the_report_of_many_pipes_keeps_a_short_table_of_the_extremes(self):
        # 150 pipes of one reach make 300 nodes, which a table of every node would still hold.
        for rows in (150, 1000):
            with self.subTest(rows=rows):
                table = self.write(f"line{rows}.csv", line_rows(rows))
                out = self.path(f"report{rows}")
                result = run("--pipeline", table, *options(), "--engine", "moc", "--end", "1",
                             "--quiet", "--report", "--out", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                with open(os.path.join(out, "REPORT.html"), encoding="utf-8") as f:
                    page = f.read()
                self.assertIn(f"line{rows}.csv", page)
                envelope = re.search(r'<table id="envelope">(.*?)</table>', page, re.S).group(1)
                nodes = [int(n) for n in re.findall(r"<tr[^>]*><td[^>]*>(\d+)</td>", envelope)]
                # The ends and the five highest and five lowest, in the order of the line.
                self.assertEqual(nodes, sorted(nodes))
                self.assertTrue(10 <= len(nodes) <= 14, nodes)
                figures = record(out)["figures"]
                self.assertIn(figures["highest"]["node"], nodes)
                self.assertIn(figures["lowest"]["node"], nodes)
                self.assertEqual((nodes[0], nodes[-1]), (1, record(out)["grid"]["sections"]))

    def test_the_wall_columns_give_korteweg_wave_speed(self):
        table = self.write("walls.csv", line_rows(3, walls=True))
        out = self.path("walls")
        result = run("--pipeline", table, *options(), "--engine", "moc", "--end", "0.2",
                     "--quiet", "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rigid = math.sqrt(2030e6 / 1000)
        for pipe, diameter in zip(record(out)["grid"]["pipes"], (0.3, 0.25, 0.3)):
            korteweg = rigid / math.sqrt(1 + 0.91 * 2030e6 / 207e9 * diameter / 0.008)
            self.assertAlmostEqual(pipe["wave_speed_m_s"], korteweg, delta=korteweg * 1e-7)

    def test_refusals_name_the_file_row_column_and_value(self):
        def changed(rows, row, column, value):
            rows[row][rows[0].index(column)] = value
            return rows

        walls = lambda: line_rows(3, walls=True)
        cases = [
            ("zero wall", changed(walls(), 2, "wall_m", "0"), [],
             r"row 3, column AJ \(wall_m\): a wall's thickness is above 0 m, read «0»"),
            ("modulus missing", changed(walls(), 1, "pipe_modulus_GPa", ""), [],
             r"row 2, column AK \(pipe_modulus_GPa\): a wall takes both"),
            ("support above 1", changed(walls(), 3, "support", "1.5"), [],
             r"row 4, column AL \(support\): the support factor is above 0 and at most 1"),
            ("support without a wall",
             changed(changed(walls(), 1, "wall_m", ""), 1, "pipe_modulus_GPa", ""), [],
             r"row 2, column AL \(support\): a support factor without a wall"),
            ("unknown column", [r + ["x"] for r in line_rows(2)][:1] + line_rows(2)[1:], [],
             r"row 1, column AJ: an unknown column: after the segments' columns the table may "
             r"have wall_m, pipe_modulus_GPa, support"),
            ("a column twice", [r + ["support"] for r in walls()[:1]] + walls()[1:], [],
             r"row 1, column AM: the column «support» a second time"),
            ("rows out of order", changed(line_rows(3), 2, "segment", "3"), [],
             r"row 3, column A \(segment\): expected the segment number 2"),
            ("zero bore", changed(line_rows(3), 3, "piece1_diameter_m", "0"), [],
             r"row 4, column H \(piece1_diameter_m\): .*, read «0»"),
            ("no number", changed(line_rows(3), 2, "outlet_elevation_m", "high"), [],
             r"row 3, column AG \(outlet_elevation_m\): not a number, read «high»"),
            ("no rows", line_rows(1)[:1], [], r"the table has a header and no segment"),
            ("lumped and 1000 rows", line_rows(1000), ["--engine", "lumped"],
             r"has 1000 rows: the engine lumped takes the segment files' 100"),
            ("lumped swept", line_rows(3), ["--sweep", "engine=lumped,moc"],
             r"has 3 rows: the engine lumped"),
            ("lumped and walls", line_rows(100, walls=True), [],
             r"gives its pipes walls, which the engine lumped has no place for"),
            ("with --dir", line_rows(3), ["--engine", "moc", "--dir", EXAMPLE],
             r"--pipeline gives the line, --dir does not go with it"),
            ("dx and reaches", line_rows(3), ["--engine", "moc", "--dx", "1", "--reaches", "2"],
             r"--dx and --reaches both set the grid"),
            ("dx of the lumped engine", line_rows(100), ["--dx", "1"],
             r"--dx belongs to --engine moc"),
        ]
        for name, rows, arguments, expected in cases:
            with self.subTest(name):
                table = self.write("refused.csv", rows)
                out = self.path("refused")
                engine = [] if any(a.startswith("--engine") or "engine=" in a
                                   for a in arguments) or "lumped" in name else ["--engine", "moc"]
                result = run("--pipeline", table, *options(), *engine, *arguments, "--out", out)
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertRegex(result.stderr.decode(), re.escape(table) + r".*" + expected
                                 if "column" in expected else expected)
                self.assertFalse(os.path.exists(out))

    def test_a_grid_that_cannot_be_made_is_a_usage_refusal_before_any_file(self):
        # A row of 20 m + 0.4·(√2 − 1) m among a thousand of 20 m: the grids within the bound
        # of sections miss its length by far more than 1E-10 of its wave speed.
        rows = line_rows(1000)
        rows[2][rows[0].index("piece1_length_m")] = "20.165685425"
        table = self.write("awkward.csv", rows)
        out = self.path("awkward")
        os.mkdir(out)
        result = run("--pipeline", table, *options(), "--engine", "moc",
                     "--wave-speed-tolerance", "0.00000001", "--end", "0.1", "--out", out)
        self.assertEqual(result.returncode, 2, result.stderr.decode())
        self.assertRegex(result.stderr.decode(),
                         r"segment \d+, piece 1: pipe \d+ \([0-9.]+ m, wave speed [0-9.]+ m/s\): "
                         r"no grid of at most 12000000 sections")
        self.assertEqual(os.listdir(out), [])
        # Reaches of 1 mm on 20 km need 20 million sections, however the pipes are cut.
        result = run("--pipeline", table, *options(), "--engine", "moc", "--dx", "0.001",
                     "--out", out)
        self.assertEqual(result.returncode, 2, result.stderr.decode())
        self.assertIn("the grid needs more than 12000000 sections at the least",
                      result.stderr.decode())
        self.assertEqual(os.listdir(out), [])

    def test_a_moc_run_is_held_to_the_steps_of_its_own_grid(self):
        table = self.write("short.csv", line_rows(3))
        # 3000 s at the lumped default step never ends in a real model time; on the grid's
        # 0.014 s it is 214 000 steps.
        out = self.path("long-run")
        result = run("--pipeline", table, *options(), "--engine", "moc", "--end", "3000",
                     "--quiet", "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(record(out)["settings"]["end_s"], 3000)
        # A grid refined until its steps pass the limit of a run is refused before the run.
        out = self.path("too-long")
        result = run("--pipeline", table, *options(), "--engine", "moc", "--end", "3000",
                     "--dx", "0.01", "--out", out)
        self.assertEqual(result.returncode, 2, result.stderr.decode())
        self.assertRegex(result.stderr.decode(), r"the grid's step of [0-9.e-]+ s makes \d+ steps "
                         r"up to the end, more than the limit of 100000000 steps of a run")
        self.assertFalse(os.path.exists(out))

    def test_dx_bounds_every_reach_and_is_recorded(self):
        table = self.write("dx.csv", line_rows(4))
        for dx in ("5", "2.5", "0.7"):
            with self.subTest(dx=dx):
                out = self.path("dx" + dx)
                result = run("--pipeline", table, *options(), "--engine", "moc", "--dx", dx,
                             "--end", "0.05", "--quiet", "--out", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                run_record = record(out)
                self.assertEqual(run_record["settings"]["dx_m"], float(dx))
                longest = max(p["length_m"] / p["reaches"] for p in run_record["grid"]["pipes"])
                self.assertLessEqual(longest, float(dx))
                self.assertGreater(longest, float(dx) / 2)

    def test_cavities_are_warnings_of_the_sweep_row_and_the_report(self):
        # The example's line separates at the valve after a closure from a steady flow.
        out = self.path("cavities")
        result = run("--pipeline", self.write("example.csv", example_rows()), *options(close="1"),
                     "--start", "steady", "--end", "4.5", "--engine", "moc",
                     "--sweep", "cavitation=floor,dvcm", "--report", "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(os.path.join(out, "SWEEP.csv"), newline="", encoding="utf-8") as f:
            rows = {row["cavitation"]: row for row in csv.DictReader(f)}
        counts = {}
        for model in ("floor", "dvcm"):
            scenario = os.path.join(out, "cavitation=" + model)
            counts[model] = record(scenario)["warnings"]["count"]
            self.assertEqual(int(rows[model]["warnings"]), counts[model], model)
            with open(os.path.join(scenario, "REPORT.html"), encoding="utf-8") as f:
                self.assertEqual("cavity at " in f.read(), model == "dvcm", model)
        # The largest cavity and how many there were, beside the warnings of the floor's run
        # that the cavities leave.
        self.assertGreater(record(os.path.join(out, "cavitation=dvcm"))["cavities"]["count"], 1)
        self.assertGreaterEqual(counts["dvcm"], 2)

def main():
    global BATCH, EXAMPLE
    BATCH, EXAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
