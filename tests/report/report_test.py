#!/usr/bin/env python3
"""REPORT.html as an engineer opens it: pipesurge-batch --report on the example with a fast
closure and a rating, the page opened in headless Chromium (its screenshot is not blank, its DOM
holds the highest pressure of ENVELOPE.csv and every warning the run printed, a folder name full
of markup reads as text; its title block names the pipeline, the case, the date, the program and
the engine; no number of its tables has more digits than its unit is read to; its curves are
named); a sweep's report with its scenarios' reports, a sweep of two settings drawn with a curve
per value of the second and one of three as a panel per value of the third; a valve table's
closing marked where the table closes; and pipesurge-report on folders whose files are missing,
cut off or altered: status 1, the file named, nothing written; the same reports in English and
in Russian (Russian is what the messages compared here are in).

Usage: report_test.py PIPESURGE_BATCH PIPESURGE_REPORT EXAMPLE_FOLDER"""

import csv
import html
import html.parser
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

BATCH = REPORT = EXAMPLE = None
TIMEOUT = 600  # the sanitizer build runs several times slower
WARNINGS = ("WARNING: ", "ВНИМАНИЕ: ")  # as the locale of the test chooses
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
ENGLISH = {"LANG": "C"}
RUSSIAN = {"LANGUAGE": "ru", "LC_ALL": "C.UTF-8"}
CYRILLIC = re.compile("[\u0400-\u04ff]")
# Two English words in a row: prose that no translation replaced (gnuplot's descriptions of its
# pictures are left out of the text compared).
ENGLISH_PROSE = re.compile(r"(?<![\w.-])[A-Za-z][a-z]+(?: [A-Za-z][a-z]+)+(?![\w-])")
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")
# What a result in each unit is read to, in decimals, in either language.
READING_DECIMALS = {"kPa": 1, "кПа": 1, "m": 1, "м": 1, "l/s": 1, "л/с": 1, "s": 3, "с": 3}
# Segment titles are the pipeline's own text, in the language its files are written in.
QUOTED = re.compile("«[^»]*»")


def run(*command, check=True, language=None):
    env = None
    if language is not None:
        env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
        env.update(language)
    result = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, env=env)
    if check and result.returncode != 0:
        raise AssertionError(f"{command}: status {result.returncode}\n{result.stderr}")
    return result


def batch(out, *options):
    return run(BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
               "--out", out, *options)


def png_colours(path, at_most=2):
    """The distinct pixels of an 8-bit RGB or RGBA PNG, up to `at_most`: its scanlines
    inflated and unfiltered."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour_type in (2, 6), (depth, colour_type)
            channels = 3 if colour_type == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 255
        for x in range(0, stride, channels * 7):  # every seventh pixel is enough
            colours.add(bytes(line[x:x + 3]))
        if len(colours) >= at_most:
            return colours
        previous = line
    return colours


def chromium(profile, *arguments):
    """Headless Chromium on a fresh profile, without the network's background services."""
    command = ["chromium", "--headless", "--disable-gpu", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run",
               f"--user-data-dir={profile}", *arguments]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


class PageText(html.parser.HTMLParser):
    """What a reader of the page sees: its text without the style and gnuplot's descriptions."""

    def __init__(self, page):
        super().__init__()
        self.lang, self.parts, self.hidden = None, [], 0
        self.feed(page)
        self.text = "\n".join(self.parts)

    def handle_starttag(self, tag, attributes):
        if tag == "html":
            self.lang = dict(attributes).get("lang")
        self.hidden += tag in ("style", "desc")

    def handle_endtag(self, tag):
        self.hidden -= tag in ("style", "desc")

    def handle_data(self, data):
        if not self.hidden and data.strip():
            self.parts.append(data.strip())


class Tables(html.parser.HTMLParser):
    """The tables of a page by their id: each a list of rows, a row a list of cells, a cell its
    text and, for a heading, its unit apart (a <span class="unit"> inside it)."""

    def __init__(self, page):
        super().__init__()
        self.tables, self.table, self.cell, self.in_unit = {}, None, None, False
        self.feed(page)

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "table":
            self.table = self.tables.setdefault(attributes.get("id"), [])
        elif tag == "tr" and self.table is not None:
            self.table.append([])
        elif tag in ("td", "th") and self.table is not None:
            self.cell = {"text": "", "unit": "", "heading": tag == "th"}
            self.table[-1].append(self.cell)
        elif tag == "span" and attributes.get("class") == "unit":
            self.in_unit = True

    def handle_endtag(self, tag):
        if tag == "table":
            self.table = None
        elif tag in ("td", "th"):
            self.cell = None
        elif tag == "span":
            self.in_unit = False

    def handle_data(self, data):
        if self.cell is not None:
            self.cell["unit" if self.in_unit else "text"] += data


