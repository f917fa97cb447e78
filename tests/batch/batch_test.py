#!/usr/bin/env python3
"""Runs pipesurge-batch as a study does and holds its result files against those of the console
program for the same inputs, byte for byte, on the example pipeline and on a second, different
one; checks the envelope and the CSV tables against them, a sweep, a failing scenario, the usage
errors, the values out of range and the runs beyond the limits, the messages of a failed run and
the progress off a terminal.

Usage: batch_test.py PIPESURGE_BATCH PIPESURGE EXAMPLE_FOLDER"""

import csv
import io
import json
import os
import pty
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

BATCH = CONSOLE = EXAMPLE = None
EXAMPLE_ANSWERS = ["800", "6", "0", "7.3", "1000", "0.01", "2030"]
OPTION_NAMES = ["p100", "rise", "p200", "close", "density", "viscosity", "modulus"]
TIMEOUT = 600  # a run under the sanitizers takes several times as long


# What a run or a sweep writes on standard error off a terminal every few seconds (in Russian, as
# the tests run).
PROGRESS_LINE = re.compile(r"pipesurge-batch: (рассчитано \d+\.\d с из [0-9.e+]+ с|"
                           r"выполнено сценариев: \d+ из \d+) \(\d+ %\)")


def without_progress(stderr):
    """Standard error without the progress lines, which a run slower than a few seconds (under
    the sanitizers) writes off a terminal."""
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not PROGRESS_LINE.fullmatch(line.decode().rstrip("\n")))


def single(value):
    """The float the program stores for a decimal text."""
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def as_options(answers):
    return [a for name, value in zip(OPTION_NAMES, answers) for a in (f"--{name}", value)]


def second_pipeline(folder):
    """A 3 km DN 150 oil line falling 60 m to the terminal, in 30 m segments: segments of five
    pieces and of five fittings, a narrow meter run, every initial pressure that of oil at rest
    up to 200 m."""
    density, gravity, level = 860.0, 9.81, 200.0

    def elevation(n):
        return round(180.0 - 0.6 * n, 2)

    for n in range(1, 101):
        if n % 10 == 3:
            pieces = [(6, 0.1505, 0.0002), (0.3, 0.13, 0.0002), (1.4, 0.1125, 0.0002),
                      (0.3, 0.13, 0.0002), (22, 0.1505, 0.0002)]
            reference = 5
        else:
            pieces, reference = [(30, 0.1505, 0.00015)], 1
        fittings = [(0.3, 0.1505)] * (5 if n % 7 == 0 else n % 3)
        if n == 100:
            fittings = fittings[:4] + [(0.15, 0.1505)]  # the gate valve, open
        z_in, z_out = elevation(n - 1), elevation(n)
        p_in = round(density * gravity * (level - z_in), 1)
        p_out = round(density * gravity * (level - z_out), 1)
        lines = [f'"Нефтепровод, участок {n}", {n}', f"{len(fittings)}, {len(pieces)}, {reference}"]
        lines += [", ".join(str(v) for v in piece) for piece in pieces]
        lines += [", ".join(str(v) for v in fitting) for fitting in fittings]
        lines.append(f"{z_in}, {z_out}, {p_in}, {p_out}")
        with open(os.path.join(folder, f"trub{n}.bas"), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("cp866"))


# Immediate rise to 1500 kPa against 300 kPa at the outlet, the valve shut at 4 s.
SECOND_ANSWERS = ["1500", "0", "300", "4", "860", "0.2", "1400"]


class Scratch:
    def __init__(self, segments=None):
        self.tmp = tempfile.TemporaryDirectory()
        self.path = self.tmp.name
        if segments is not None:
            os.mkdir(self.sub("line"))
            segments(self.sub("line"))

    def sub(self, *names):
        return os.path.join(self.path, *names)

    def listing(self, *names):
        return sorted(os.listdir(self.sub(*names)))

    def read(self, *names):
        with open(self.sub(*names), "rb") as f:
            return f.read()

    def table(self, *names):
        with open(self.sub(*names), newline="", encoding="utf-8") as f:
            return list(csv.reader(f))


def copy_example(folder):
    for name in os.listdir(EXAMPLE):
        if name.startswith("trub"):
            shutil.copy(os.path.join(EXAMPLE, name), folder)


