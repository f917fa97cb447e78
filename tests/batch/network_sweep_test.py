#!/usr/bin/env python3
"""A sweep of network runs end to end: a valve closure's start and duration swept 2×2 on a small
branched network — SWEEP.csv with a column per swept event field and the network's results (each
the scenario's own ENVELOPE.csv), none of the segment line's; the same sweep written for Slurm by
--dry-run, its tasks run by hand and gathered (a task not yet run: its row without results in
the same columns) into the same table; the sweep's report (the table, the picture, the warnings,
each scenario's page) and pipesurge-plot --sweep.

Usage: network_sweep_test.py PIPESURGE_BATCH PIPESURGE_PLOT PIPESURGE_REPORT"""

import csv
import html
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

BATCH = PLOT = REPORT = None
TIMEOUT = 900  # a hang, not a measure: the sanitizer build runs several times slower
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")

# A reservoir feeding a junction that branches: one branch to a demand, the other through a
# throttle valve into a lower reservoir.
NETWORK = """[OPTIONS]
UNITS LPS
HEADLOSS H-W
[RESERVOIRS]
R1 120
R2 90
[JUNCTIONS]
J1 10 0
J2 12 5
J3 8 10
JV 5 0
VOUT 5 0
[PIPES]
P1 R1 J1 400 300 120
P2 J1 J2 300 250 120
P3 J2 J3 250 150 110
P4 J1 JV 600 250 120
P5 VOUT R2 100 250 120
[VALVES]
V1 JV VOUT 250 TCV 1
[COORDINATES]
R1 0 0
J1 100 0
J2 200 50
J3 300 50
JV 200 -50
VOUT 250 -50
R2 300 -50
[END]
"""

STARTS = ["0.5", "1"]
DURATIONS = ["0", "2"]
RATING_KPA = 3000  # some elements above it, others not
SWEEP = ["--modulus", "2100", "--end", "4", "--rating", str(RATING_KPA), "--event",
         "valve:V1:close:0:1", "--sweep", "event1.start_s=" + ",".join(STARTS), "--sweep",
         "event1.duration_s=" + ",".join(DURATIONS)]
HEADER = ["folder", "status", "modulus_MPa", "end_s", "start", "engine", "event1.start_s",
          "event1.duration_s", "pressure_max_kPa", "pressure_max_element", "pressure_max_t_s",
          "pressure_min_kPa", "pressure_min_element", "pressure_min_t_s", "warnings",
          "floor_elements", "rating_elements_above", "rating_margin_kPa"]


def run(*command, cwd=None, env=None):
    environment = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
    environment.update(LANG="C", **(env or {}))
    return subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, cwd=cwd,
                          env=environment)