def svg_of(dom, picture):
    """The <svg> of a figure of the dumped page."""
    start = dom.index(f'<figure id="{picture}">')
    return dom[start:dom.index("</figure>", start)]


def curve_titles(svg):
    """The hover titles of the curves' groups, in order, each once."""
    titles = re.findall(r'<g id="gnuplot_plot_\w+"\s*><title>([^<]*)</title>', svg)
    return list(dict.fromkeys(html.unescape(t) for t in titles))


def listing(folder):
    return sorted(str(p.relative_to(folder)) for p in pathlib.Path(folder).rglob("*"))


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="report_test.")
        # A folder name that would be markup if it were not escaped.
        cls.run_folder = os.path.join(cls.scratch, "run <i>&\"'x")
        cls.printed = batch(cls.run_folder, "--close", "5", "--rating", "2500", "--report").stdout
        cls.sweep_folder = os.path.join(cls.scratch, "sweep")
        batch(cls.sweep_folder, "--sweep", "close=3,5", "--report")
        cls.profile = tempfile.mkdtemp(dir=cls.scratch)

    def dom(self, page):
        """The page as headless Chromium makes it."""
        dom = chromium(self.profile, "--dump-dom", pathlib.Path(page).as_uri())
        self.assertEqual(dom.returncode, 0, dom.stderr)
        return dom.stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_the_run_report_in_a_browser(self):
        page = os.path.join(self.run_folder, "REPORT.html")
        self.assertIn(f"Отчёт: {page}\n", self.printed)
        text = pathlib.Path(page).read_text(encoding="utf-8")
        for external in ("<script", "<link", "src=", "@import", "url("):
            self.assertNotIn(external, text)
        self.assertIn("@media print", text)
        self.assertIn(html.escape(self.run_folder, quote=True).replace("&#x27;", "&#39;"), text)

        profile = tempfile.mkdtemp(dir=self.scratch)
        url = pathlib.Path(page).as_uri()
        dom = chromium(profile, "--dump-dom", url)
        self.assertEqual(dom.returncode, 0, dom.stderr)
        shot = os.path.join(self.scratch, "report.png")
        taken = chromium(profile, f"--screenshot={shot}", "--window-size=1000,1400", url)
        self.assertEqual(taken.returncode, 0, taken.stderr)
        self.assertGreater(len(png_colours(shot)), 1, "the screenshot is blank")

        with open(os.path.join(self.run_folder, "ENVELOPE.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        highest = max(rows, key=lambda row: float(row["p_max_kPa"]))["p_max_kPa"]
        highest = f"{float(highest):.1f}"
        self.assertIn(f">{highest}<", dom.stdout)
        warnings = [line for line in self.printed.splitlines() if line.startswith(WARNINGS)]
        self.assertEqual(len(warnings), 2, self.printed)  # the floor and the rating
        for warning in warnings:
            self.assertIn(html.escape(warning, quote=False), dom.stdout)
        self.assertLess(dom.stdout.index(warnings[-1]), dom.stdout.index(highest))
        # The folder's name as text of the page: no element was made of it.
        self.assertNotIn("<i>&amp;", dom.stdout)
        self.assertIn("run &lt;i&gt;&amp;", dom.stdout)
        self.assertEqual(dom.stdout.count("<svg"), 3)
        self.assertIn('href="ENVELOPE.csv"', dom.stdout)

    def test_the_sweep_report_links_its_scenarios(self):
        text = pathlib.Path(self.sweep_folder, "REPORT.html").read_text(encoding="utf-8")
        for scenario in ("close=3", "close=5"):
            self.assertTrue(os.path.exists(os.path.join(self.sweep_folder, scenario, "REPORT.html")))
            self.assertIn(f'href="{scenario.replace("=", "%3D")}/REPORT.html"', text)
        self.assertIn("<svg", text)
        # close=5 reaches the floor, close=3 does not: one warned row, the other clear.
        self.assertEqual(text.count('<tr class="warned">'), 1)
        self.assertIn('<p class="warning">Сценарий close=5: Давление упало до давления '
                      'парообразования в узлах: 94.<', text)

    def test_the_same_reports_in_english_and_in_russian(self):
        """The pages of a run, a sweep and its scenarios written again in English: the same
        numbers in the same places, and neither page with a text left in the other language."""
        pages = []
        for folder in (self.run_folder, self.sweep_folder):
            english = os.path.join(self.scratch, "english " + os.path.basename(folder))
            shutil.copytree(folder, english)
            result = run(REPORT, english, language=ENGLISH)
            self.assertIn(f"Report: {os.path.join(english, 'REPORT.html')}\n", result.stdout)
            pages.append((folder, english, "REPORT.html"))
        pages.append((self.sweep_folder, pages[1][1], os.path.join("close=5", "REPORT.html")))
        for russian, english, page in pages:
            with self.subTest(os.path.join(os.path.basename(russian), page)):
                ru = PageText(pathlib.Path(russian, page).read_text(encoding="utf-8"))
                en = PageText(pathlib.Path(english, page).read_text(encoding="utf-8"))
                self.assertEqual((en.lang, ru.lang), ("en", "ru"))
                # The folder's name is the only text of the page that is neither language's.
                en_text = QUOTED.sub("", en.text.replace(english, "FOLDER").replace(
                    os.path.basename(english), "CASE"))
                ru_text = QUOTED.sub("", ru.text.replace(russian, "FOLDER").replace(
                    os.path.basename(russian), "CASE"))
                self.assertEqual(NUMBER.findall(en_text), NUMBER.findall(ru_text))
                self.assertIsNone(CYRILLIC.search(en_text), en_text)
                self.assertIsNone(ENGLISH_PROSE.search(ru_text), ru_text)
        self.assertIn("WARNING: pressure above the rating of 2500.0 kPa", PageText(
            pathlib.Path(pages[0][1], "REPORT.html").read_text(encoding="utf-8")).text)

    def test_the_title_block_says_what_was_run_when_and_by_what(self):
        page = os.path.join(self.run_folder, "REPORT.html")
        block = Tables(self.dom(page)).tables["title-block"]
        fields = {row[0]["text"]: row[1]["text"] for row in block}
        record = json.loads(pathlib.Path(self.run_folder, "RUN.json").read_text(encoding="utf-8"))
        first = pathlib.Path(EXAMPLE, "trub1.bas").read_bytes().split(b",")[0].decode("cp866")
        last = pathlib.Path(EXAMPLE, "trub100.bas").read_bytes().split(b",")[0].decode("cp866")
        written = os.path.getmtime(os.path.join(self.run_folder, "RUN.json"))
        self.assertEqual(fields, {
            "Трубопровод": f"{EXAMPLE}: отрезков 100, 2000.0 м, от «{first}» до «{last}»",
            "Расчёт": os.path.basename(self.run_folder),
            "Дата расчёта": time.strftime("%Y-%m-%d %H:%M", time.localtime(written)),
            "Программа": f"pipesurge-batch {record['version']}",
            "Модель": "lumped",
        })
        sweep = Tables(self.dom(os.path.join(self.sweep_folder, "REPORT.html")))
        fields = {row[0]["text"]: row[1]["text"] for row in sweep.tables["title-block"]}
        self.assertEqual(fields["Расчёт"], "sweep")
        self.assertTrue(fields["Трубопровод"].startswith(f"{EXAMPLE}: отрезков 100"), fields)

    def test_no_number_of_the_tables_has_more_digits_than_its_unit_is_read_to(self):
        pages = [(os.path.join(self.run_folder, "REPORT.html"), "envelope"),
                 (os.path.join(self.sweep_folder, "REPORT.html"), "sweep")]
        for page, table_id in pages:
            with self.subTest(table_id):
                table = Tables(self.dom(page)).tables[table_id]
                units = [cell["unit"] for cell in table[0]]
                self.assertIn("кПа", units)
                self.assertIn("с", units)
                numbers = 0
                for row in table[1:]:
                    for unit, cell in zip(units, row):
                        text = cell["text"]
                        if unit not in READING_DECIMALS or not NUMBER.fullmatch(text):
                            continue
                        numbers += 1
                        decimals = len(text.partition(".")[2])
                        self.assertLessEqual(decimals, READING_DECIMALS[unit], (unit, text))
                        if text.startswith("-"):
                            self.assertNotEqual(text.lstrip("-0."), "", "a negative zero")
                self.assertGreater(numbers, 20)
                # No heading broken a letter a line: each is a name over its unit.
                for cell in table[0]:
                    self.assertGreater(len(cell["text"]), 3, cell)

    def test_the_curves_are_named_on_hovering(self):
        dom = self.dom(os.path.join(self.run_folder, "REPORT.html"))
        self.assertNotIn("<title>gnuplot_plot", dom)
        self.assertNotIn("<title>Gnuplot</title>", dom)
        self.assertEqual(curve_titles(svg_of(dom, "flows.svg")),
                         ["Q1: отрезок 1", "Q2: отрезок 50", "Q3: отрезок 100 (с задвижкой)",
                          "закрытие задвижки, 5 с"])

    def test_a_sweep_of_two_settings_draws_a_curve_per_value_of_the_second(self):
        folder = os.path.join(self.scratch, "strokes")
        batch(folder, "--sweep", "stroke=0,2,4", "--sweep", "closure-shape=1,3", "-j", "4",
              "--report")
        svg = svg_of(self.dom(os.path.join(folder, "REPORT.html")), "sweep.svg")
        self.assertEqual(curve_titles(svg), [
            "наибольшее давление P3; по оси: время хода задвижки "
            f"(показатель кривой закрытия m = {m})" for m in (1, 3)])
        self.assertIn("<text>время хода задвижки, с</text>", svg)
        for m in (1, 3):  # the legend, inside the picture
            self.assertIn(f"<text>показатель кривой закрытия m = {m}</text>", svg)
        # Each curve through its three strokes.
        paths = re.findall(r'<g id="gnuplot_plot_\d+"\s*><title>[^<]*</title>.*?d="([^"]*)"',
                           svg, flags=re.S)
        self.assertEqual([len(re.findall(r"[ML]", d)) for d in paths[:2]], [3, 3])

    def test_a_sweep_of_three_columns_draws_a_panel_per_value_of_the_third(self):
        folder = os.path.join(self.scratch, "panels")
        batch(folder, "--sweep", "stroke=0,2", "--sweep", "closure-shape=1,3", "--sweep",
              "end=5,6", "-j", "4", "--report")
        svg = svg_of(self.dom(os.path.join(folder, "REPORT.html")), "sweep.svg")
        for end in (5, 6):
            self.assertIn(f"<text>время окончания расчёта = {end} с</text>", svg)
        self.assertEqual(sorted(set(re.findall(r'<g id="gnuplot_plot_(\d[ab])"', svg))),
                         ["1a", "1b", "2a", "2b"])
        # The axes alike in both panels: two x labels, the same tics.
        self.assertEqual(svg.count("<text>время хода задвижки, с</text>"), 2)

    def test_a_valve_table_is_marked_where_it_closes_and_its_surge_measured(self):
        table = os.path.join(self.scratch, "valve.txt")
        pathlib.Path(table).write_text("0 1\n3 1\n4 0\n", encoding="utf-8")
        folder = os.path.join(self.scratch, "valve table")
        printed = batch(folder, "--close", "50", "--valve-table", table, "--report").stdout
        self.assertNotIn("задвижка не закрыта", printed)
        surge = re.search(r"по Жуковскому ρ·a·Δv = (\d+\.\d) кПа", printed)
        self.assertIsNotNone(surge, printed)
        self.assertGreater(float(surge.group(1)), 100)
        dom = self.dom(os.path.join(folder, "REPORT.html"))
        for picture in ("flows.svg", "pressures.svg"):
            self.assertIn("<text>закрытие задвижки с 3 по 4 с</text>", svg_of(dom, picture))
        self.assertNotIn("50 с</text>", dom)

    def test_a_runs_devices_are_listed_marked_on_the_profile_and_drawn(self):
        devices = os.path.join(self.scratch, "devices.csv")
        pathlib.Path(devices).write_text(
            "name,kind,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,highest_level_m,"
            "diameter_m,open_loss\n"
            "vessel1,air_vessel,1180,1.5,1,0.8,0.1,1.6,,\n"
            "cv1,check_valve,300,,,,,,0.207,0.5\n", encoding="utf-8")
        folder = os.path.join(self.scratch, "devices")
        printed = batch(folder, "--engine", "moc", "--end", "0.5", "--devices", devices,
                        "--report").stdout
        dom = self.dom(os.path.join(folder, "REPORT.html"))
        # The summary's line of each device among the figures, as the run printed it.
        for line in printed.splitlines():
            if line.startswith(("воздушный колпак", "обратный клапан")):
                self.assertIn(f"<li>{html.escape(line, quote=False)}</li>", dom)
        rows = Tables(dom).tables["devices"]
        self.assertEqual([[cell["text"] for cell in row[:4]] for row in rows[1:]],
                         [["vessel1", "воздушный колпак", "1180.0", "72"],
                          ["cv1", "обратный клапан", "300.0", "18"]])
        self.assertIn("gas_volume_m3 = 1.5", rows[1][4]["text"])
        self.assertIn("объём газа: 1.5 (0.000 с)", rows[1][5]["text"])
        self.assertIn("устройства", curve_titles(svg_of(dom, "profile.svg")))
        profile = svg_of(dom, "profile.svg")
        for name in ("vessel1", "cv1"):
            self.assertIn(f">{name}</text>", profile)
        self.assertEqual(curve_titles(svg_of(dom, "device-vessel1.svg")),
                         ["объём газа, м³", "давление газа, кПа", "уровень, м", "расход, л/с"])
        self.assertEqual(curve_titles(svg_of(dom, "device-cv1.svg")), ["открытие", "расход, л/с"])

    def test_a_folder_that_is_not_a_whole_run_writes_nothing(self):
        source = os.path.join(self.scratch, "sweep", "close=5")
        other = os.path.join(self.scratch, "sweep", "close=3")

        def cut(name, keep):
            def change(folder):
                path = os.path.join(folder, name)
                data = pathlib.Path(path).read_bytes()
                pathlib.Path(path).write_bytes(data[:int(len(data) * keep)])
            return change

        def replace(name, old, new):
            def change(folder):
                path = pathlib.Path(folder, name)
                text = path.read_text(encoding="utf-8")
                self.assertIn(old, text)
                path.write_text(text.replace(old, new, 1), encoding="utf-8")
            return change

        def remove(name):
            return lambda folder: os.remove(os.path.join(folder, name))

        def from_other_run(name):
            return lambda folder: shutil.copy(os.path.join(other, name), folder)

        record = json.loads(pathlib.Path(source, "RUN.json").read_text(encoding="utf-8"))
        highest = json.dumps(record["figures"]["highest"]["pressure_Pa"])
        cases = [
            # name, change to a copy of a whole run folder, what the message says
            ("no run files", lambda folder: [os.remove(os.path.join(folder, n))
                                             for n in os.listdir(folder)],
             ": нет файлов расчёта"),
            ("no AUDAR.BAS", remove("AUDAR.BAS"), "AUDAR.BAS: файл не найден"),
            ("no RUN.json", remove("RUN.json"), "RUN.json: файл не найден"),
            ("RUN.json cut off", cut("RUN.json", 0.6), "RUN.json: строка"),
            ("ENVELOPE.csv cut off", cut("ENVELOPE.csv", 0.5), "ENVELOPE.csv: строка"),
            ("REZULT.BAS cut off", cut("REZULT.BAS", 0.5), "REZULT.BAS: строка"),
            ("RUN.json not JSON", replace("RUN.json", "{", "<"), "RUN.json: строка 1"),
            ("a figure of the wrong kind", replace("RUN.json", '"wave_speed_m_s": ',
                                                   '"wave_speed_m_s": "fast", "x": '),
             "RUN.json: поле figures.wave_speed_m_s: ожидалось число"),
            ("a warning count altered", replace("RUN.json", '"count": 1', '"count": 2'),
             "RUN.json: поле warnings.count"),
            ("the highest pressure altered", replace("RUN.json", f'"pressure_Pa": {highest}',
                                                     '"pressure_Pa": 1000'),
             "RUN.json: наибольшее давление"),
            ("an envelope of another run", from_other_run("ENVELOPE.csv"),
             "RUN.json: наибольшее давление"),
            ("a node missing from ENVELOPE.csv",
             replace("ENVELOPE.csv", "\n50,", "\n500,"), "ENVELOPE.csv: строка 51"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.scratch)
                for entry in os.listdir(source):
                    if entry != "REPORT.html":
                        shutil.copy(os.path.join(source, entry), folder)
                change(folder)
                before = listing(folder)
                result = run(REPORT, folder, check=False)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertTrue(result.stderr.startswith(f"pipesurge-report: {folder}"),
                                result.stderr)
                self.assertEqual(listing(folder), before)

        # A sweep whose second scenario is cut off: neither the first scenario's report nor the
        # sweep's is written.
        sweep = os.path.join(self.scratch, "broken sweep")
        shutil.copytree(self.sweep_folder, sweep)
        for report in pathlib.Path(sweep).rglob("REPORT.html"):
            report.unlink()
        cut("RUN.json", 0.5)(os.path.join(sweep, "close=5"))
        before = listing(sweep)
        result = run(REPORT, sweep, check=False)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(os.path.join(sweep, "close=5", "RUN.json") + ": строка", result.stderr)
        self.assertEqual(listing(sweep), before)


if __name__ == "__main__":
    BATCH, REPORT, EXAMPLE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
