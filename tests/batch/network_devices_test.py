#!/usr/bin/env python3
"""pipesurge-batch --network with --devices: an air vessel at a junction of a small looped network
softens a valve closure's surge there and its gas follows p·Vⁿ, a sweep of its gas volume, the
map that draws it; devices in pipes: a check valve that shuts on a pump's trip (the pump in a pipe
too) and holds the line, an inline valve whose closure gives Joukowsky's rise wherever a sweep
puts it, a vessel at a pump's discharge junction or just beyond it; and the refusals of a
device's place.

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

# A line R1–P1–J1–P2–J2–P3–R2 for the devices in its pipes: R1's head is set by each test.
LINE = """[OPTIONS]
UNITS LPS
HEADLOSS D-W
[JUNCTIONS]
J1 0 0
J2 0 0
[RESERVOIRS]
R1 {r1}
R2 40
[PIPES]
P1 R1 J1 200 300 0.01 0
P2 J1 J2 1000 300 0.01 0
P3 J2 R2 500 300 0.01 0
[COORDINATES]
R1 0 0
J1 1 0
J2 6 0
R2 8 0
[END]
"""
# A pump of the file from R1 straight into J1, which no pipe parts from it.
PUMPED = """[OPTIONS]
UNITS LPS
HEADLOSS D-W
[JUNCTIONS]
J1 0 0
J2 20 0
[RESERVOIRS]
R1 10
R2 45
[PIPES]
P1 J1 J2 1500 300 0.1 0
P2 J2 R2 500 300 0.1 0
[PUMPS]
PU1 R1 J1 HEAD C1
[CURVES]
C1 100 50
[END]
"""
IN_PIPE = "name,kind,element,at_m,"
GRAVITY = 9.81  # the engine's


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
            (HEADER + vessel("vessel1", "P2"),
             "element P2: a pipe; give at_m, the distance from its start node J1"),
            (HEADER + vessel("vessel1", "V1"), "element V1: a pump or valve of the network file"),
            ("name,kind,element,diameter_m,open_loss\ncv1,check_valve,J2,0.3,0.5\n",
             "bad.csv: row 2 (cv1): kind check_valve: it sits in line, in a pipe"),
            (IN_PIPE + "area_m2\nv1,surge_tank,J2,5,1\n",
             "row 2 (v1): at_m 5: element J2 is a junction"),
            (IN_PIPE + "area_m2\nv1,surge_tank,P2,400,1\n",
             "row 2 (v1): at_m 400: off pipe P2, which is 400 m long"),
            (IN_PIPE + "area_m2\nv1,surge_tank,P2,0.3,1\n",
             "at_m 0.3: within 0.5 m of the start of pipe P2, node J1; a device there belongs at "
             "that node"),
            (IN_PIPE + "area_m2\nv1,surge_tank,P2,399.6,1\n",
             "at_m 399.6: within 0.5 m of the end of pipe P2, node J2"),
            (IN_PIPE + "diameter_m,open_loss,area_m2\nv1,surge_tank,P2,200,,,1\n"
                       "cv1,check_valve,P2,200.4,0.3,0.5,\n",
             "row 3 (cv1): at_m 200.4: pipe P2 holds v1 of row 2 at 200 m already"),
            (IN_PIPE + "q1_m3_s,h1_m,q2_m3_s,h2_m,q3_m3_s,h3_m,rated_flow_m3_s,rated_speed_rpm,"
                       "inertia_kgm2,suction_head_m\npump1,pump,P2,100,0,50,0.1,40,0.2,20,0.1,"
                       "1480,2,10\n",
             "row 2 (pump1): suction_head_m: a pump in a pipe takes its suction from the pipe's "
             "piece before it"),
            (HEADER + vessel("vessel1", "J2") + vessel("vessel2", "J2"),
             "bad.csv: row 3 (vessel2): element J2: the junction holds vessel1 of row 2 already"),
            ("name,kind,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m\n"
             "vessel1,air_vessel,5,1.5,1,0.8,0.1,1.6\n",
             "bad.csv: row 2 (vessel1): on a network a device sits at a junction or in a pipe"),
        ]
        for body, expected in cases:
            with self.subTest(body=body):
                devices = self.write("bad.csv", body)
                result = run("--network", self.inp, *RUN, "--devices", devices, "--out",
                             self.path("refused"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("refused")))


class DevicesInPipesTest(unittest.TestCase):
    def setUp(self):
        self.scratch_dir = tempfile.TemporaryDirectory()
        self.scratch = self.scratch_dir.name

    def tearDown(self):
        self.scratch_dir.cleanup()

    def path(self, *names):
        return os.path.join(self.scratch, *names)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def network_run(self, network, devices, out, *extra):
        arguments = ["--network", self.write("net.inp", network), "--modulus", "2100"]
        if devices:
            arguments += ["--devices", self.write(out + ".csv", devices)]
        result = run(*arguments, *extra, "--out", self.path(out))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return result.stdout.decode()

    def test_a_check_valve_in_a_pipe_shuts_on_a_pump_trip_and_holds_the_line(self):
        # The pump in P1 lifts R1's 10 m to R2's 40 m through the check valve in P2.
        devices = (IN_PIPE + "q1_m3_s,h1_m,q2_m3_s,h2_m,q3_m3_s,h3_m,rated_flow_m3_s,"
                   "rated_speed_rpm,inertia_kgm2,trip_s,check_valve,diameter_m,open_loss\n"
                   "pump1,pump,P1,100,0,50,0.1,40,0.2,20,0.1,1480,0.5,0.3,no,,\n"
                   "cv1,check_valve,P2,500,,,,,,,,,,,,0.3,0.5\n")
        summary = self.network_run(LINE.format(r1=10), devices, "trip", "--end", "10",
                                   "--watch", "J1,J2")
        watch = rows(self.path("trip"), "WATCH.csv")
        series = rows(self.path("trip"), "DEVICES.csv")
        # The steady state holds the pump's gain and the valve's loss: nothing moves before the
        # trip, and the same flow passes both.
        before = [r for r in watch if float(r["t_s"]) < 0.3]
        self.assertGreaterEqual(len(before), 3)
        for r in before:
            self.assertAlmostEqual(float(r["J1.head_m"]), float(before[0]["J1.head_m"]), places=3)
            self.assertAlmostEqual(float(r["J2.head_m"]), float(before[0]["J2.head_m"]), places=3)
        self.assertGreater(float(before[0]["J1.head_m"]), 40)
        self.assertAlmostEqual(float(series[0]["pump1.flow_l_s"]),
                               float(series[0]["cv1.flow_l_s"]), places=3)

        pump, valve = record(self.path("trip"))["network"]["devices"]
        self.assertEqual((valve["at"], valve["at_m"], valve["pipe_length_m"]), ("P2", 500, 1000))
        self.assertIsNotNone(valve["shut_s"])
        self.assertLess(pump["extremes"]["speed_rpm"]["least"], 1480)
        shut = [(r, w) for r, w in zip(series, watch) if float(r["t_s"]) >= valve["shut_s"]]
        self.assertGreaterEqual(len(shut), 3)
        for r, w in shut:
            # Shut it stays, and R2's side stands above the pump's.
            self.assertEqual(float(r["cv1.open"]), 0)
            self.assertAlmostEqual(float(r["cv1.flow_l_s"]), 0, places=9)
        self.assertGreater(float(shut[-1][1]["J2.head_m"]), float(shut[-1][1]["J1.head_m"]) + 20)
        # No flow passes it backwards, before it shuts either.
        self.assertGreater(min(float(r["cv1.flow_l_s"]) for r in series), -1e-9)
        self.assertIn("check valve cv1 in pipe P2, 500 m from its start:", summary)

    def test_an_inline_valve_closing_in_a_pipe_gives_joukowskys_rise_wherever_it_sits(self):
        # Shut at once at 0.5 s; the run ends before the wave's return from R1 (at 1.19 s for
        # the valve at 300 m), so that P2's highest head is the closure's rise.
        devices = IN_PIPE + "diameter_m,open_loss,start_s,stroke_s,final_opening\n" \
                            "iv1,inline_valve,P2,700,0.3,0.2,0.5,0,0\n"
        net = self.write("net.inp", LINE.format(r1=42))
        result = run("--network", net, "--modulus", "2100", "--devices",
                     self.write("iv.csv", devices), "--end", "1.1", "--watch", "J1,J2",
                     "--sweep", "iv1.at_m=300,700", "--out", self.path("sweep"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        table = rows(self.path("sweep"), "SWEEP.csv")
        self.assertEqual([r["iv1.at_m"] for r in table], ["300", "700"])
        area = 3.141592653589793 / 4 * 0.3 ** 2
        for r in table:
            with self.subTest(at_m=r["iv1.at_m"]):
                folder = self.path("sweep", r["folder"])
                at = float(r["iv1.at_m"])
                (device,) = record(folder)["network"]["devices"]
                self.assertEqual(device["at_m"], at)
                speed = [p["adjusted_wave_speed_m_s"] for p in record(folder)["grid"]["pipes"]
                         if p["pipe"] == "P2"][0]
                start = rows(folder, "WATCH.csv")[0]
                flow = float(rows(folder, "DEVICES.csv")[0]["iv1.flow_l_s"]) / 1000
                velocity = flow / area
                # The steady head before the valve: J1's less P2's friction up to it, the rest
                # of the fall from J1 to J2 that the valve's loss does not take.
                friction = (float(start["J1.head_m"]) - float(start["J2.head_m"])
                            - 0.2 * velocity ** 2 / (2 * GRAVITY))
                upstream = float(start["J1.head_m"]) - friction * at / 1000
                peak = {e["element"]: e for e in rows(folder, "ENVELOPE.csv")}["P2"]
                rise = float(peak["head_max_m"]) - upstream
                self.assertAlmostEqual(rise / (speed * velocity / GRAVITY), 1, delta=0.02)
        # The map marks the valve on P2 at its distance: 700 of 1000 m from J1 (1, 0) to J2 (6, 0).
        folder = self.path("sweep", table[1]["folder"])
        drawn = run("--format", "svg", folder, program=PLOT)
        self.assertEqual(drawn.returncode, 0, drawn.stderr.decode())
        with open(os.path.join(folder, "plot.gp"), encoding="utf-8") as f:
            self.assertIn("4.5 0", f.read().split("$devices << EOD\n")[1].split("EOD")[0])

    def test_a_vessel_at_a_pumps_discharge_junction_or_just_past_it_softens_the_trip(self):
        trip = ["--event", "pump:PU1:trip:0", "--end", "5"]
        mapped = PUMPED.replace("[END]", "[COORDINATES]\nR1 0 0\nJ1 1 0\nJ2 2 0\nR2 3 0\n[END]")
        self.network_run(mapped, "", "bare", *trip)
        lowest = {"bare": {e["element"]: float(e["pressure_min_kPa"])
                           for e in rows(self.path("bare"), "ENVELOPE.csv")}}
        floor = min(lowest["bare"].values())
        self.assertAlmostEqual(lowest["bare"]["P1"], floor, places=3)
        columns = ("name,kind,element,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,"
                   "highest_level_m,inflow_loss,outflow_loss,connection_diameter_m\n")
        places = [("P1", "1", "air vessel vessel1 in pipe P1, 1 m from its start:"),
                  ("J1", "", "air vessel vessel1 at junction J1:")]
        for element, at_m, line in places:
            with self.subTest(element=element):
                summary = self.network_run(
                    mapped, columns + f"vessel1,air_vessel,{element},{at_m},2,2,1,0.1,3,2.5,1,0.2\n",
                    element, *trip)
                lowest[element] = {e["element"]: float(e["pressure_min_kPa"])
                                   for e in rows(self.path(element), "ENVELOPE.csv")}
                self.assertGreater(lowest[element]["P1"], 100)
                self.assertIn(line, summary)
                self.assertIn("never empty", summary)
                series = rows(self.path(element), "DEVICES.csv")
                volume = [float(r["vessel1.gas_volume_m3"]) for r in series]
                gauge = [float(r["vessel1.gas_pressure_kPa"]) for r in series]
                self.assertGreater(max(volume), 2.3)  # the vessel feeds the line
                constant = (gauge[0] + ATMOSPHERE_KPA) * volume[0] ** POLYTROPIC
                for v, q in zip(volume, gauge):
                    self.assertAlmostEqual((q + ATMOSPHERE_KPA) * v ** POLYTROPIC / constant, 1,
                                           places=5)
                # Out of the vessel goes what its liquid level loses (area 2 m²).
                level = [float(r["vessel1.level_m"]) for r in series]
                self.assertAlmostEqual(level[0] - level[-1], (volume[-1] - volume[0]) / 2,
                                       places=6)
                (device,) = record(self.path(element))["network"]["devices"]
                self.assertEqual((device["name"], device["at"]), ("vessel1", element))
        # At the junction itself it keeps the pipe's lowest pressure as the 1 m piece does.
        self.assertAlmostEqual(lowest["J1"]["P1"], lowest["P1"]["P1"], delta=20)
        drawn = run("--format", "svg", self.path("J1"), program=PLOT)
        self.assertEqual(drawn.returncode, 0, drawn.stderr.decode())
        with open(self.path("J1", "plot.gp"), encoding="utf-8") as f:
            self.assertIn("vessel1", f.read())

if __name__ == "__main__":
    BATCH, PLOT = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1])