def run_console(folder, answers):
    """The console program in the folder, its answers piped in, its screen a transcript."""
    return subprocess.run([CONSOLE], cwd=folder, input="\n".join(answers).encode() + b"\n",
                          capture_output=True, timeout=TIMEOUT)


def run_batch(*arguments, cwd=None):
    return subprocess.run([BATCH, *arguments], cwd=cwd, capture_output=True, timeout=TIMEOUT)


_console_results = {}


def console_results(name, segments, answers):
    """REZULT.BAS and AUDAR.BAS of the console program, run once per pipeline."""
    if name not in _console_results:
        scratch = Scratch(segments)
        result = run_console(scratch.sub("line"), answers)
        assert result.returncode == 0, result.stderr.decode()
        _console_results[name] = (scratch.read("line", "REZULT.BAS"),
                                  scratch.read("line", "AUDAR.BAS"))
        scratch.tmp.cleanup()
    return _console_results[name]


def run_with_stderr_on_terminal(arguments):
    """The program with its standard error on a pseudo-terminal; returns the status and what the
    terminal was sent."""
    master, slave = pty.openpty()
    sent = bytearray()

    def read_all():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return
            if not chunk:
                return
            sent.extend(chunk)

    reader = threading.Thread(target=read_all)
    reader.start()
    process = subprocess.run([BATCH, *arguments], stdout=subprocess.PIPE, stderr=slave,
                             timeout=TIMEOUT)
    os.close(slave)
    reader.join(timeout=10)
    os.close(master)
    return process, bytes(sent)


class SingleRunTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.tmp.cleanup)

    def test_example_from_options_is_the_console_programs_and_its_tables_agree(self):
        rezult, audar = console_results("example", copy_example, EXAMPLE_ANSWERS)
        result = run_batch("--dir", EXAMPLE, *as_options(EXAMPLE_ANSWERS), "--csv",
                           "--rating", "2500", "--out", self.scratch.sub("out"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(without_progress(result.stderr), b"")
        self.assertEqual(self.scratch.listing("out"), ["AUDAR.BAS", "AUDAR.csv", "ENVELOPE.csv",
                                                       "REZULT.BAS", "REZULT.csv", "RUN.json"])
        self.assertEqual(self.scratch.read("out", "REZULT.BAS"), rezult)
        self.assertEqual(self.scratch.read("out", "AUDAR.BAS"), audar)

        # The CSV tables are the fixed-width ones at full precision: each value differs from the
        # picture's by its rounding to four decimals and the float's to 24 bits at most.
        final = self.scratch.table("out", "REZULT.csv")
        self.assertEqual(final[0], ["segment", "Q_l_s", "P_in_kPa", "P_out_kPa"])
        fixed = [line.split() for line in rezult.decode().split("\r\n")[1:-1]]
        self.assertEqual(len(final) - 1, len(fixed))
        for row, line in zip(final[1:], fixed):
            for value, text in zip(row[1:], line[1:]):
                self.assertAlmostEqual(float(value), float(text),
                                       delta=0.00005 + abs(float(text)) * 2**-24 * 1.01)
        samples = self.scratch.table("out", "AUDAR.csv")
        self.assertEqual(samples[0], ["sample", "t_s", "Q1_l_s", "Q2_l_s", "Q3_l_s", "P1_kPa",
                                      "P2_kPa", "P3_kPa"])
        self.assertEqual(len(samples), audar.count(b"\r\n"))

        # The envelope holds the final state, and the surge at the valve's inlet after the
        # closure at 7.3 s rises above the 800 kPa supply.
        envelope = self.scratch.table("out", "ENVELOPE.csv")
        self.assertEqual(envelope[0], ["node", "p_max_kPa", "t_p_max_s", "p_min_kPa",
                                       "t_p_min_s", "q_max_l_s", "q_min_l_s", "chainage_m",
                                       "elevation_m", "head_max_m", "head_min_m"])
        self.assertEqual([row[0] for row in envelope[1:]], [str(i) for i in range(1, 101)])
        for node, state in zip(envelope[1:], final[1:]):
            p_max, t_max, p_min, t_min, q_max, q_min = map(float, node[1:7])
            self.assertLessEqual(p_min, float(state[3]), node)
            self.assertLessEqual(float(state[3]), p_max, node)
            self.assertLessEqual(q_min, float(state[1]), node)
            self.assertLessEqual(float(state[1]), q_max, node)
            self.assertTrue(0 < t_max <= 10.1 and 0 < t_min <= 10.1, node)
        valve_inlet = [float(v) for v in envelope[99][1:]]
        self.assertGreater(valve_inlet[0], 800)
        self.assertGreater(valve_inlet[1], 7.3)
        # Where each node lies: the example's segments are 20 m of one piece each; its heads.
        for i, node in enumerate(envelope[1:], 1):
            chainage, z, head_max, head_min = map(float, node[7:])
            self.assertEqual(chainage, 20 * i)
            self.assertAlmostEqual(head_max, z + float(node[1]) / 9.81, delta=1e-3)
            self.assertAlmostEqual(head_min, z + float(node[3]) / 9.81, delta=1e-3)

        # The record of the run: its inputs read back, its figures those of the envelope.
        with open(self.scratch.sub("out", "RUN.json"), encoding="utf-8") as f:
            record = json.load(f)
        self.assertEqual(record["program"], "pipesurge-batch")
        self.assertEqual(record["segment_folder"], EXAMPLE)
        self.assertEqual(list(record["parameters"]), OPTION_NAMES)
        si_factors = [1000, 1, 1000, 1, 1, 1e-4, 1e6]
        for name, answer, factor in zip(OPTION_NAMES, EXAMPLE_ANSWERS, si_factors):
            parameter = record["parameters"][name]
            # The shortest text of the stored float: read as a float, the same float.
            self.assertEqual(single(parameter["value"]), single(answer), name)
            self.assertAlmostEqual(parameter["si"], float(answer) * factor,
                                   delta=abs(float(answer) * factor) * 1e-7, msg=name)
        self.assertEqual({k: single(v) if isinstance(v, (int, float)) else v
                          for k, v in record["settings"].items()},
                         {"start_time_s": 0, "stroke_s": 0, "final_opening": 0,
                          "closure_shape": 1, "end_s": single("10.1"),
                          "step_s": single("0.0001"), "valve_table": None,
                          "supply_table": None, "start": "rest", "engine": "lumped",
                          "reaches": 1, "wave_speed_tolerance_pct": 1,
                          "friction": "quasi-steady", "cavitation": "floor",
                          "pipeline": None, "dx_m": None, "devices": None,
                          "control_valve_stroke_s": 0})
        # The three sampled places are nodes of ENVELOPE.csv; the lumped engine has no grid.
        self.assertEqual({k: v["node"] for k, v in record["sampled_at"].items()},
                         {"p1": 1, "p2": 50, "p3": 99})
        self.assertIsNone(record["grid"])
        self.assertIsNone(record["cavities"])
        self.assertIsNone(record["devices"])
        figures = record["figures"]
        p_max = [float(node[1]) for node in envelope[1:]]
        highest = max(range(100), key=lambda i: p_max[i])
        self.assertEqual(figures["highest"]["node"], highest + 1)
        self.assertAlmostEqual(figures["highest"]["pressure_Pa"] / 1000, p_max[highest], places=3)
        self.assertEqual(figures["length_m"], 2000)
        self.assertAlmostEqual(figures["wave_speed_m_s"], (0.975 * 2030e6 / 1000) ** 0.5,
                               delta=1e-3)
        self.assertEqual(single(figures["closing"]["time_s"]), single("7.3"))
        # The rating: every node whose highest pressure is above 2500 kPa, and the margin.
        above = [i + 1 for i in range(100) if p_max[i] > 2500]
        warnings = record["warnings"]
        self.assertEqual(warnings["rating"]["nodes_above"], above)
        self.assertAlmostEqual(warnings["rating"]["margin_Pa"] / 1000, 2500 - p_max[highest],
                               places=2)
        self.assertEqual((warnings["count"], warnings["floor"], warnings["node1_below_floor"],
                          warnings["valve_open_at_end"]), (1, None, None, None))
        # The summary says the warning first, then where and when the highest pressure was.
        shown = result.stdout.decode().splitlines()
        self.assertTrue(shown[0].startswith(
            f"ВНИМАНИЕ: давление выше номинального 2500.0 кПа в {len(above)} узл.: "), shown)
        self.assertEqual(shown[1], f"наибольшее давление {p_max[highest]:.1f} кПа: узел "
                         f"{highest + 1}, {20.0 * (highest + 1):.1f} м от входа, "
                         f"{float(envelope[highest + 1][2]):.4f} с")

    def test_second_pipeline_from_a_file_with_an_override_and_progress_on_a_terminal(self):
        rezult, audar = console_results("second", second_pipeline, SECOND_ANSWERS)
        scratch = Scratch(second_pipeline)
        self.addCleanup(scratch.tmp.cleanup)
        # CR LF lines, and a closing time that the option replaces.
        answers = list(SECOND_ANSWERS)
        answers[3] = "9"
        with open(scratch.sub("answers.txt"), "wb") as f:
            f.write("\r\n".join(answers).encode() + b"\r\n")
        process, terminal = run_with_stderr_on_terminal(
            ["--dir", scratch.sub("line"), "--answers", scratch.sub("answers.txt"),
             "--close", SECOND_ANSWERS[3], "--quiet"])
        self.assertEqual(process.returncode, 0, terminal.decode(errors="replace"))
        self.assertEqual(process.stdout, b"")
        self.assertEqual(scratch.read("line", "REZULT.BAS"), rezult)
        self.assertEqual(scratch.read("line", "AUDAR.BAS"), audar)
        shown = terminal.decode()
        self.assertIn("время модели", shown)
        self.assertIn("осталось", shown)
        # The line is redrawn in place and blanked at the end.
        self.assertNotIn("\n", shown)
        self.assertTrue(shown.endswith("\r" + " " * 78 + "\r"), shown[-100:])

    def test_a_long_run_off_a_terminal_says_how_far_it_is_every_few_seconds(self):
        """Standard error a pipe: plain lines, the first only after some seconds; with --quiet
        none. Both runs are ended as soon as the first line has come."""
        def start(name, *extra):
            return subprocess.Popen(
                [BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                 "--end", "1000", "--out", self.scratch.sub(name), *extra],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        quiet = start("quiet", "--quiet")
        told = start("told")
        first = told.stderr.readline()
        for process in (told, quiet):
            process.send_signal(signal.SIGTERM)
        _, rest = told.communicate(timeout=TIMEOUT)
        _, quiet_said = quiet.communicate(timeout=TIMEOUT)
        self.assertEqual((told.returncode, quiet.returncode), (143, 143))
        self.assertRegex(first.decode(),
                         r"^pipesurge-batch: рассчитано \d+\.\d с из 1000 с \(\d+ %\)\n$")
        self.assertNotRegex((first + rest).decode(), "[\r\x1b]")
        self.assertEqual(quiet_said, b"")
        self.assertEqual(self.scratch.listing(), [])

    def test_a_failed_run_says_what_the_console_program_says(self):
        def without_57(folder):
            copy_example(folder)
            os.remove(os.path.join(folder, "trub57.bas"))

        def negative_roughness(folder):
            copy_example(folder)
            with open(os.path.join(folder, "trub12.bas"), "wb") as f:
                f.write(b"T,12\r\n0,1,1\r\n30,0.2,-0.0001\r\n0,0,1E5,1E5\r\n")

        cases = [
            ("missing segment file", without_57, EXAMPLE_ANSWERS, "trub57.bas: файл не найден"),
            ("negative roughness", negative_roughness, EXAMPLE_ANSWERS,
             "trub12.bas: поле 8 (шероховатость участка 1): значение не может быть отрицательным, "
             "прочитано «-0.0001»"),
        ]
        for what, segments, answers, part in cases:
            with self.subTest(what):
                scratch = Scratch(segments)
                console = run_console(scratch.sub("line"), answers)
                batch = run_batch("--dir", scratch.sub("line"), *as_options(answers))
                here = run_batch(*as_options(answers), cwd=scratch.sub("line"))
                self.assertEqual((console.returncode, batch.returncode, here.returncode),
                                 (1, 1, 1))
                message = console.stderr.decode()
                self.assertIn(part, message)
                self.assertTrue(message.startswith("pipesurge: "), message)
                # In the current folder the batch program says what the console program says;
                # elsewhere it names the folder it looked in.
                said = "pipesurge-batch: " + message[len("pipesurge: "):]
                self.assertEqual(here.stderr.decode(), said)
                self.assertEqual(batch.stderr.decode(),
                                 said.replace("из текущей папки", "из папки " + scratch.sub("line")))
                self.assertEqual([n for n in scratch.listing("line") if not n.startswith("trub")],
                                 [])
                scratch.tmp.cleanup()

    def test_meaningless_values_are_refused_by_name_before_anything_is_computed(self):
        """Each value through the console program and the batch program, from an answers file
        (the run's error) and as an option or a swept value (the command line's)."""
        scratch = Scratch(copy_example)
        self.addCleanup(scratch.tmp.cleanup)
        line = scratch.sub("line")
        cases = [  # parameter, answer, message
            (6, "0", "модуль упругости равен нулю: расчёт невозможен (ответ в МПа)"),
            (6, "", "модуль упругости равен нулю: расчёт невозможен (ответ в МПа)"),
            (6, "-2030", "модуль упругости отрицателен: расчёт невозможен (ответ в МПа)"),
            (4, "0", "плотность жидкости равна нулю: расчёт невозможен (ответ в кг/м³)"),
            (4, "-1000", "плотность жидкости отрицательна: расчёт невозможен (ответ в кг/м³)"),
            (5, "-0.01", "кинематическая вязкость жидкости отрицательна: расчёт невозможен "
                         "(ответ в Ст)"),
        ]
        for k, answer, message in cases:
            with self.subTest(OPTION_NAMES[k], answer=answer):
                answers = list(EXAMPLE_ANSWERS)
                answers[k] = answer
                console = run_console(line, answers)
                self.assertEqual((console.returncode, console.stderr.decode()),
                                 (1, "pipesurge: " + message + "\n"))
                self.assertIn("модуль упpугости", console.stdout.decode())  # after the dialog
                self.assertNotIn("mu=", console.stdout.decode())
                with open(scratch.sub("answers.txt"), "w") as f:
                    f.write("\n".join(answers) + "\n")
                from_file = run_batch("--dir", line, "--answers", scratch.sub("answers.txt"))
                self.assertEqual((from_file.returncode, from_file.stderr.decode()),
                                 (1, "pipesurge-batch: " + message + "\n"))
                self.assertEqual([n for n in scratch.listing("line") if not n.startswith("trub")],
                                 [])
                if not answer:
                    continue  # an option cannot be empty
                option = f"--{OPTION_NAMES[k]}"
                problem = message.split(": ")[0] + ", расчёт невозможен"
                given = run_batch("--dir", line, *as_options(answers))
                swept = run_batch("--dir", line, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                                  "--sweep", f"{OPTION_NAMES[k]}={answer},1", "--out",
                                  scratch.sub("study"))
                self.assertEqual(given.returncode, 2)
                self.assertIn(f"«{option}» «{answer}»: {problem} (справка:",
                              given.stderr.decode())
                self.assertEqual(swept.returncode, 2)
                self.assertIn(f"значение «{answer}»: {problem}", swept.stderr.decode())
                self.assertEqual(scratch.listing(), ["answers.txt", "line"])

    def test_answers_that_run_out_stop_the_run_naming_the_file_and_the_question(self):
        scratch = Scratch(copy_example)
        self.addCleanup(scratch.tmp.cleanup)
        answers_file = scratch.sub("answers.txt")
        with open(answers_file, "w") as f:
            f.write("\n".join(EXAMPLE_ANSWERS[:6]) + "\n")
        result = run_batch("--dir", scratch.sub("line"), "--answers", answers_file)
        self.assertEqual((result.returncode, result.stderr.decode()), (
            1, f"pipesurge-batch: {answers_file}: в файле ответов только 6 из 7 ответов, "
               "нет ответа на вопрос 7 (модуль упругости)\n"))
        self.assertEqual([n for n in scratch.listing("line") if not n.startswith("trub")], [])
        # The missing answer given as an option completes the file; here only the command line
        # is checked, with a folder that stops the run before it computes.
        result = run_batch("--dir", scratch.path, "--answers", answers_file, "--modulus", "2030")
        self.assertIn("trub1.bas: файл не найден", result.stderr.decode())

    def test_a_segment_file_that_is_no_regular_file_is_refused_at_once(self):
        # The answers file may be a stream as it is named on the command line
        # (tests/hostile/outputs_test.py); a file found in the folder must be a regular file.
        scratch = Scratch(copy_example)
        self.addCleanup(scratch.tmp.cleanup)
        line = scratch.sub("line")
        os.remove(os.path.join(line, "trub5.bas"))
        os.symlink("/dev/zero", os.path.join(line, "trub5.bas"))
        result = run_batch("--dir", line, *as_options(EXAMPLE_ANSWERS), "--out", scratch.sub("out"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("pipesurge-batch: " + os.path.join(line, "trub5.bas") +
                      ": не обычный файл (символьное устройство): файл отрезка должен быть "
                      "обычным файлом", result.stderr.decode())
        self.assertNotIn("out", scratch.listing())

    def test_usage_errors_end_with_status_2_and_a_one_line_hint(self):
        cases = [
            ["--bogus"],
            ["--dir", EXAMPLE, *as_options(EXAMPLE_ANSWERS), "--p100"],  # value missing
            ["--answers", "a.txt", "--sweep", "close="],
            ["--answers", "a.txt", "--sweep", "bogus=1,2"],
            ["--answers", "a.txt", "--close", "5s"],
            ["--answers", "a.txt", "--close", "5\x1b[2J\x07"],  # control bytes in a value
            ["--answers", "a.txt", "-j", "0"],
            ["--answers", "a.txt", "--rating", "0"],
            ["--answers", "a.txt", "--quiet", "--summary"],
            ["--p100", "800"],  # six parameters missing
            ["results"],
        ]
        for arguments in cases:
            with self.subTest(arguments):
                result = run_batch(*arguments, cwd=self.scratch.path)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("pipesurge-batch: "), lines[0])
                self.assertNotRegex(lines[0], "[\x00-\x1f\x7f]")
                self.assertRegex(lines[0], r" \((справка|пример|можно|задайте|все значения)")
                self.assertEqual(result.stdout, b"")
        self.assertEqual(self.scratch.listing(), [])

    def test_a_segment_folder_that_is_not_there_is_a_mistake_of_the_command_line(self):
        with open(self.scratch.sub("a file"), "w"):
            pass
        cases = [("nowhere", "такой папки нет"), ("a file/line", "такой папки нет"),
                 ("a file", "это не папка")]
        for folder, problem in cases:
            for sweep in ([], ["--sweep", "p100=700,800"]):
                with self.subTest(folder=folder, sweep=sweep):
                    result = run_batch("--dir", folder, "--answers",
                                       os.path.join(EXAMPLE, "answers.txt"), *sweep, "--out",
                                       "out", cwd=self.scratch.path)
                    self.assertEqual((result.returncode, result.stderr.decode()), (
                        2, f"pipesurge-batch: --dir «{folder}»: {problem}: файлы отрезков "
                           "trub1.bas … trub100.bas читаются из папки (справка: pipesurge-batch "
                           "--help)\n"))
                    self.assertEqual(self.scratch.listing(), ["a file"])

    def test_help_and_version(self):
        help_text = run_batch("--help")
        self.assertEqual(help_text.returncode, 0)
        for option in ["--dir", "--answers", "--out", "--csv", "--sweep", "-j", *OPTION_NAMES]:
            self.assertIn(option, help_text.stdout.decode())
        version = run_batch("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^pipesurge-batch \d+\.\d+\.\d+\n$")
        for option, what in (("--help", "справку"), ("--version", "версию")):
            with self.subTest(option):
                closed = subprocess.run(["sh", "-c", 'exec "$0" "$1" >&-', BATCH, option],
                                        capture_output=True, timeout=TIMEOUT)
                self.assertEqual(closed.returncode, 1)
                self.assertIn(f"pipesurge-batch: не удаётся вывести {what} в стандартный вывод",
                              closed.stderr.decode())


class LimitsTest(unittest.TestCase):
    """What the command line may ask of a run: values the model can keep, runs that end."""

    def setUp(self):
        self.scratch = Scratch(copy_example)
        self.addCleanup(self.scratch.tmp.cleanup)

    def assert_refused(self, result, part):
        self.assertEqual(result.returncode, 2, result.stderr.decode())
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("pipesurge-batch: "), lines[0])
        self.assertIn(part, lines[0])
        self.assertEqual(result.stdout, b"")
        self.assertNotIn("out", self.scratch.listing())

    def test_a_value_out_of_range_is_a_mistake_of_the_command_line_and_an_error_of_the_file(self):
        """Given as an option or swept, status 2; the same answer in the answers file is what the
        console program makes of it (read as 0 where the answer syntax says so)."""
        line, out = self.scratch.sub("line"), self.scratch.sub("out")
        example_answers = os.path.join(EXAMPLE, "answers.txt")
        cases = [  # option, value, the console program's message for the answer (None: no answer)
            ("p100", "1E39", "ответ «1E39» (давление на входе P100): число слишком велико"),
            ("p100", "1E36", "арифметическая ошибка: переполнение (диалог)"),  # too large in Pa
            ("modulus", "1E38", "арифметическая ошибка: переполнение (диалог)"),
            ("density", "1E308",
             "плотность жидкости равна нулю: расчёт невозможен (ответ в кг/м³)"),
            ("density", "nan", "плотность жидкости равна нулю: расчёт невозможен (ответ в кг/м³)"),
            ("p100", "1E308", None),
            ("p200", "inf", None),
            ("end", "1E39", None),
            ("end", "-1", None),
            ("step", "1E-50", None),  # 0 as the real the model keeps
            ("stroke", "-1", None),
        ]
        for name, value, message in cases:
            with self.subTest(name, value=value):
                given = run_batch("--dir", line, "--answers", example_answers, f"--{name}", value,
                                  "--out", out)
                self.assert_refused(given, f"«--{name}» «{value}»: ")
                swept = run_batch("--dir", line, "--answers", example_answers, "--sweep",
                                  f"{name}={value},1", "--out", out)
                self.assert_refused(swept, f"«{value}»: ")
                if message is None:
                    continue
                answers = list(EXAMPLE_ANSWERS)
                answers[OPTION_NAMES.index(name)] = value
                console = run_console(line, answers)
                self.assertEqual((console.returncode, console.stderr.decode()),
                                 (1, "pipesurge: " + message + "\n"))
                with open(self.scratch.sub("answers.txt"), "w") as f:
                    f.write("\n".join(answers) + "\n")
                from_file = run_batch("--dir", line, "--answers", self.scratch.sub("answers.txt"),
                                      "--out", out)
                self.assertEqual((from_file.returncode, from_file.stderr.decode()),
                                 (1, "pipesurge-batch: " + message + "\n"))
                self.assertNotIn("out", self.scratch.listing())

    def test_runs_beyond_the_limits_are_refused_before_anything_runs(self):
        cases = [
            (["--step", "1e-12"], "--step 1e-12 при --end 10.1 никогда не кончается: с "
             "3.05176e-05 с модельного времени шаг теряется при его округлении (модельное время "
             "— число одинарной точности: до 10.1 с шаг должен быть больше 4.76837e-07 с)"),
            (["--end", "1e9"], "--step 0.0001 при --end 1e9 никогда не кончается: с 2048 с"),
            (["--sweep", "end=10.1,3000"],
             "--step 0.0001 при --sweep end=3000 никогда не кончается: с 2048 с"),
            # 9907 scenarios of the documented run's 100 936 steps stay within 10⁹ steps.
            (["--sweep", "close=1:9908:1"], "сценарии серии (9908) дают всего шагов: 1000073888, "
             "больше предела серии в 1000000000 шагов"),
        ]
        for arguments, part in cases:
            with self.subTest(arguments):
                result = run_batch("--dir", self.scratch.sub("line"), "--answers",
                                   os.path.join(EXAMPLE, "answers.txt"), *arguments, "--out",
                                   self.scratch.sub("out"))
                self.assert_refused(result, part)


class SweepTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.tmp.cleanup)

    def test_a_2x2_sweep_gives_four_folders_and_four_rows(self):
        rezult, audar = console_results("example", copy_example, EXAMPLE_ANSWERS)
        result = run_batch("--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                           "--sweep", "close=5,7.3", "--sweep", "p100=700:800:100", "--csv",
                           "--rating", "2600", "-j", "2", "--out", self.scratch.sub("study"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        # The one line of a sweep that went well; the scenarios' own output stays theirs.
        self.assertEqual((result.stdout.decode(), without_progress(result.stderr)),
                         (f"выполнено 4 из 4: {self.scratch.sub('study')}/SWEEP.csv\n", b""))
        folders = ["close=5,p100=700", "close=5,p100=800", "close=7.3,p100=700",
                   "close=7.3,p100=800"]
        self.assertEqual(self.scratch.listing("study"), ["SWEEP.csv", *folders])
        # The example's own answers: the console program's files.
        self.assertEqual(self.scratch.read("study", folders[3], "REZULT.BAS"), rezult)
        self.assertEqual(self.scratch.read("study", folders[3], "AUDAR.BAS"), audar)

        sweep = self.scratch.table("study", "SWEEP.csv")
        self.assertEqual(",".join(sweep[0]), "folder,status,p100_kPa,rise_s,p200_kPa,close_s,"
                         "density_kg_m3,viscosity_St,modulus_MPa,p1_max_kPa,p1_min_kPa,"
                         "p2_max_kPa,p2_min_kPa,p3_max_kPa,p3_min_kPa,node_max_kPa,"
                         "node_min_kPa,q1_final_l_s,warnings,floor_nodes,node1_below_floor,"
                         "valve_open_at_end,rating_nodes_above,rating_margin_kPa")
        self.assertEqual([row[:9] for row in sweep[1:]], [
            [folders[0], "ok", "700", "6", "0", "5", "1000", "0.01", "2030"],
            [folders[1], "ok", "800", "6", "0", "5", "1000", "0.01", "2030"],
            [folders[2], "ok", "700", "6", "0", "7.3", "1000", "0.01", "2030"],
            [folders[3], "ok", "800", "6", "0", "7.3", "1000", "0.01", "2030"],
        ])
        for row in sweep[1:]:
            envelope = self.scratch.table("study", row[0], "ENVELOPE.csv")[1:]
            final = self.scratch.table("study", row[0], "REZULT.csv")[1:]
            p_max = [node[1] for node in envelope]
            p_min = [node[3] for node in envelope]
            self.assertEqual(row[9:15], [p_max[0], p_min[0], p_max[49], p_min[49], p_max[98],
                                         p_min[98]])
            self.assertEqual(float(row[15]), max(map(float, p_max)))
            self.assertEqual(float(row[16]), min(map(float, p_min)))
            self.assertEqual(row[17], final[0][1])
            # The early closure drives much of the line to the vapour floor; the inner nodes
            # there are counted. The rating margin is the scenario's own.
            floored = [node for node in envelope[1:99] if float(node[3]) == -95.7]
            self.assertEqual(int(row[19]), len(floored))
            self.assertEqual(bool(floored), row[5] == "5", row)
            self.assertEqual(row[20:22], ["0", "0"])
            self.assertEqual(int(row[22]), sum(float(p) > 2600 for p in p_max))
            self.assertAlmostEqual(float(row[23]), 2600 - max(map(float, p_max)), places=2)
            self.assertEqual(int(row[18]), (int(row[19]) > 0) + (int(row[22]) > 0))
        # A later closure of the same flow makes the surge at the valve the higher.
        self.assertGreater(float(sweep[4][13]), float(sweep[3][13]))

    def test_a_failing_scenario_is_its_row_and_the_others_run(self):
        """Values that the command line takes but the run cannot: a step above the line's bound,
        and a supply the model keeps whose flow puts even the default step above it (its surge
        would overflow)."""
        result = run_batch("--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                           "--sweep", "step=0.05,0.0001", "--sweep", "p100=3.4E35,800",
                           "-j", "2", "--out", self.scratch.sub("study"))
        self.assertEqual(result.returncode, 1)
        sweep = self.scratch.table("study", "SWEEP.csv")
        statuses = {row[0]: row[1] for row in sweep[1:]}
        self.assertEqual(list(statuses), ["step=0.05,p100=3.4E35", "step=0.05,p100=800",
                                          "step=0.0001,p100=3.4E35", "step=0.0001,p100=800"])
        self.assertEqual(statuses["step=0.05,p100=800"], "шаг 0.05 с больше наибольшего "
                         "устойчивого для этого трубопровода: 0.000198539 с")
        self.assertRegex(statuses["step=0.0001,p100=3.4E35"],
                         r"^шаг 0.0001 с больше наибольшего устойчивого для этого трубопровода: "
                         r"[0-9.e+-]+ с$")
        self.assertEqual(statuses["step=0.0001,p100=800"], "ok")
        for row in sweep[1:4]:
            self.assertEqual(row[10:], [""] * (len(sweep[0]) - 10))
        self.assertEqual(self.scratch.listing("study"), ["SWEEP.csv", "step=0.0001,p100=800"])
        stderr = result.stderr.decode()
        self.assertIn("pipesurge-batch: step=0.0001,p100=3.4E35: шаг 0.0001 с больше", stderr)
        self.assertTrue(stderr.endswith("3 из 4 (их строки в " + self.scratch.sub("study",
                                                                                  "SWEEP.csv")
                                        + ")\n"), stderr)


if __name__ == "__main__":
    BATCH, CONSOLE, EXAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
