#!/usr/bin/env python3
"""Devices in pipesurge-batch's characteristics runs on the example pipeline: an air vessel and a
check valve from --devices, end to end (DEVICES.csv, RUN.json, the summary), a cavity beside a
valve in line named by its side, a vessel that empties in a pump trip, a sweep of the vessel's
gas volume by name, and the refusals of a devices' table before anything runs.

Usage: devices_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

BATCH = EXAMPLE = None
TIMEOUT = 900  # a run under the sanitizers takes several times as long
# The example's answers with an immediate supply, so that a steady start has flow, and a valve
# that shuts at 0.2 s: its wave reaches the vessel at 1 180 m about 0.6 s later.
OPTIONS = ["--p100", "800", "--rise", "0", "--p200", "0", "--close", "0.2", "--density", "1000",
           "--viscosity", "0.01", "--modulus", "2030", "--engine", "moc", "--start", "steady"]
DEVICES = """name,kind,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m,\
inflow_loss,outflow_loss,connection_diameter_m,diameter_m,open_loss
vessel1,air_vessel,1180,1.5,1,0.8,0.1,1.6,2.5,1,0.1,,
cv1,check_valve,300,,,,,,,,,0.207,0.5
"""
ATMOSPHERE_KPA = 101.325
POLYTROPIC = 1.2  # the vessel's default


def run(*arguments):
    # In English, whatever the test's environment: the messages' words are checked.
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    return subprocess.run([BATCH, "--dir", EXAMPLE, *arguments], capture_output=True, text=True,
                          timeout=TIMEOUT, env=environment)


def table(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def record(folder):
    with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
        return json.load(f)


class DevicesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.devices = self.write("devices.csv", DEVICES)

    def out(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, text):
        with open(self.out(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.out(name)

    def test_a_vessel_and_a_check_valve_from_their_table_to_the_runs_files(self):
        folder = self.out("run")
        result = run(*OPTIONS, "--end", "1.6", "--devices", self.devices, "--csv", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr)

        # DEVICES.csv: a column of each quantity, a row at each of AUDAR's samples.
        rows = table(folder, "DEVICES.csv")
        self.assertEqual(rows[0], ["t_s", "vessel1.gas_volume_m3", "vessel1.gas_pressure_kPa",
                                   "vessel1.level_m", "vessel1.flow_l_s", "cv1.open",
                                   "cv1.flow_l_s"])
        samples = table(folder, "AUDAR.csv")
        self.assertEqual([row[0] for row in rows[1:]], [row[1] for row in samples[1:]])
        series = {name: [float(row[k]) for row in rows[1:]] for k, name in enumerate(rows[0])}
        volume, gauge = series["vessel1.gas_volume_m3"], series["vessel1.gas_pressure_kPa"]
        self.assertEqual(volume[0], 1.5)
        # The gas is compressed as p·Vⁿ holds, and its liquid rises as much as it shrinks.
        constant = (gauge[0] + ATMOSPHERE_KPA) * volume[0] ** POLYTROPIC
        for v, p, level in zip(volume, gauge, series["vessel1.level_m"]):
            self.assertAlmostEqual((p + ATMOSPHERE_KPA) * v ** POLYTROPIC / constant, 1, places=5)
            self.assertAlmostEqual(level - 0.8, 1.5 - v, places=5)
        self.assertLess(min(volume), 1.45)  # the closure's wave has reached it
        # The check valve passes the line's steady flow, the first segment's.
        first_flow = float(samples[1][samples[0].index("Q1_l_s")])
        self.assertAlmostEqual(series["cv1.flow_l_s"][0], first_flow, delta=0.01 * first_flow)
        self.assertTrue(all(0 <= s <= 1 for s in series["cv1.open"]))

        # RUN.json: each device where it is, its columns, and its extremes over every step.
        devices = record(folder)["devices"]
        self.assertEqual([(d["name"], d["kind"], d["chainage_m"]) for d in devices],
                         [("vessel1", "air_vessel", 1180), ("cv1", "check_valve", 300)])
        self.assertEqual(devices[0]["columns"]["gas_volume_m3"], "1.5")
        self.assertEqual(devices[1]["columns"]["open_loss"], "0.5")
        envelope = table(folder, "ENVELOPE.csv")
        for device in devices:
            place = envelope[device["envelope_node"]]
            self.assertAlmostEqual(float(place[envelope[0].index("chainage_m")]),
                                   device["chainage_m"], places=3)
            for quantity, extremes in device["extremes"].items():
                values = series[f"{device['name']}.{quantity}"]
                margin = 1e-6 * max(1, abs(extremes["most"]))
                self.assertLessEqual(extremes["least"], min(values) + margin, quantity)
                self.assertGreaterEqual(extremes["most"], max(values) - margin, quantity)
        self.assertIsNone(devices[0]["emptied_s"])
        self.assertIsNone(devices[1]["shut_s"])

        # The summary: a line per device.
        least, most = devices[0]["extremes"]["gas_volume_m3"]["least"], 1.5
        self.assertIn(f"air vessel vessel1 at 1 180 m: gas volume {least:.3g} … {most:.3g} m³, "
                      "never empty\n", result.stdout)
        self.assertRegex(result.stdout, r"check valve cv1 at 300 m: flow [\d.]+ … [\d.]+ l/s, "
                                        r"never shut\n")

    def test_a_sweep_of_a_devices_column_by_its_name(self):
        folder = self.out("sweep")
        result = run(*OPTIONS, "--end", "0.3", "--devices", self.devices, "--sweep",
                     "vessel1.gas_volume_m3=0.5,2", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = table(folder, "SWEEP.csv")
        column = rows[0].index("vessel1.gas_volume_m3")
        self.assertEqual(rows[0][column - 1], "devices")
        self.assertEqual([(row[0], row[1], row[column]) for row in rows[1:]],
                         [("vessel1.gas_volume_m3=0.5", "ok", "0.5"),
                          ("vessel1.gas_volume_m3=2", "ok", "2")])
        for value in ("0.5", "2"):
            scenario = os.path.join(folder, f"vessel1.gas_volume_m3={value}")
            self.assertEqual(record(scenario)["devices"][0]["columns"]["gas_volume_m3"], value)
            self.assertEqual(float(table(scenario, "DEVICES.csv")[1][1]), float(value))

    def test_a_cavity_beside_a_valve_in_line_is_named_by_its_side(self):
        # A valve at 1 000 m shuts in 50 ms: the column behind it runs on and leaves a cavity on
        # its downstream side, at the chainage its upstream side shares.
        valve = self.write("valve.csv",
                           "name,kind,at_m,diameter_m,open_loss,start_s,stroke_s,final_opening\n"
                           "iv1,inline_valve,1000,0.207,0.5,0.1,0.05,0\n")
        folder = self.out("valve")
        close = OPTIONS.index("--close") + 1
        open_end = OPTIONS[:close] + ["100"] + OPTIONS[close + 1:]  # the end valve stays open
        result = run(*open_end, "--end", "1", "--cavitation", "dvcm", "--devices", valve,
                     "--report", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        largest = record(folder)["cavities"]["largest"]
        self.assertEqual((largest["chainage_m"], largest["side"]), (1000, "downstream"))
        warning = result.stdout.splitlines()[0]
        self.assertTrue(warning.startswith("WARNING: cavity at 1 000 m, downstream of the device "
                                           "in line: "), warning)
        with open(os.path.join(folder, "REPORT.html"), encoding="utf-8") as f:
            self.assertIn(warning[len("WARNING: "):], f.read())

    def test_a_vessel_too_small_for_a_pump_trip_empties_and_says_so(self):
        # The README's pump trip with 0.075 m³ of liquid in the vessel: it has given it all
        # before the pump has run down, and the line separates as it empties.
        folder = self.out("empty")
        result = run("--answers", os.path.join(EXAMPLE, "answers.txt"), "--engine", "moc",
                     "--start", "steady", "--close", "100", "--end", "3", "--devices",
                     os.path.join(EXAMPLE, "pump_trip_vessel.csv"), "--vessel1.level_m", "0.25",
                     "--vessel1.lowest_level_m", "0.2", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        vessel = record(folder)["devices"][1]
        emptied = vessel["emptied_s"]
        self.assertIsNotNone(emptied)
        self.assertEqual(vessel["extremes"]["level_m"]["least"], 0.2)
        self.assertEqual(vessel["extremes"]["level_m"]["least_time_s"], emptied)
        lines = result.stdout.splitlines()
        warning = [line for line in lines if line.startswith("WARNING: air vessel vessel1 at 40 m")]
        self.assertEqual(warning, [f"WARNING: air vessel vessel1 at 40 m empty at {emptied:.3g} s: "
                                   "it gives the line no more liquid, the gas may enter the pipe"])
        self.assertRegex(lines[-1], rf"^air vessel vessel1 at 40 m: gas volume 0.5 … [\d.]+ m³, "
                                    rf"empty at {emptied:.3g} s$")
        # Empty, it gives the line no more: the level stays at its lowest to the end.
        rows = table(folder, "DEVICES.csv")
        level = rows[0].index("vessel1.level_m")
        after = [float(row[level]) for row in rows[1:] if float(row[0]) > emptied]
        self.assertTrue(after and all(abs(value - 0.2) < 1e-6 for value in after), after[:5])

    def test_a_table_or_a_value_that_cannot_be_run_is_refused_before_anything_runs(self):
        bad_row = self.write("bad.csv", "name,kind,at_m,gas_volume_m3\nvessel1,air_vessel,1180,x\n")
        beyond = self.write("beyond.csv", "name,kind,at_m,diameter_m,open_loss\n"
                                          "cv1,check_valve,2500,0.2,0.5\n")
        cases = [
            (["--devices", self.devices], 2, "--devices belongs to --engine moc"),
            (["--devices", bad_row], 2, "bad.csv: row 2, column D (gas_volume_m3): not a number, "
                                        "read «x»"),
            (["--devices", self.devices, "--sweep", "vessel1.gas_volume_m3=1,0"], 2,
             "gas_volume_m3 must be greater than zero"),
            (["--vessel1.gas_volume_m3", "1"], 2, "the devices come from --devices FILE"),
            # A place off the line is a bad row too, though only the line read shows it.
            (["--devices", beyond], 2, "beyond.csv: row 2 (cv1): at_m 2500 lies beyond the line's "
                                       "end"),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=arguments):
                folder = self.out("refused")
                engine = [] if "belongs" in message else ["--engine", "moc"]
                options = [o for o in OPTIONS if o not in ("--engine", "moc")]
                result = run(*options, *engine, "--end", "0.1", *arguments, "--out", folder)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "DEVICES.csv")))


if __name__ == "__main__":
    BATCH, EXAMPLE = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
