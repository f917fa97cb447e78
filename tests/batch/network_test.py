#!/usr/bin/env python3
"""pipesurge-batch on network files: the example pipeline written as a network file gives the
chain run's results, a generated network of 1 000 pipes runs a valve closure to its end and
leaves its files in their formats, vapour cavities on either side of a valve's node, a sweep of
an event's times, pumps joined without pipes with a row each, and the refusals of events and of
a network run's options.

Usage: network_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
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
G = 9.81  # the characteristics engine's, which turns heads into pressures
# The example's answers with an immediate supply, so that a steady start has flow.
CHAIN_OPTIONS = ["--p100", "800", "--rise", "0", "--p200", "0", "--close", "1", "--density",
                 "1000", "--viscosity", "0.01", "--modulus", "2030"]


def run(*arguments):
    # In English, whatever the test's environment: the refusals' words are checked.
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    return subprocess.run([BATCH, *arguments], capture_output=True, timeout=TIMEOUT,
                          env=environment)


def table(*names):
    with open(os.path.join(*names), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def record(folder):
    with open(os.path.join(folder, "RUN.json"), encoding="utf-8") as f:
        return json.load(f)


def example_line_as_network():
    """The example's segments as a network file: a junction at every piece's end, a pipe per
    piece with the segment's fittings as the minor loss of its last piece (at the pipe's bore),
    the supply as a reservoir at 800 kPa and the valve, the last fitting, as a throttle valve
    before a reservoir at the outlet's elevation. Returns the file's text and the pipe ids in
    the order of the line."""
    rows = table(EXAMPLE, "pipeline.csv")
    junctions, pipes, ids = [], [], []
    first = float(rows[0]["inlet_elevation_m"])
    node = "R1"
    for row in rows:
        segment = int(row["segment"])
        count = int(row["piece_count"])
        lengths = [float(row[f"piece{k}_length_m"]) for k in range(1, count + 1)]
        z_in, z_out = float(row["inlet_elevation_m"]), float(row["outlet_elevation_m"])
        fittings = [(float(row[f"fitting{f}_loss_coefficient"]), float(row[f"fitting{f}_diameter_m"]))
                    for f in range(1, int(row["fitting_count"]) + 1)]
        valve = fittings.pop() if segment == len(rows) else None
        along = 0
        for k in range(1, count + 1):
            along += lengths[k - 1]
            diameter = float(row[f"piece{k}_diameter_m"])
            z = z_out if k == count else z_in + (z_out - z_in) * along / sum(lengths)
            name = f"J{segment}_{k}"
            junctions.append(f"{name} {z!r} 0")
            minor = sum(zeta * (diameter / d) ** 4 for zeta, d in fittings) if k == count else 0
            pipe = f"P{segment}_{k}"
            ids.append(pipe)
            pipes.append(f"{pipe} {node} {name} {lengths[k - 1]!r} {diameter * 1000!r} "
                         f"{float(row[f'piece{k}_roughness_m']) * 1000!r} {minor!r}")
            node = name
    outlet = float(rows[-1]["outlet_elevation_m"])
    supply = first + 800e3 / (1000 * G)
    text = ("[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\nVISCOSITY 1\n"
            "[JUNCTIONS]\n" + "\n".join(junctions) + "\n"
            f"[RESERVOIRS]\nR1 {supply!r}\nR2 {outlet!r}\n"
            "[PIPES]\n" + "\n".join(pipes) + "\n"
            f"[VALVES]\nV1 {node} R2 {valve[1] * 1000!r} TCV {valve[0]!r}\n[END]\n")
    return text, ids


def grid_network(rows, columns):
    """Junctions on a grid of rows × columns joined along both directions by pipes of four
    bores, fed by two reservoirs at opposite corners, a valve before the second."""
    lines = ["[OPTIONS]", "UNITS LPS", "HEADLOSS H-W", "[RESERVOIRS]", "R1 120", "R2 100",
             "[JUNCTIONS]"]
    coordinates = []
    for r in range(rows):
        for c in range(columns):
            lines.append(f"J{r}_{c} {(r * 7 + c * 3) % 20} {0.1 + (r + c) % 5 * 0.2:.1f}")
            coordinates.append(f"J{r}_{c} {c * 100} {r * 100}")
    lines += ["JV 0 0", "[PIPES]", "S1 R1 J0_0 100 600 130",
              f"S2 J{rows - 1}_{columns - 1} JV 100 600 130", "S3 VOUT R2 100 600 130"]
    lines[-5:-5] = []
    pipe = 0
    for r in range(rows):
        for c in range(columns):
            diameter = 150 + (r * c) % 4 * 50
            if c + 1 < columns:
                pipe += 1
                lines.append(f"P{pipe} J{r}_{c} J{r}_{c + 1} 200 {diameter} 110")
            if r + 1 < rows:
                pipe += 1
                lines.append(f"P{pipe} J{r}_{c} J{r + 1}_{c} 150 {diameter} 100")
    lines += ["[JUNCTIONS]", "VOUT 0 0", "[VALVES]", "V1 JV VOUT 600 TCV 1", "[COORDINATES]",
              *coordinates, "[END]"]
    return "\n".join(lines) + "\n", pipe + 3


class NetworkTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def test_example_line_as_a_network_file_gives_the_chain_runs_valve_peak_and_envelope(self):
        text, ids = example_line_as_network()
        inp = self.write("line.inp", text)
        chain = run("--dir", EXAMPLE, *CHAIN_OPTIONS, "--engine", "moc", "--start", "steady",
                    "--end", "4", "--out", self.path("chain"))
        self.assertEqual(chain.returncode, 0, chain.stderr.decode())
        network = run("--network", inp, "--modulus", "2030", "--end", "4", "--event",
                      "valve:V1:close:1:0", "--out", self.path("network"))
        self.assertEqual(network.returncode, 0, network.stderr.decode())
        # The grid's tolerance: each wave speed is adjusted by up to 1 %.
        tolerance = record(self.path("chain"))["settings"]["wave_speed_tolerance_pct"] / 100
        chain_rows = table(self.path("chain"), "ENVELOPE.csv")
        by_id = {row["element"]: row for row in table(self.path("network"), "ENVELOPE.csv")}
        valve_peak = max(float(row["p_max_kPa"]) for row in chain_rows)
        self.assertAlmostEqual(float(by_id["V1"]["pressure_max_kPa"]) / valve_peak, 1,
                               delta=tolerance)
        # The envelope piece by piece: the chain's sections within each piece's chainage.
        grid = record(self.path("chain"))["grid"]["pipes"]
        self.assertEqual(len(grid), len(ids))
        start = 0
        for pipe, piece in zip(ids, grid):
            end = start + piece["length_m"]
            inside = [float(r["p_max_kPa"]) for r in chain_rows
                      if start - 1e-6 <= float(r["chainage_m"]) <= end + 1e-6]
            lowest = [float(r["p_min_kPa"]) for r in chain_rows
                      if start - 1e-6 <= float(r["chainage_m"]) <= end + 1e-6]
            self.assertAlmostEqual(float(by_id[pipe]["pressure_max_kPa"]), max(inside),
                                   delta=tolerance * valve_peak, msg=pipe)
            self.assertAlmostEqual(float(by_id[pipe]["pressure_min_kPa"]), min(lowest),
                                   delta=tolerance * valve_peak, msg=pipe)
            start = end

    def test_network_of_a_thousand_pipes_runs_a_valve_closure_to_its_end(self):
        text, pipes = grid_network(20, 27)
        self.assertGreaterEqual(pipes, 1000)
        inp = self.write("grid.inp", text)
        result = run("--network", inp, "--modulus", "2100", "--end", "6", "--rating", "1200",
                     "--event", "valve:V1:close:0.5:2", "--watch", "J5_5,P7,V1",
                     "--out", self.path("grid"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        run_record = record(self.path("grid"))
        network = run_record["network"]
        self.assertEqual((network["junctions"], network["reservoirs"], network["pipes"],
                          network["valves"]), (20 * 27 + 2, 2, pipes, 1))
        self.assertEqual(network["rating_kPa"], 1200)
        self.assertEqual(network["events"], [{"element": "V1", "kind": "valve",
                                              "action": "close", "start_s": 0.5,
                                              "duration_s": 2}])
        self.assertEqual(network["watch"], ["J5_5", "P7", "V1"])
        placed = {n["id"]: (n["x"], n["y"]) for n in network["map"]["nodes"]}
        self.assertEqual(placed["J3_4"], (400, 300))
        self.assertEqual(placed["R1"], (None, None))
        self.assertEqual(network["map"]["links"][0],
                         {"id": "S1", "kind": "pipe", "from": "R1", "to": "J0_0",
                          "vertices": []})
        envelope = table(self.path("grid"), "ENVELOPE.csv")
        self.assertEqual(len(envelope), 20 * 27 + 4 + pipes + 1)
        kinds = [r["kind"] for r in envelope]
        nodes = 20 * 27 + 4
        self.assertTrue(set(kinds[:nodes]) == {"junction", "reservoir"})
        self.assertTrue(set(kinds[nodes:]) == {"pipe", "valve"})
        self.assertEqual([r["element"] for r in envelope if r["kind"] == "reservoir"],
                         ["R1", "R2"])
        self.assertEqual(envelope[-1]["element"], "V1")
        # The closure raises the head before the valve above its steady value.
        valve = next(r for r in envelope if r["element"] == "JV")
        steady = next(r for r in envelope if r["element"] == "J0_0")
        self.assertGreater(float(valve["head_max_m"]) - float(valve["head_min_m"]), 1)
        self.assertLess(float(steady["head_max_t_s"]), 6.01)
        watch = table(self.path("grid"), "WATCH.csv")
        self.assertEqual(list(watch[0]), ["t_s", "J5_5.head_m", "J5_5.pressure_kPa",
                                          "P7.flow_m3_s", "P7.head_max_m", "P7.pressure_max_kPa",
                                          "P7.pressure_min_kPa", "V1.flow_m3_s", "V1.head_max_m",
                                          "V1.pressure_max_kPa", "V1.pressure_min_kPa"])
        self.assertGreaterEqual(float(watch[-1]["t_s"]), 6 - 0.01)
        self.assertGreater(abs(float(watch[0]["V1.flow_m3_s"])), 0.01)
        self.assertLess(abs(float(watch[-1]["V1.flow_m3_s"])), 1e-6)
        self.assertIn(run_record["settings"]["engine"], "moc")

    def test_vapour_cavities_at_a_valves_node_hold_either_side_and_are_named_by_it(self):
        # A valve shut in 20 ms between two reservoirs, two pipes on its downstream side: with
        # cavities at its node no element's pressure falls below the vapour's, which both sides
        # reach, and the largest cavity is the downstream side's.
        inp = self.write("valve.inp", "[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\n"
                         "J1 0 0\nJ2 0 0\n[RESERVOIRS]\nR1 60\nR2 20\nR3 20\n[PIPES]\n"
                         "P1 R1 J1 600 300 0.05\nP2 J2 R2 400 300 0.05\nP3 J2 R3 500 300 0.05\n"
                         "[VALVES]\nV1 J1 J2 300 TCV 5\n[END]\n")
        folder = self.path("cavities")
        result = run("--network", inp, "--modulus", "2100", "--end", "8", "--event",
                     "valve:V1:close:0.1:0.02", "--cavitation", "dvcm", "--out", folder)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        lowest = {row["element"]: float(row["pressure_min_kPa"])
                  for row in table(folder, "ENVELOPE.csv")}
        self.assertEqual((lowest["J1"], lowest["J2"], lowest["V1"]), (-95.7, -95.7, -95.7))
        self.assertGreaterEqual(min(lowest.values()), -95.7)
        messages = record(folder)["warnings"]["messages"]
        named = [m for m in messages if "vapour cavities; the largest" in m]
        self.assertEqual(len(named), 1, messages)
        self.assertTrue(named[0].endswith(" m³ at valve V1, downstream side"), named[0])
        self.assertIn("WARNING: " + named[0] + "\n", result.stdout.decode())

    def test_sweep_of_an_events_start_runs_each_scenario(self):
        text, _ = grid_network(4, 5)
        inp = self.write("small.inp", text)
        result = run("--network", inp, "--modulus", "2100", "--end", "3", "--event",
                     "valve:V1:close:0:1", "--sweep", "event1.start_s=0.5,1", "--sweep",
                     "event1.duration_s=0,1", "--out", self.path("sweep"), "-j", "2")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = table(self.path("sweep"), "SWEEP.csv")
        self.assertEqual([r["folder"] for r in rows],
                         ["event1.start_s=0.5,event1.duration_s=0",
                          "event1.start_s=0.5,event1.duration_s=1",
                          "event1.start_s=1,event1.duration_s=0",
                          "event1.start_s=1,event1.duration_s=1"])
        self.assertTrue(all(r["status"] == "ok" for r in rows))
        events = record(os.path.join(self.path("sweep"), rows[1]["folder"]))["network"]["events"]
        self.assertEqual((events[0]["start_s"], events[0]["duration_s"]), (0.5, 1))
        # An instant closure loads the network more than one over a second.
        self.assertGreater(float(rows[0]["pressure_max_kPa"]), float(rows[1]["pressure_max_kPa"]))

    def test_pumps_joined_without_pipes_give_each_its_own_rows(self):
        # Two pumps in parallel from R1 and a third from the tank T1, which no pipe joins, all
        # into J1; PU1 trips.
        station = ("[OPTIONS]\nUNITS LPS\nHEADLOSS H-W\n[JUNCTIONS]\nJ1 0 0\nJ9 0 0\n"
                   "[RESERVOIRS]\nR1 10\nR2 40\n[TANKS]\nT1 5 4 1 6 2\n[PIPES]\n"
                   "P1 J1 J9 200 300 120\nP9 J9 R2 1800 300 120\n[PUMPS]\nPU1 R1 J1 HEAD C1\n"
                   "PU2 R1 J1 HEAD C1\nPU3 T1 J1 HEAD C1\n[CURVES]\nC1 50 45\n[END]\n")
        inp = self.write("station.inp", station)
        result = run("--network", inp, "--modulus", "2100", "--event", "pump:PU1:trip:2", "--end",
                     "30", "--watch", "PU1,PU2,PU3,T1", "--out", self.path("station"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = {r["element"]: r for r in table(self.path("station"), "ENVELOPE.csv")}
        # A pump's row spans its two sides: the suction's lowest, the discharge's highest.
        for pump, suction in [("PU1", "R1"), ("PU2", "R1"), ("PU3", "T1")]:
            self.assertEqual(rows[pump]["kind"], "pump")
            self.assertEqual(rows[pump]["head_max_m"], rows["J1"]["head_max_m"])
            self.assertEqual(rows[pump]["head_min_m"], rows[suction]["head_min_m"])
        # A reservoir's pressure is its surface's nothing; at a pump from it, its head stands
        # over the junction's elevation, and the run's extremes are found elsewhere.
        self.assertEqual(float(rows["R1"]["pressure_min_kPa"]), 0)
        self.assertGreater(float(rows["PU1"]["pressure_min_kPa"]), 0)
        lowest = re.search(r"^lowest pressure .* at (\w+) (\w+),", result.stdout.decode(), re.M)
        self.assertIsNotNone(lowest, result.stdout.decode())
        self.assertNotEqual(lowest.group(1), "reservoir", lowest.group(0))
        watch = table(self.path("station"), "WATCH.csv")
        first, last = watch[0], watch[-1]
        self.assertEqual(float(last["PU1.flow_m3_s"]), 0)
        self.assertLess(float(last["PU1.speed_rpm"]), 0.5 * float(first["PU1.speed_rpm"]))
        for pump in ("PU2", "PU3"):
            self.assertGreater(float(last[f"{pump}.flow_m3_s"]), float(first[f"{pump}.flow_m3_s"]))
        self.assertLess(float(last["T1.head_m"]), float(first["T1.head_m"]))

    def test_refusals_name_the_event_and_its_field(self):
        text, _ = grid_network(3, 3)
        inp = self.write("tiny.inp", text)
        bad = self.write("bad.inp", "[JUNCTIONS]\nJ1 10 x\n[END]\n")
        base = ["--network", inp, "--modulus", "2100"]
        cases = [
            (["--event", "valve:V1:close:1"], "--event «valve:V1:close:1»: expected 5 fields"),
            (["--event", "valve:V1:shut:0:1"], "the action of a valve is close"),
            (["--event", "flood:J1_1:open:1:1"], "unknown kind «flood»"),
            (["--event", "valve:V1:close:-1:1"], "start_s «-1»: expected a number of 0 or more"),
            (["--event", "burst:J1_1:open:1:0"], "area_m2 «0»: expected a number above 0"),
            (["--event", "demand:J1_1:set:1:lots"], "flow «lots»: expected a number"),
            (["--event", "valve:V7:close:0:1"], "event 1 (valve): the network file has no element V7"),
            (["--event", "demand:J1_1:set:0:1", "--event", "pump:V1:trip:1"],
             "event 2 (pump): V1 is no pump"),
            (["--event", "burst:R1:open:1:0.01"], "event 1 (burst): R1 is no junction"),
            (["--sweep", "event1.start_s=1"], "event1.start_s: there is no event 1"),
            (["--event", "pump:V1:trip:1", "--sweep", "event1.duration_s=1"],
             "only a valve's closing has a duration"),
            (["--watch", "J1_1,Q9"], "--watch: the network file has no element «Q9»"),
            (["--engine", "lumped"], "--engine lumped does not go with it"),
            (["--stroke", "3"], "--stroke belongs to the segment line"),
            (["--p100", "800"], "--p100 belongs to the segment line"),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                result = run(*base, *extra, "--out", self.path("refused"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("refused")))
        for arguments, expected in [
                (["--network", bad, "--modulus", "2100"],
                 "bad.inp, line 2, [JUNCTIONS], demand"),
                (["--network", inp], "not given: --modulus"),
                (["--event", "valve:V1:close:0:1", "--modulus", "2100"],
                 "belong to --network FILE.inp")]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, "--out", self.path("refused"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())


if __name__ == "__main__":
    BATCH, EXAMPLE = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
