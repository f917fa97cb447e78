#!/usr/bin/env python3
"""Runs the tools as an engineer does: pipesurge-segments on the example pipeline and on a
spoilt table, pipesurge-plot on a real run of the example, on a cut-off result file, without
gnuplot, and on a sweep table."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

PROGRAM = PLOT = SEGMENTS = EXAMPLE = None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG picture")
    return struct.unpack(">II", head[16:24])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, timeout=120, **kwargs)


class Scratch(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name

    def path(self, *names):
        return os.path.join(self.tmp, *names)

    def assertFailsWith(self, result, status, *parts):
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, status, stderr)
        self.assertEqual(stderr.count("\n"), 1, stderr)
        for part in parts:
            self.assertIn(part, stderr)


class SegmentsTest(Scratch):
    def test_the_example_goes_to_the_committed_table_and_back_to_the_same_files(self):
        table = self.path("pipeline.csv")
        result = run([SEGMENTS, "to-csv", EXAMPLE, table])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(read(table), read(os.path.join(EXAMPLE, "pipeline.csv")))
        result = run([SEGMENTS, "from-csv", table, self.path("back")])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.path("back"))),
                         sorted(f"trub{n}.bas" for n in range(1, 101)))
        for n in range(1, 101):
            name = f"trub{n}.bas"
            self.assertEqual(read(self.path("back", name)), read(os.path.join(EXAMPLE, name)), name)

    def test_a_bad_table_is_refused_by_what_is_wrong_and_no_file_is_replaced(self):
        folder = self.path("pipeline")
        os.mkdir(folder)
        for n in range(1, 101):
            shutil.copy(os.path.join(EXAMPLE, f"trub{n}.bas"), folder)
        before = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
        example = read(os.path.join(EXAMPLE, "pipeline.csv"))

        def cell(column, text):  # row 41 of the table: segment 40
            def spoil(table):
                lines = table.split(b"\n")
                cells = lines[40].split(b",")
                self.assertEqual(cells[0], b"40")
                cells[column] = text
                lines[40] = b",".join(cells)
                return b"\n".join(lines)
            return spoil

        cases = [
            ("zero diameter", cell(7, b"0"),
             "строка 41, столбец H (piece1_diameter_m): значение не может быть равно нулю, "
             "прочитано «0»"),
            ("negative length", cell(6, b"-20"),
             "строка 41, столбец G (piece1_length_m): значение не может быть отрицательным, "
             "прочитано «-20»"),
            ("control bytes and a NUL in a cell", cell(7, b"1\x1b[2J\x07\x00x"),
             "строка 41, столбец H (piece1_diameter_m): не число, прочитано «1←[2J• x»"),
            ("a title of two lines", cell(1, b'"two\nlines"'),
             "строка 41, столбец B (title): заголовок в несколько строк: в файле отрезка заголовок "
             "занимает одну строку, прочитано «two◙lines»"),
            ("CR-only line ends", lambda table: table.replace(b"\n", b"\r"),
             "строка 1: строки кончаются одним символом CR (возврат каретки) без LF: сохраните "
             "таблицу с концами строк LF или CR LF"),
        ]
        for what, spoil, message in cases:
            with self.subTest(what):
                table = self.path("spoilt.csv")
                with open(table, "wb") as f:
                    f.write(spoil(example))
                result = run([SEGMENTS, "from-csv", table, folder])
                self.assertFailsWith(result, 1, f"pipesurge-segments: {table}: {message}\n")
                self.assertNotRegex(result.stderr.decode()[:-1], "[\x00-\x1f\x7f]")
                self.assertEqual(
                    {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}, before)

    def test_from_csv_onto_a_regular_file_says_it_is_no_folder(self):
        target = self.path("line")
        with open(target, "wb") as f:
            f.write(b"not a folder")
        result = run([SEGMENTS, "from-csv", os.path.join(EXAMPLE, "pipeline.csv"), target])
        self.assertFailsWith(result, 1, f"pipesurge-segments: {target}: это не папка: файлы "
                             "trub1.bas … trub100.bas пишутся в папку\n")
        self.assertEqual(read(target), b"not a folder")

    def test_a_segment_file_the_loader_refuses_is_named_with_its_folder(self):
        folder = self.path("pipeline")
        shutil.copytree(EXAMPLE, folder)
        with open(os.path.join(folder, "trub9.bas"), "wb") as f:
            f.write(b"T,9\r\n6,1,1\r\n")
        result = run([SEGMENTS, "to-csv", folder, self.path("p.csv")])
        self.assertFailsWith(result, 1, f"{folder}/trub9.bas: поле 3 (число местных сопротивлений)")
        self.assertFalse(os.path.exists(self.path("p.csv")))

    def test_usage_errors_give_status_2_and_a_hint(self):
        for args in ([], ["to-csv"], ["to-csv", EXAMPLE], ["copy", "a", "b"],
                     ["from-csv", "a", "b", "c"]):
            with self.subTest(args=args):
                self.assertFailsWith(run([SEGMENTS] + args), 2, "pipesurge-segments --help")
        result = run([SEGMENTS, "--help"])
        self.assertEqual(result.returncode, 0)
        self.assertIn("from-csv", result.stdout.decode())

    def test_help_into_a_closed_output_fails(self):
        for program in (SEGMENTS, PLOT):
            with self.subTest(program):
                result = run(["sh", "-c", 'exec "$0" --help >&-', program])
                self.assertFailsWith(result, 1, "не удаётся вывести справку в стандартный вывод")


def gnuplot_missing():
    return shutil.which("gnuplot") is None


@unittest.skipIf(gnuplot_missing() and not os.environ.get("CI"),
                 "gnuplot is not installed (Debian: gnuplot-nox); CI installs it")
class PlotTest(Scratch):
    @classmethod
    def setUpClass(cls):
        # One real run of the example, shared by the tests: its result files and answers.
        cls.run_tmp = tempfile.TemporaryDirectory()
        cls.run_folder = cls.run_tmp.name
        for n in range(1, 101):
            shutil.copy(os.path.join(EXAMPLE, f"trub{n}.bas"), cls.run_folder)
        shutil.copy(os.path.join(EXAMPLE, "answers.txt"), cls.run_folder)
        with open(os.path.join(EXAMPLE, "answers.txt"), "rb") as answers:
            subprocess.run([PROGRAM], cwd=cls.run_folder, stdin=answers,
                           stdout=subprocess.DEVNULL, check=True, timeout=600)

    @classmethod
    def tearDownClass(cls):
        cls.run_tmp.cleanup()

    def results(self, name="run"):
        folder = self.path(name)
        os.mkdir(folder)
        for result in ("REZULT.BAS", "AUDAR.BAS", "answers.txt"):
            shutil.copy(os.path.join(self.run_folder, result), folder)
        return folder

    def test_the_example_run_gives_three_pictures_of_the_expected_size(self):
        folder = self.results()
        result = run([PLOT, folder])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        for picture in ("flows.png", "pressures.png", "profile.png"):
            path = os.path.join(folder, picture)
            self.assertEqual(png_size(path), (1000, 600), picture)
            self.assertGreater(os.path.getsize(path), 10000, picture)
        script = read(os.path.join(folder, "plot.gp")).decode()
        self.assertIn("closing = 7.3\n", script)
        self.assertGreater(script.count("\n"), 1010)  # the data are in the script
        self.assertFalse([n for n in os.listdir(folder) if n.endswith(".part")])

    def test_svg_and_pdf_go_to_another_folder_and_the_closing_time_from_the_option(self):
        folder = self.results()
        os.remove(os.path.join(folder, "answers.txt"))
        for form, start in (("svg", b"<?xml"), ("pdf", b"%PDF")):
            with self.subTest(form):
                out = self.path("pictures-" + form)
                result = run([PLOT, "--format", form, "--close", "5.5", "--out", out, folder])
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                for picture in ("flows", "pressures", "profile"):
                    self.assertTrue(read(os.path.join(out, f"{picture}.{form}")).startswith(start))
                self.assertIn("closing = 5.5\n", read(os.path.join(out, "plot.gp")).decode())

    def test_a_folder_name_cannot_change_the_command(self):
        folder = self.results("it's; touch pwned $(touch pwned2) `touch pwned3`")
        result = run([PLOT, folder], cwd=self.tmp)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(png_size(os.path.join(folder, "flows.png")), (1000, 600))
        self.assertFalse([n for n in os.listdir(self.tmp) if n.startswith("pwned")])

    def test_a_cut_off_audar_is_refused_naming_the_file_and_line(self):
        folder = self.results()
        audar = os.path.join(folder, "AUDAR.BAS")
        data = read(audar)
        cut = data.index(b"\n", len(data) // 2) + 41  # in the middle of a line
        with open(audar, "wb") as f:
            f.write(data[:cut])
        lines = data[:cut].count(b"\n") + 1
        result = run([PLOT, folder])
        self.assertFailsWith(result, 1, f"pipesurge-plot: {audar}: строка {lines}: строка оборвана")
        self.assertEqual(sorted(os.listdir(folder)), ["AUDAR.BAS", "REZULT.BAS", "answers.txt"])

    def test_result_files_that_are_no_regular_files_are_refused_at_once(self):
        folder = self.results()
        for name, make in (("AUDAR.BAS", os.mkfifo), ("answers.txt", os.mkfifo),
                           ("ENVELOPE.csv", lambda path: os.symlink("/dev/zero", path))):
            with self.subTest(name):
                path = os.path.join(folder, name)
                kept = path + ".kept"
                if os.path.exists(path):
                    os.rename(path, kept)
                make(path)
                result = run([PLOT, folder])
                self.assertFailsWith(result, 1, f"pipesurge-plot: {path}: не обычный файл (")
                os.remove(path)
                if os.path.exists(kept):
                    os.rename(kept, path)

    def test_control_bytes_of_a_result_line_reach_the_message_as_glyphs(self):
        folder = self.results()
        audar = os.path.join(folder, "AUDAR.BAS")
        lines = read(audar).split(b"\n")
        lines[3] = b"\x1b]0;title\x07\x1b[2J"
        with open(audar, "wb") as f:
            f.write(b"\n".join(lines))
        result = run([PLOT, folder])
        self.assertFailsWith(result, 1,
                             f"pipesurge-plot: {audar}: строка 4: поле 1: не число «←]0;title•»")
        self.assertNotRegex(result.stderr.decode()[:-1], "[\x00-\x1f\x7f]")

    def test_without_gnuplot_the_message_names_the_package(self):
        folder = self.results()
        empty = self.path("empty-path")
        os.mkdir(empty)
        result = run([PLOT, folder], env={**os.environ, "PATH": empty})
        self.assertFailsWith(result, 1, "gnuplot не найден", "apt-get install gnuplot-nox")
        self.assertFalse([n for n in os.listdir(folder) if n.endswith((".png", ".part"))])

    def test_a_sweep_draws_the_highest_valve_pressure_against_the_parameter(self):
        folder = self.path("sweep")
        os.mkdir(folder)
        header = ("folder,status,p100_kPa,rise_s,p200_kPa,close_s,density_kg_m3,viscosity_St,"
                  "modulus_MPa,p1_max_kPa,p1_min_kPa,p2_max_kPa,p2_min_kPa,p3_max_kPa,"
                  "p3_min_kPa,node_max_kPa,node_min_kPa,q1_final_l_s\n")
        rows = ["close=5_p100=500,ok,500,6,0,5,1000,0.01,2030,1,1,1,1,2500,1,1,1,1",
                "close=7_p100=500,ok,500,6,0,7,1000,0.01,2030,1,1,1,1,2300,1,1,1,1",
                "close=5_p100=800,ok,800,6,0,5,1000,0.01,2030,1,1,1,1,3500,1,1,1,1",
                'close=7_p100=800,"переполнение, t = 7.2 с",800,6,0,7,1000,0.01,2030,,,,,,,,,']
        with open(os.path.join(folder, "SWEEP.csv"), "w", encoding="utf-8") as f:
            f.write(header + "\n".join(rows) + "\n")
        result = run([PLOT, "--sweep", folder])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertIn("close=7_p100=800", result.stderr.decode())
        self.assertEqual(png_size(os.path.join(folder, "sweep.png")), (1000, 600))
        # The grid's outer axis (p100, whose value changes least often from row to row) runs
        # along the picture's, a curve per closing time.
        script = read(os.path.join(folder, "sweep.gp")).decode()
        self.assertIn("$curve1_1 << EOD\n500 2500\n800 3500\nEOD", script)
        self.assertIn("$curve1_2 << EOD\n500 2300\nEOD", script)

    def test_usage_errors_give_status_2_and_a_hint(self):
        for args in ([], ["--format", "bmp", "x"], ["--close", "soon", "x"], ["--frobnicate", "x"],
                     ["a", "b"], ["--sweep", "--close", "5", "x"]):
            with self.subTest(args=args):
                self.assertFailsWith(run([PLOT] + args), 2, "pipesurge-plot --help")


if __name__ == "__main__":
    PROGRAM, PLOT, SEGMENTS, EXAMPLE = (os.path.abspath(a) for a in sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main()
