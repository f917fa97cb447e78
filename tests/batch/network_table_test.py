#!/usr/bin/env python3
"""pipesurge-batch --network on a network table: a looped network written as our pipeline table
with from_node and to_node and a nodes table gives the ENVELOPE.csv of the same network written
as a network input file, byte for byte; a sweep of it hands each scenario the nodes table; the
refusals of a bad cell and of --nodes beside a network file.

Usage: network_table_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
import io
import os
import re
import shlex
import sys
import tempfile
import unittest

import network_test
from network_test import record, run, table

# Two loops fed from a reservoir, A–B–D–A and B–C–D–B; AB and BD have a fitting.
PIPES = [("P0", "R", "A", 500, 0.4, 0), ("AB", "A", "B", 700, 0.3, 1.5),
         ("BC", "B", "C", 600, 0.2, 0), ("CD", "C", "D", 650, 0.2, 0),
         ("DA", "D", "A", 800, 0.25, 0), ("BD", "B", "D", 900, 0.15, 0.8)]
ELEVATION = {"R": 80, "A": 10, "B": 12, "C": 8, "D": 9}
DEMAND_LPS = {"A": 0, "B": 40, "C": 55, "D": 35}
ROUGHNESS_M = 0.0001
NODES = ("node,demand_m3s,head_m\nR,,80\n" +
         "".join(f"{n},{q / 1000!r},\n" for n, q in DEMAND_LPS.items() if q))
INP = ("[OPTIONS]\nUNITS LPS\nHEADLOSS D-W\n[JUNCTIONS]\n" +
       "".join(f"{n} {ELEVATION[n]} {q}\n" for n, q in DEMAND_LPS.items()) +
       "[RESERVOIRS]\nR 80\n[PIPES]\n" +
       "".join(f"{p} {a} {b} {length} {d * 1000:g} {ROUGHNESS_M * 1000:g} {zeta}\n"
               for p, a, b, length, d, zeta in PIPES) + "[END]\n")
# The demand at C stops at once: both forms of the network take the same event's text, a flow
# of 0 being 0 in any unit.
RUN = ["--modulus", "2100", "--end", "3", "--event", "demand:C:set:0.2:0"]


def pipes_table():
    """The loops as the pipeline table's rows, with the example's header and two more columns."""
    with open(os.path.join(EXAMPLE, "pipeline.csv"), newline="", encoding="utf-8") as f:
        columns = next(csv.reader(f))
    out = io.StringIO()
    writer = csv.DictWriter(out, columns + ["from_node", "to_node"], lineterminator="\n")
    writer.writeheader()
    for number, (pipe, a, b, length, diameter, zeta) in enumerate(PIPES, 1):
        row = {"segment": number, "title": pipe, "title_number": number,
               "fitting_count": 1 if zeta else 0, "piece_count": 1, "reference_piece": 1,
               "piece1_length_m": length, "piece1_diameter_m": diameter,
               "piece1_roughness_m": ROUGHNESS_M, "inlet_elevation_m": ELEVATION[a],
               "outlet_elevation_m": ELEVATION[b], "inlet_pressure_Pa": 0,
               "outlet_pressure_Pa": 0, "from_node": a, "to_node": b}
        if zeta:
            row.update(fitting1_loss_coefficient=zeta, fitting1_diameter_m=diameter)
        writer.writerow(row)
    return out.getvalue()


def read_bytes(*names):
    with open(os.path.join(*names), "rb") as f:
        return f.read()


class NetworkTableTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.pipes = self.write("loops.csv", pipes_table())
        self.nodes = self.write("nodes.csv", NODES)
        self.inp = self.write("loops.inp", INP)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def test_the_tables_give_the_network_files_envelope(self):
        from_file = run("--network", self.inp, *RUN, "--out", self.path("file"))
        self.assertEqual(from_file.returncode, 0, from_file.stderr.decode())
        from_tables = run("--network", self.pipes, "--nodes", self.nodes, *RUN,
                          "--out", self.path("tables"))
        self.assertEqual(from_tables.returncode, 0, from_tables.stderr.decode())
        self.assertEqual(read_bytes(self.path("tables"), "ENVELOPE.csv"),
                         read_bytes(self.path("file"), "ENVELOPE.csv"))
        self.assertEqual(from_tables.stdout, from_file.stdout)
        # The demand's stop is a surge: the run is no steady copy of its start.
        c = {row["element"]: row for row in table(self.path("tables"), "ENVELOPE.csv")}["C"]
        self.assertGreater(float(c["head_max_m"]) - float(c["head_min_m"]), 1)
        network = record(self.path("tables"))["network"]
        self.assertEqual((network["file"], network["nodes"]), (self.pipes, self.nodes))
        self.assertTrue(all(node["x"] is None for node in network["map"]["nodes"]))

    def test_a_sweep_hands_each_scenario_the_nodes_table(self):
        sweep = ["--sweep", "event1.start_s=0.2,0.4"]
        local = run("--network", self.pipes, "--nodes", self.nodes, *RUN, *sweep,
                    "--out", self.path("sweep"))
        self.assertEqual(local.returncode, 0, local.stderr.decode())
        rows = table(self.path("sweep"), "SWEEP.csv")
        self.assertEqual([row["status"] for row in rows], ["ok", "ok"])
        written = run("--network", self.pipes, "--nodes", self.nodes, *RUN, *sweep,
                      "--scheduler", "slurm", "--dry-run", "--out", self.path("slurm"))
        self.assertEqual(written.returncode, 0, written.stderr.decode())
        with open(self.path("slurm/SWEEP.sbatch"), encoding="utf-8") as f:
            common = re.search(r"^sweep=\((.*)\)$", f.read(), re.M)
        self.assertIsNotNone(common)
        words = shlex.split(common.group(1))
        self.assertEqual(words[words.index("--nodes") + 1], self.nodes)

    def test_refusals_name_the_file_row_and_column(self):
        bad_pipes = self.write("bad.csv", pipes_table().replace(",B,C\n", ",B,B\n"))
        bad_nodes = self.write("bad_nodes.csv", NODES.replace("0.055", "0.055 m3/s"))
        cases = [
            (["--network", bad_pipes, "--nodes", self.nodes],
             "bad.csv: row 4, column AG (outlet_elevation_m): node «B» stands at 12 m in row 3, "
             "read «8»"),
            (["--network", self.pipes, "--nodes", bad_nodes],
             "bad_nodes.csv: row 4, column B (demand_m3s): not a number, read «0.055 m3/s»"),
            (["--network", self.inp, "--nodes", self.nodes],
             "--nodes belongs to a network table"),
            (["--network", self.pipes, "--nodes", self.path("none.csv")],
             "--nodes «" + self.path("none.csv") + "»: no such file"),
            (["--network", self.pipes], "is a network table: its reservoirs' heads and its "
             "demands are given in --nodes FILE.csv"),
            (["--nodes", self.nodes], "--nodes belong to --network FILE.inp"),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments, *RUN, "--out", self.path("refused"))
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(expected, result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("refused")))


if __name__ == "__main__":
    network_test.BATCH, EXAMPLE = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
