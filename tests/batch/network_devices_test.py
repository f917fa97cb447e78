#!/usr/bin/env python3
"""pipesurge-batch --network with --devices: an air vessel at a junction of a small looped network
softens a valve closure's surge there and its gas follows p·Vⁿ, a sweep of its gas volume, the
map that draws it, and the refusals of a device's place.

Usage: network_devices_test.py PIPESURGE_BATCH PIPESURGE_PLOT"""

import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

BATCH = PLOT = None
TIMEOUT = 600  # a run under the sanitizers takes several times as long
ATMOSPHERE_KPA = 101.325
POLYTROPIC = 1.2  # the vessel's default

# A loop R1–J1–J2–J3 with a bypass J1–J3, a valve V1 from J3 to the outlet: J2 is a junction of
# two pipes with a demand, J3 joins the valve without a pipe.
NETWORK = """[OPTIONS]
UNITS LPS
HEADLOSS D-W
[JUNCTIONS]
J1 10 2
J2 10 3
J3 10 0
[RESERVOIRS]
R1 80
R2 10
[PIPES]
P1 R1 J1 600 300 0.1 0
P2 J1 J2 400 300 0.1 0
P3 J2 J3 300 300 0.1 0
P4 J1 J3 900 250 0.1 0
[VALVES]
V1 J3 R2 300 TCV 2
[COORDINATES]
R1 0 0
J1 1 0
J2 2 0
J3 3 0
R2 4 0
[END]
"""
HEADER = ("name,kind,element,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m,"
          "inflow_loss,outflow_loss,connection_diameter_m\n")
VESSEL = "vessel1,air_vessel,J2,1.5,1,0.8,0.1,1.6,2.5,1,0.1\n"

RUN = ["--modulus", "2100", "--event", "valve:V1:close:0:0.5"]


def vessel(name, element):
    return f"{name},air_vessel,{element},1.5,1,0.8,0.1,1.6,2.5,1,0.1\n"


def run(*arguments, program=None):
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    return subprocess.run([program or BATCH, *arguments], capture_output=True, timeout=TIMEOUT,
                          env=environment)


def rows(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def record(folder):
    with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
        return json.load(f)


class NetworkDevicesTest(unittest.TestCase):
    def setUp(self):
        self.scratch_dir = tempfile.TemporaryDirectory()
        self.scratch = self.scratch_dir.name
        self.inp = self.write("loop.inp", NETWORK)

    def tearDown(self):
        self.scratch_dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.scratch, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def path(self, name):
        return os.path.join(self.scratch, name)

    def network_run(self, out, *extra):
        result = run("--network", self.inp, *RUN, "--end", "8", *extra, "--out", self.path(out))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return result.stdout.decode()

    def test_a_vessel_at_a_junction_softens_the_surge_there_and_its_gas_follows_the_polytrope(self):
        devices = self.write("devices.csv", HEADER + VESSEL)
        self.network_run("bare")
        summary = self.network_run("vessel", "--devices", devices)
        peak = {name: {row["element"]: float(row["head_max_m"])
                       for row in rows(self.path(name), "ENVELOPE.csv")}
                for name in ("bare", "vessel")}
        self.assertLess(peak["vessel"]["J2"], 0.8 * peak["bare"]["J2"])

        series = rows(self.path("vessel"), "DEVICES.csv")
        volume = [float(r["vessel1.gas_volume_m3"]) for r in series]
        gauge = [float(r["vessel1.gas_pressure_kPa"]) for r in series]
        self.assertEqual(volume[0], 1.5)
        self.assertLess(min(volume), 1.4)  # the surge fills it
        constant = (gauge[0] + ATMOSPHERE_KPA) * volume[0] ** POLYTROPIC
        for v, p in zip(volume, gauge):
            self.assertAlmostEqual((p + ATMOSPHERE_KPA) * v ** POLYTROPIC / constant, 1, places=5)
        # The junction's demand still leaves the node: until the closure's wave arrives (300 m
        # from the valve) nothing enters the vessel.
        early = [r for r in series if float(r["t_s"]) < 0.15]
        self.assertGreaterEqual(len(early), 2)
        for r in early:
            self.assertAlmostEqual(float(r["vessel1.flow_l_s"]), 0, places=6)

        (device,) = record(self.path("vessel"))["network"]["devices"]
        self.assertEqual((device["name"], device["kind"], device["at"]),
                         ("vessel1", "air_vessel", "J2"))
        self.assertEqual(device["columns"]["gas_volume_m3"], "1.5")
        self.assertEqual(device["extremes"]["gas_volume_m3"]["least"], min(volume))
        self.assertIsNone(device["emptied_s"])
        self.assertIn("air vessel vessel1 at junction J2: gas volume", summary)

        # The map marks the device at its junction.
        drawn = run("--format", "svg", self.path("vessel"), program=PLOT)
        self.assertEqual(drawn.returncode, 0, drawn.stderr.decode())
        with open(self.path("vessel/plot.gp"), encoding="utf-8") as f:
            self.assertIn("vessel1", f.read())

    def test_a_sweep_of_the_vessels_gas_volume(self):
        devices = self.write("devices.csv", HEADER + VESSEL)
        result = run("--network", self.inp, *RUN, "--end", "3", "--devices", devices, "--sweep",
                     "vessel1.gas_volume_m3=0.5,3", "-j", "2", "--out", self.path("sweep"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        table = rows(self.path("sweep"), "SWEEP.csv")
        self.assertEqual([r["vessel1.gas_volume_m3"] for r in table], ["0.5", "3"])
        for r in table:
            self.assertEqual(r["status"], "ok")
            folder = self.path(os.path.join("sweep", r["folder"]))
            series = rows(folder, "DEVICES.csv")
            self.assertEqual(series[0]["vessel1.gas_volume_m3"], r["vessel1.gas_volume_m3"])
            (device,) = record(folder)["network"]["devices"]
            self.assertEqual(device["columns"]["gas_volume_m3"], r["vessel1.gas_volume_m3"])

    def test_refusals_name_the_file_row_and_place(self):
        cases = [
            (HEADER + vessel("vessel1", "J9"),
             "bad.csv: row 2 (vessel1): element J9: the network file has no such junction"),
            (HEADER + vessel("vessel1", "R1"), "bad.csv: row 2 (vessel1): element R1: a reservoir "
                                               "or tank"),
            (HEADER + vessel("vessel1", "P2"), "element P2: a link of the network file"),
            (HEADER + vessel("vessel1", "J3"), "element J3: the junction joins V1 without a pipe"),
            ("name,kind,element,diameter_m,open_loss\ncv1,check_valve,J2,0.3,0.5\n",
             "bad.csv: row 2 (cv1): kind check_valve: it sits in line"),
            (HEADER + vessel("vessel1", "J2") + vessel("vessel2", "J2"),
             "bad.csv: row 3 (vessel2): element J2: the junction holds vessel1 of row 2 already"),
            ("name,kind,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m\n"
             "vessel1,air_vessel,5,1.5,1,0.8,0.1,1.6\n",
             "bad.csv: row 2 (vessel1): on a network a device sits at a junction"),
        ]
        for body, expected in cases:
            with self.subTest(body=body):
                devices = self.write("bad.csv", body)
                result = run("--network", self.inp, *RUN, "--devices", devices, "--out",
                             self.path("refused"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("refused")))


if __name__ == "__main__":
    BATCH, PLOT = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1])
