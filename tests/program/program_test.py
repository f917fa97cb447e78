#!/usr/bin/env python3
"""Runs the program as a user does: in a folder of segment files, answers piped in, standard
output to a pipe. Checks the exit status, the messages and that no result file is touched when
a run fails."""

import fcntl
import os
import pty
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

PROGRAM = None
ANSWERS = ["500", "2", "0", "5", "1000", "0.01", "2030"]


def plain_segment(number):
    return f'"Segment {number}",{number}\r\n0,1,1\r\n20,0.2,0.0001\r\n0,0,100000,100000\r\n'


class Folder:
    """A scratch folder with 100 plain segment files and an old result file."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.path = self.tmp.name
        for n in range(1, 101):
            self.write(f"trub{n}.bas", plain_segment(n))
        self.write("REZULT.BAS", "old results\r\n")

    def write(self, name, text):
        with open(os.path.join(self.path, name), "wb") as f:
            f.write(text.encode("cp866") if isinstance(text, str) else text)

    def sub(self, name):
        return os.path.join(self.path, name)

    def remove(self, name):
        os.remove(os.path.join(self.path, name))

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.path))

    def old_results_intact(self):
        with open(os.path.join(self.path, "REZULT.BAS"), "rb") as f:
            return f.read() == b"old results\r\n"

    def run(self, answers=ANSWERS, timeout=60, preexec_fn=None):
        return subprocess.run([PROGRAM], cwd=self.path, input="\n".join(answers).encode() + b"\n",
                              capture_output=True, timeout=timeout, preexec_fn=preexec_fn)


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.tmp.cleanup)

    def assertFailsWith(self, result, *parts):
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, 1, stderr)
        self.assertTrue(stderr.startswith("pipesurge: "), stderr)
        for part in parts:
            self.assertIn(part, stderr)
        self.assertTrue(self.folder.old_results_intact())

    def test_a_complete_run_ends_with_the_closing_message(self):
        result = self.folder.run()
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        out = result.stdout.decode()
        self.assertNotIn("\x1b", out)
        self.assertIn("Segment 100    100", out)
        self.assertIn("Укажите модуль упpугости (МПа)? 2030", out)
        self.assertIn(" mu= 1.501665916293859E-002 kws= 80812.09375", out)
        self.assertIn(" T(c)= 10.1000", out)
        self.assertTrue(out.rstrip("\n").endswith("  PАСЧЕТ ЗАКОНЧЕН 10.10003757476807"),
                        out[-200:])
        self.assertEqual(result.stderr, b"")
        rezult = self.folder.read("REZULT.BAS")
        self.assertTrue(rezult.startswith(b'"      k           Q          P1          P2    "\r\n'))
        self.assertEqual(rezult.count(b"\r\n"), 101)
        self.assertEqual(self.folder.read("AUDAR.BAS").count(b"\r\n"), 1011)
        self.assertEqual(self.folder.listing()[:3], ["AUDAR.BAS", "REZULT.BAS", "trub1.bas"])

    def test_bad_input_ends_the_run_before_the_first_question(self):
        cases = [
            ("missing file", lambda f: f.remove("trub57.bas"), ["trub57.bas: файл не найден"]),
            ("file ends early", lambda f: f.write("trub3.bas", "T,3\r\n0,1,1\r\n20,0.2"),
             ["trub3.bas", "поле 8"]),
            ("sixth fitting", lambda f: f.write("trub9.bas", "T,9\r\n6,1,1\r\n"),
             ["trub9.bas: поле 3 (число местных сопротивлений)", "«6»"]),
            ("reference piece", lambda f: f.write("trub2.bas", "T,2\r\n0,2,3\r\n"),
             ["trub2.bas: поле 5", "«3»"]),
            ("count overflow", lambda f: f.write("trub4.bas", "T,4\r\n40000,1,1\r\n"),
             ["trub4.bas: поле 3", "«40000»"]),
            ("negative piece length",
             lambda f: f.write("trub5.bas", "T,5\r\n0,1,1\r\n-20,0.2,0.0001\r\n0,0,1E5,1E5\r\n"),
             ["trub5.bas: поле 6 (длина участка 1): значение не может быть отрицательным",
              "«-20»"]),
            ("diameter &HFFFF, which reads as -1",
             lambda f: f.write("trub6.bas", "T,6\r\n0,1,1\r\n20,&HFFFF,0.0001\r\n0,0,1E5,1E5\r\n"),
             ["trub6.bas: поле 7 (диаметр участка 1): значение не может быть отрицательным",
              "«&HFFFF»"]),
            # Neither blocks the run nor fills the memory: refused before anything is read.
            ("a FIFO", lambda f: (f.remove("trub5.bas"), os.mkfifo(f.sub("trub5.bas"))),
             ["trub5.bas: не обычный файл (именованный канал): файл отрезка должен быть "
              "обычным файлом"]),
            ("/dev/zero", lambda f: (f.remove("trub5.bas"), os.symlink("/dev/zero",
                                                                      f.sub("trub5.bas"))),
             ["trub5.bas: не обычный файл (символьное устройство)"]),
            ("a folder", lambda f: (f.remove("trub5.bas"), os.mkdir(f.sub("trub5.bas"))),
             ["trub5.bas: не обычный файл (папка)"]),
            ("too large", lambda f: f.write("trub5.bas", plain_segment(5) + " " * 70000),
             ["trub5.bas: слишком большой файл (больше 65536 байт): файл отрезка столько не "
              "занимает"]),
        ]
        for what, spoil, parts in cases:
            with self.subTest(what):
                folder = Folder()
                self.folder = folder
                spoil(folder)
                result = folder.run()
                self.assertFailsWith(result, *parts)
                self.assertNotIn("Укажите", result.stdout.decode())
                self.assertEqual([n for n in folder.listing() if not n.startswith("trub")],
                                 ["REZULT.BAS"])
                folder.tmp.cleanup()

    def test_a_zero_density_ends_the_run_after_the_dialog(self):
        answers = list(ANSWERS)
        answers[4] = "0"
        self.assertFailsWith(self.folder.run(answers), "плотность")

    def test_answers_that_run_out_stop_the_run_naming_the_question(self):
        # An empty line is still an answer (0); the fifth question gets none.
        result = self.folder.run(["500", "", "0", "5"])
        self.assertFailsWith(result, "pipesurge: ввод кончился, нет ответа на вопрос 5 из 7 "
                             "(плотность жидкости): расчёт не начат\n")
        self.assertNotIn("mu=", result.stdout.decode())
        self.assertEqual([n for n in self.folder.listing() if not n.startswith("trub")],
                         ["REZULT.BAS"])

    def test_ctrl_d_at_a_terminal_stops_the_run_naming_the_question(self):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        process = subprocess.Popen([PROGRAM], cwd=self.folder.path, stdin=slave, stdout=slave,
                                   stderr=subprocess.PIPE, env={**os.environ, "TERM": "xterm"})
        os.close(slave)
        shown = bytearray()
        asked = threading.Event()

        def read_terminal():
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    return
                if not chunk:
                    return
                shown.extend(chunk)
                if b"P100" in shown:
                    asked.set()

        reader = threading.Thread(target=read_terminal)
        reader.start()
        try:
            # Typed only once the dialog is there: before, the terminal is not yet in raw mode
            # and would take Ctrl+D for itself.
            self.assertTrue(asked.wait(timeout=60), shown[-300:])
            os.write(master, b"500\r")
            os.write(master, b"2\r")
            os.write(master, b"\x04")
            stderr = process.communicate(timeout=60)[1].decode()
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            reader.join(timeout=10)
            os.close(master)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertEqual(stderr, "pipesurge: ввод кончился, нет ответа на вопрос 3 из 7 "
                                 "(давление на выходе P200): расчёт не начат\n")
        self.assertTrue(self.folder.old_results_intact())
        self.assertNotIn("AUDAR.BAS", self.folder.listing())

    def test_an_arithmetic_overflow_is_trapped_and_reported(self):
        answers = list(ANSWERS)
        answers[6] = "1E38"  # fits a float, but not once converted from MPa to Pa
        self.assertFailsWith(self.folder.run(answers), "арифметическая ошибка: переполнение")

    def test_an_overflow_during_the_run_names_the_model_time(self):
        answers = list(ANSWERS)
        answers[6] = "1E32"  # 1E38 Pa: the first pressure increments overflow
        result = self.folder.run(answers)
        self.assertFailsWith(result, "арифметическая ошибка: переполнение",
                             "расчёт переходного процесса, модельное время 0.0")
        self.assertNotIn("PАСЧЕТ ЗАКОНЧЕН", result.stdout.decode())
        self.assertNotIn("AUDAR.BAS", self.folder.listing())

    def test_result_files_that_cannot_be_written_leave_the_old_ones(self):
        def full_disk():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        cases = [
            ("disk full", full_disk, None, ["REZULT.BAS", "диск полон"]),
            ("AUDAR.BAS cannot be replaced", None, "AUDAR.BAS", ["AUDAR.BAS", "заменить"]),
        ]
        if os.geteuid() != 0:  # permissions do not stop root
            cases.append(("read-only folder", None, None, ["REZULT.BAS", "не удаётся создать"]))
        for what, limit, blocked, parts in cases:
            with self.subTest(what):
                folder = Folder()
                self.folder = folder
                if blocked:
                    os.makedirs(os.path.join(folder.path, blocked, "in the way"))
                if what == "read-only folder":
                    os.chmod(folder.path, 0o555)
                result = folder.run(preexec_fn=limit)
                os.chmod(folder.path, 0o755)
                self.assertFailsWith(result, *parts)
                self.assertNotIn("PАСЧЕТ ЗАКОНЧЕН", result.stdout.decode())
                leftovers = [n for n in folder.listing() if not n.startswith("trub")]
                self.assertEqual(leftovers, sorted(["REZULT.BAS"] + ([blocked] if blocked else [])))
                folder.tmp.cleanup()

    def test_sigterm_ends_the_run_with_status_143_and_nothing_written(self):
        process = subprocess.Popen([PROGRAM], cwd=self.folder.path, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        process.stdin.write("\n".join(ANSWERS).encode() + b"\n")
        process.stdin.close()
        time.sleep(1.0)  # in the pauses after the coefficient lines
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 143)
        self.assertTrue(self.folder.old_results_intact())

    def test_a_closed_output_pipe_ends_the_run_cleanly(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = subprocess.run([PROGRAM], cwd=self.folder.path, input=b"\n".join(
            a.encode() for a in ANSWERS), stdout=write_end, stderr=subprocess.PIPE, timeout=60)
        os.close(write_end)
        self.assertFailsWith(result, "вывод")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