def read_table(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def bash_array(script, name):
    """The words of the bash array `name=(…)` on the script's first line assigning it."""
    line = next(l for l in script.splitlines() if l.strip().startswith(name + "=("))
    inner = line[line.index("=(") + 2:line.rindex(")")]
    return shlex.split(inner)


class NetworkSweepTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="network_sweep_test.")
        with open(os.path.join(cls.scratch, "net.inp"), "w", encoding="utf-8") as f:
            f.write(NETWORK)
        swept = run(BATCH, "--network", "net.inp", *SWEEP, "-j", "2", "--out", "local",
                    cwd=cls.scratch)
        assert swept.returncode == 0, swept.stderr
        cls.local = os.path.join(cls.scratch, "local")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_the_table_holds_the_swept_fields_and_each_scenarios_extremes(self):
        table = read_table(self.local, "SWEEP.csv")
        self.assertEqual(table[0], HEADER)
        rows = [dict(zip(HEADER, row)) for row in table[1:]]
        self.assertEqual([(r["event1.start_s"], r["event1.duration_s"]) for r in rows],
                         [(s, d) for s in STARTS for d in DURATIONS])
        for row in rows:
            with self.subTest(row["folder"]):
                self.assertEqual(row["status"], "ok")
                self.assertEqual(row["folder"], f"event1.start_s={row['event1.start_s']},"
                                                f"event1.duration_s={row['event1.duration_s']}")
                folder = os.path.join(self.local, row["folder"])
                with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
                    event = json.load(f)["network"]["events"][0]
                self.assertEqual((event["start_s"], event["duration_s"]),
                                 (float(row["event1.start_s"]), float(row["event1.duration_s"])))
                columns, *elements = read_table(folder, "ENVELOPE.csv")
                envelope = [dict(zip(columns, e)) for e in elements]
                highest = max(envelope, key=lambda e: float(e["pressure_max_kPa"]))
                lowest = min(envelope, key=lambda e: float(e["pressure_min_kPa"]))
                self.assertEqual((row["pressure_max_kPa"], row["pressure_max_element"],
                                  row["pressure_max_t_s"]),
                                 (highest["pressure_max_kPa"], highest["element"],
                                  highest["pressure_max_t_s"]))
                self.assertEqual(float(row["pressure_min_kPa"]), float(lowest["pressure_min_kPa"]))
                self.assertIn(row["pressure_min_element"],
                              [e["element"] for e in envelope
                               if e["pressure_min_kPa"] == lowest["pressure_min_kPa"]])
                above = [e for e in envelope if float(e["pressure_max_kPa"]) > RATING_KPA]
                self.assertEqual(int(row["rating_elements_above"]), len(above))
                self.assertAlmostEqual(float(row["rating_margin_kPa"]),
                                       RATING_KPA - float(highest["pressure_max_kPa"]), places=2)
        # The valve's instant closure loads the network more than one over two seconds.
        for start in STARTS:
            instant, slow = (float(r["pressure_max_kPa"]) for r in rows
                             if r["event1.start_s"] == start)
            self.assertGreater(instant, slow)

    def test_a_slurm_dry_run_gives_each_scenario_the_same_run_and_gathers_the_same_table(self):
        written = run(BATCH, "--network", "net.inp", *SWEEP, "--scheduler", "slurm",
                      "--per-task", "1", "--dry-run", "--out", "by hand", cwd=self.scratch)
        self.assertEqual(written.returncode, 0, written.stderr)
        script_path = os.path.join(self.scratch, "by hand", "SWEEP.sbatch")
        with open(script_path, encoding="utf-8") as f:
            script = f.read()
        self.assertEqual(bash_array(script, "sweep"),
                         ["--modulus", "2100", "--end", "4", "--start", "steady", "--engine",
                          "moc", "--rating", str(RATING_KPA), "--network", "net.inp", "--event",
                          "valve:V1:close:0:1"])
        scenarios = re.findall(r"^\s*(\d+)\) scenario=\((.*)\) ;;$", script, re.M)
        self.assertEqual(
            [shlex.split(words) for _, words in scenarios],
            [["--event1.start_s", s, "--event1.duration_s", d, "--out",
              f"by hand/event1.start_s={s},event1.duration_s={d}", "--summary"]
             for s in STARTS for d in DURATIONS])
        # Each array task run as Slurm would run it, then gathered: the last one not yet run
        # has its row without results in the same columns, then its own once it ran.
        def run_task(k):
            task = run("bash", script_path, cwd=self.scratch, env={"SLURM_ARRAY_TASK_ID": str(k)})
            self.assertEqual(task.returncode, 0, task.stderr)

        for k in range(len(scenarios) - 1):
            run_task(k)
        gathered = run(BATCH, "--gather", "by hand", cwd=self.scratch)
        self.assertEqual(gathered.returncode, 1, gathered.stderr)
        *_, last = read_table(self.scratch, "by hand", "SWEEP.csv")
        self.assertEqual(last, [f"event1.start_s={STARTS[-1]},event1.duration_s={DURATIONS[-1]}",
                                "не выполнен", "2100", "4", "steady", "moc", STARTS[-1],
                                DURATIONS[-1]] + [""] * 10)
        run_task(len(scenarios) - 1)
        gathered = run(BATCH, "--gather", "by hand", cwd=self.scratch)
        self.assertEqual(gathered.returncode, 0, gathered.stderr)
        with open(os.path.join(self.local, "SWEEP.csv"), "rb") as f:
            expected = f.read()
        with open(os.path.join(self.scratch, "by hand", "SWEEP.csv"), "rb") as f:
            self.assertEqual(f.read(), expected)

    def test_the_report_and_the_plot_draw_the_highest_pressure_against_the_swept_fields(self):
        table = [dict(zip(HEADER, row)) for row in read_table(self.local, "SWEEP.csv")[1:]]
        plotted = run(PLOT, "--sweep", self.local)
        self.assertEqual(plotted.returncode, 0, plotted.stderr)
        self.assertTrue(os.path.getsize(os.path.join(self.local, "sweep.png")) > 0)
        with open(os.path.join(self.local, "sweep.gp"), encoding="utf-8") as f:
            script = f.read()
        self.assertIn("set xlabel 'start of event 1, s'", script)
        # A curve per duration, its points the start and the highest pressure of its scenarios.
        curves = re.findall(r"^\$curve1_\d+ << EOD\n(.*?)^EOD$", script, re.M | re.S)
        self.assertEqual([c.split() for c in curves],
                         [[w for r in table if r["event1.duration_s"] == d
                           for w in (r["event1.start_s"], r["pressure_max_kPa"])]
                          for d in DURATIONS])
        for d in DURATIONS:
            self.assertIn(f"title 'duration of event 1 = {d} s'", script)

        written = run(REPORT, self.local)
        self.assertEqual(written.returncode, 0, written.stderr)
        with open(os.path.join(self.local, "REPORT.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn('<figure id="sweep.svg">', page)
        self.assertIn("Highest pressure of any element of the network in the run",
                      html.unescape(page))
        sweep_table = page[page.index('<table id="sweep">'):]
        cells = [[" ".join(html.unescape(re.sub(r"<[^>]*>", " ", c)).split())
                  for c in re.findall(r"<t[dh][^>]*>(.*?)</t[dh]>", r, re.S)]
                 for r in re.findall(r"<tr[^>]*>(.*?)</tr>",
                                     sweep_table[:sweep_table.index("</table>")], re.S)]
        self.assertEqual(cells[0][6:11], ["start of event 1 s", "duration of event 1 s",
                                          "highest pressure kPa", "element of the highest pressure",
                                          "time of the highest pressure s"])
        self.assertEqual([(r[6], r[7], r[9]) for r in cells[1:]],
                         [(r["event1.start_s"], r["event1.duration_s"], r["pressure_max_element"])
                          for r in table])
        # Every scenario is above the rating and reaches the vapour pressure, which its warnings
        # say by elements.
        for row in table:
            warning = next(p for p in re.findall(r'<p class="warning">(.*?)</p>', page, re.S)
                           if p.startswith(f"Scenario {html.escape(row['folder'])}:"))
            self.assertIn(f"The highest pressure exceeds the rating at "
                          f"{row['rating_elements_above']} elements of the network",
                          html.unescape(warning))
            self.assertIn(f"The pressure fell to the vapour pressure at {row['floor_elements']} "
                          "elements of the network.", html.unescape(warning))
            with open(os.path.join(self.local, row["folder"], "REPORT.html"),
                      encoding="utf-8") as f:
                self.assertIn('<figure id="map.svg">', f.read())


if __name__ == "__main__":
    BATCH, PLOT, REPORT = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
