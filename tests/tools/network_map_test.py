#!/usr/bin/env python3
"""The map of a network run, as pipesurge-plot draws it and pipesurge-report shows it, on folders
that the test writes in the files' format (network_fixture): a small looped network — its map
and extremes drawn, its report opened in headless Chromium (a Debian package) with the rating on
the map's scale, the device and the event named, the extremes' table in order with its times, the
events, the devices and the warnings listed); a grid of 1 000 pipes drawn within a generous
timeout with only a few names on its map; a network without coordinates (status 1, the message
naming it, the extremes still drawn, the report saying there is no map); files of two runs
refused with nothing drawn; a sweep of network runs reported as a sweep.

Usage: network_map_test.py PIPESURGE_PLOT PIPESURGE_REPORT PIPESURGE_BATCH EXAMPLE_FOLDER"""

import html
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import network_fixture  # noqa: E402

PLOT = REPORT = BATCH = EXAMPLE = None
TIMEOUT = 300  # a hang, not a measure: the sanitizer build runs several times slower
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")


def run(*command):
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
    env["LANG"] = "C"
    return subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, env=env)


def chromium_dom(profile, page):
    command = ["chromium", "--headless", "--disable-gpu", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run",
               f"--user-data-dir={profile}", "--dump-dom", pathlib.Path(page).as_uri()]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return result.stdout


def figure(dom, name):
    start = dom.index(f'<figure id="{name}">')
    return dom[start:dom.index("</figure>", start)]


def texts(svg):
    """The texts an SVG of gnuplot writes, each once (a name on an opaque ground is written
    twice, its ground and its letters)."""
    return list(dict.fromkeys(html.unescape(re.sub(r"<[^>]*>", "", t))
                              for t in re.findall(r"<text\b[^>]*>(.*?)</text>", svg, re.S)))


def table_rows(dom, table_id):
    start = dom.index(f'<table id="{table_id}">')
    table = dom[start:dom.index("</table>", start)]
    rows = []
    for row in re.findall(r"<tr[^>]*>(.*?)</tr>", table, re.S):
        rows.append([html.unescape(re.sub(r"<[^>]*>", " ", c)).split()
                     for c in re.findall(r"<t[dh][^>]*>(.*?)</t[dh]>", row, re.S)])
    return [[" ".join(c) for c in row] for row in rows]


class NetworkMapTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="network_map_test.")
        cls.profile = tempfile.mkdtemp(dir=cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def folder(self, name, make, *arguments, **options):
        path = os.path.join(self.scratch, name)
        make(path, *arguments, **options)
        return path

    def test_the_map_of_a_small_network_in_the_pictures_and_the_report(self):
        folder = self.folder("small", network_fixture.small_network)
        drawn = run(PLOT, "--format", "svg", folder)
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        for picture in ("map.svg", "extremes.svg", "watch.svg", "plot.gp"):
            self.assertTrue(os.path.exists(os.path.join(folder, picture)), picture)
        script = pathlib.Path(folder, "plot.gp").read_text(encoding="utf-8")
        # The link over the rating carries its highest pressure at each of its points.
        self.assertIn("# P2\n40 50 2650.5\n50 60 2650.5\n60 50 2650.5\n", script)
        self.assertIn("set cbtics add ('rating 2500.0' 2500)", script)

        written = run(REPORT, folder)
        self.assertEqual(written.returncode, 0, written.stderr)
        page = os.path.join(folder, "REPORT.html")
        text = pathlib.Path(page).read_text(encoding="utf-8")
        for external in ("<script", "<link", "src=", "@import"):
            self.assertNotIn(external, text)
        # The names' opaque ground is a filter of the picture's own.
        self.assertNotRegex(text, r"url\((?!#)")
        self.assertIn("@media print", text)
        dom = chromium_dom(self.profile, page)
        on_map = texts(figure(dom, "map.svg"))
        for label in ("rating 2500.0", "vessel1", "V1: close from 0 s over 5 s",
                      "P2: highest 2650.5 kPa", "P4: lowest -95.7 kPa", "J1", "PU1"):
            self.assertIn(label, on_map)
        self.assertIn('<figure id="extremes.svg">', dom)
        # The watched junction's pressure against time, its peak kept.
        self.assertIn("J4", texts(figure(dom, "watch.svg")))
        self.assertIn("\n5.1 2600\n", script)
        # The warning of the record names the elements above the rating, before anything else.
        warnings = re.findall(r'<p class="warning">(.*?)</p>', dom)
        self.assertEqual(len(warnings), 1, warnings)
        self.assertIn("P2, J4, V1", html.unescape(warnings[0]))
        self.assertLess(dom.index('class="warning"'), dom.index('id="network"'))
        self.assertEqual(table_rows(dom, "events")[1], ["V1", "valve", "close", "0", "5"])
        self.assertEqual(table_rows(dom, "devices")[1], ["vessel1", "air_vessel", "J3"])
        extremes = table_rows(dom, "extremes")
        parts = [i for i, row in enumerate(extremes) if len(row) == 1]
        highest_junctions = extremes[parts[0] + 1:parts[1]]
        self.assertEqual([row[0] for row in highest_junctions], ["J4", "J2", "J3", "J5", "J1"])
        self.assertEqual(highest_junctions[0][1:3], ["2600.0", "5.100"])
        lowest_pipes = extremes[parts[3] + 1:]
        self.assertEqual(lowest_pipes[0][0], "P4")
        self.assertEqual(lowest_pipes[0][3:5], ["-95.7", "6.300"])
        # Above the rating, or at the vapour pressure: the rows warned.
        self.assertRegex(dom, r'<tr class="warned"><td>J4</td>')
        self.assertRegex(dom, r'<tr class="warned"><td>P4</td>')
        self.assertNotRegex(dom, r'<tr class="warned"><td>J2</td>')
        self.assertIn("net.inp: junctions 5, reservoirs 1, tanks 1, pipes 5, pumps 1, valves 1",
                      html.unescape(dom))

    def test_a_thousand_pipes_draw_with_few_names(self):
        folder = self.folder("grid", network_fixture.grid_network)
        drawn = run(PLOT, "--format", "svg", folder)
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        svg = pathlib.Path(folder, "map.svg").read_text(encoding="utf-8")
        labels = [t for t in texts(svg) if re.match(r"^(J|H|V|P|R|T)\w*(:|$)", t) or
                  t == "vessel1"]
        # The two extremes, the device and the event's valve; no junction's id.
        self.assertEqual(len(labels), 4, labels)
        self.assertLess(len(texts(svg)), 40)
        written = run(REPORT, folder)
        self.assertEqual(written.returncode, 0, written.stderr)
        text = pathlib.Path(folder, "REPORT.html").read_text(encoding="utf-8")
        self.assertEqual(text.count("<svg"), 2)

    def test_a_network_without_coordinates_has_no_map_and_says_so(self):
        folder = self.folder("plain", network_fixture.small_network, coordinates=False)
        drawn = run(PLOT, folder)
        self.assertEqual(drawn.returncode, 1)
        self.assertEqual(drawn.stderr,
                         f"pipesurge-plot: {folder}/RUN.json: the network of net.inp has no "
                         "coordinates ([COORDINATES]): no map is drawn\n")
        self.assertTrue(os.path.exists(os.path.join(folder, "extremes.png")))
        self.assertFalse(os.path.exists(os.path.join(folder, "map.png")))
        written = run(REPORT, folder)
        self.assertEqual(written.returncode, 0, written.stderr)
        text = pathlib.Path(folder, "REPORT.html").read_text(encoding="utf-8")
        self.assertIn('<p id="no-map">', text)
        self.assertNotIn('<figure id="map.svg">', text)
        self.assertIn('<figure id="extremes.svg">', text)
        self.assertIn('href="WATCH.csv"', text)

    def test_files_of_two_runs_are_refused_and_nothing_is_drawn(self):
        def drop_row(folder, element):
            path = os.path.join(folder, "ENVELOPE.csv")
            lines = pathlib.Path(path).read_text().splitlines(keepends=True)
            pathlib.Path(path).write_text("".join(l for l in lines
                                                  if not l.startswith(element + ",")))

        def rename_row(folder, element):
            path = os.path.join(folder, "ENVELOPE.csv")
            text = pathlib.Path(path).read_text()
            pathlib.Path(path).write_text(text.replace(f"\n{element},", "\nX9,"))

        def unwatch(folder, element):
            path = os.path.join(folder, "RUN.json")
            text = pathlib.Path(path).read_text()
            pathlib.Path(path).write_text(text.replace(f'"{element}"\n', '"J1"\n'))

        cases = [(drop_row, "P3", "ENVELOPE.csv: no row for the pipe «P3» of RUN.json: files "
                                  "of different runs?"),
                 (unwatch, "P2", "WATCH.csv: line 1: column P2.flow_m3_s: «P2» is not watched "
                                 "in RUN.json: files of different runs?"),
                 (rename_row, "J2", "ENVELOPE.csv: line 3: junction «X9» is not one of the "
                                    "network in RUN.json: files of different runs?")]
        for change, element, message in cases:
            with self.subTest(change.__name__):
                folder = self.folder(change.__name__, network_fixture.small_network)
                change(folder, element)
                for program in (PLOT, REPORT):
                    result = run(program, folder)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(message, result.stderr)
                self.assertEqual(sorted(os.listdir(folder)),
                                 ["ENVELOPE.csv", "RUN.json", "WATCH.csv"])

    def test_a_sweep_of_network_runs_reports_as_a_sweep(self):
        folder = os.path.join(self.scratch, "sweep")
        swept = subprocess.run([BATCH, "--dir", EXAMPLE, "--answers",
                                os.path.join(EXAMPLE, "answers.txt"), "--out", folder,
                                "--sweep", "close=3,5"], capture_output=True, text=True,
                               timeout=TIMEOUT)
        self.assertEqual(swept.returncode, 0, swept.stderr)
        # Each scenario's folder holds a network run's files in place of the line's.
        for scenario in ("close=3", "close=5"):
            path = os.path.join(folder, scenario)
            shutil.rmtree(path)
            network_fixture.small_network(path)
        written = run(REPORT, folder)
        self.assertEqual(written.returncode, 0, written.stderr)
        sweep_page = pathlib.Path(folder, "REPORT.html").read_text(encoding="utf-8")
        self.assertIn('href="close%3D3/REPORT.html"', sweep_page)
        self.assertIn("net.inp: junctions 5", html.unescape(sweep_page))
        for scenario in ("close=3", "close=5"):
            page = pathlib.Path(folder, scenario, "REPORT.html").read_text(encoding="utf-8")
            self.assertIn('<figure id="map.svg">', page)


if __name__ == "__main__":
    PLOT, REPORT, BATCH, EXAMPLE = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
