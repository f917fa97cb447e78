#!/usr/bin/env python3
"""pipesurge-batch on a network with a pressure reducing valve: a sweep of the control valves'
stroke, ideal control holding the head behind the valve at its setting through a fall of
demand and a stroke of 2 s letting it overshoot, each scenario's RUN.json recording the valve
and the stroke; and the refusals of the option's value and of the option without a network.

Usage: network_control_valves_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

BATCH = EXAMPLE = None
TIMEOUT = 600  # a run under the sanitizers takes several times as long

# R1 feeds J2, held at 60 m by V1, through a short pipe; J2 drains to R2 through a long one and
# draws 100 l/s.
NETWORK = """[OPTIONS]
UNITS LPS
HEADLOSS D-W
[RESERVOIRS]
R1 100
R2 40
[JUNCTIONS]
J1 0 0
J2 0 100
[PIPES]
P1 R1 J1 200 300 0.1
P2 J2 R2 1000 300 0.1
[VALVES]
V1 J1 J2 300 PRV 60 5
[END]
"""
# J2's demand falls to 50 l/s in ten steps of half a second.
DEMAND_FALL = [a for k in range(1, 11)
               for a in ("--event", f"demand:J2:set:{0.5 + 0.5 * k!r}:{100 - 5 * k}")]


def run(*arguments):
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    return subprocess.run([BATCH, *arguments], capture_output=True, timeout=TIMEOUT,
                          env=environment)


def table(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


class NetworkControlValvesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.inp = os.path.join(self.tmp.name, "prv.inp")
        with open(self.inp, "w", encoding="utf-8") as f:
            f.write(NETWORK)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_sweep_of_the_stroke_holds_the_setting_ideally_and_overshoots_with_a_stroke(self):
        result = run("--network", self.inp, "--modulus", "2100", "--end", "12", "--reaches",
                     "20", *DEMAND_FALL, "--sweep", "control-valve-stroke=0,2", "-j", "2",
                     "--out", self.path("sweep"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = table(self.path("sweep"), "SWEEP.csv")
        self.assertEqual([(r["folder"], r["status"], r["control_valve_stroke_s"]) for r in rows],
                         [("control-valve-stroke=0", "ok", "0"),
                          ("control-valve-stroke=2", "ok", "2")])
        highest = {}
        for row in rows:
            folder = os.path.join(self.path("sweep"), row["folder"])
            j2 = next(r for r in table(folder, "ENVELOPE.csv") if r["element"] == "J2")
            highest[row["control_valve_stroke_s"]] = float(j2["head_max_m"])
            with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
                record = json.load(f)
            stroke = float(row["control_valve_stroke_s"])
            self.assertEqual(record["settings"]["control_valve_stroke_s"], stroke)
            self.assertEqual(record["network"]["control_valves"],
                             {"stroke_s": stroke,
                              "valves": [{"valve": "V1", "type": "PRV", "pressure_head_m": 60,
                                          "head_m": 60, "steady_state": "active"}]})
        self.assertAlmostEqual(highest["0"], 60, places=4)
        self.assertGreater(highest["2"], 61)

    def test_refusals_name_the_option_and_its_value(self):
        network = ["--network", self.inp, "--modulus", "2100"]
        line = ["--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt")]
        cases = [
            (network + ["--control-valve-stroke", "-1"],
             "«--control-valve-stroke» «-1»: a negative value"),
            (network + ["--control-valve-stroke", "slow"],
             "«--control-valve-stroke» «slow»: expected a number"),
            (network + ["--sweep", "control-valve-stroke=1,-2"],
             "«control-valve-stroke=1,-2»: value «-2»: a negative value"),
            (line + ["--control-valve-stroke", "2"],
             "--control-valve-stroke belongs to --network FILE.inp"),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments, "--out", self.path("refused"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("refused")))


if __name__ == "__main__":
    BATCH, EXAMPLE = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
