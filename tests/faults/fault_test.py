#!/usr/bin/env python3
"""Faults aimed at the moment a run replaces its files. Every system call of the commit is made
to fail, or held up while a signal arrives, or held up while the run is killed outright and a
second run finds what it left: each time the folder must hold the old set of files or the new
one, and nothing else. Also two runs in one folder, pipesurge-segments from-csv killed at random
moments, an interrupted sweep, and the exit status of a run whose output fails after its files
are in place.

Usage: fault_test.py PIPESURGE_BATCH PIPESURGE PIPESURGE_SEGMENTS EXAMPLE_FOLDER [--quick]
(--quick: the commit's calls are tried once per kind, for the slow sanitizer builds)."""

import concurrent.futures
import csv
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BATCH = CONSOLE = SEGMENTS = EXAMPLE = None
QUICK = False
TIMEOUT = 600  # a run under the sanitizers takes several times as long
STAGING = ".pipesurge-commit"
RESULTS = ["AUDAR.BAS", "AUDAR.csv", "ENVELOPE.csv", "REZULT.BAS", "REZULT.csv", "RUN.json"]
CONSOLE_ANSWERS = ["800", "6", "0", "7.3", "1000", "0.01", "2030"]
FINISHED = "прерванная в прошлый раз, доведена до конца"
UNDONE = "прерванная в прошлый раз, отменена, прежние файлы на месте"
# The calls a commit makes, all relative to its folder's descriptor. The first rename puts its
# record in place, the files' renames follow.
COMMIT_CALLS = ["mkdirat", "openat", "fsync", "linkat", "renameat", "unlinkat"]
HOLD_SECONDS = 1.0


def read_all(folder, names):
    contents = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = f.read()
    return contents


def strace(*arguments):
    # The leak checker of a sanitizer build cannot work under ptrace; the rest of it can.
    sanitizer = []
    if "ASAN_OPTIONS" in os.environ:
        sanitizer = ["-E", f"ASAN_OPTIONS={os.environ['ASAN_OPTIONS']}:detect_leaks=0"]
    return ["strace", "-f", "-qq", *sanitizer, *arguments]


def wait_for_call(log, call, count=1, process=None, timeout=TIMEOUT):
    """Waits until strace's log shows the count-th call (begun, perhaps held up) and returns the
    pid of the process that made it, or None if strace ended first."""
    pattern = re.compile(rf"(?m)^(\d+) +{call}\(")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(log, errors="replace") as f:
                found = pattern.findall(f.read())
            if len(found) >= count:
                return int(found[count - 1])
        except FileNotFoundError:
            pass
        if process is not None and process.poll() is not None:
            return None
        time.sleep(0.01)
    return None


class Sets:
    """The old and the new set of a batch run's files, made once."""
    old = new = None

    @classmethod
    def make(cls):
        if cls.old is not None:
            return
        work = tempfile.mkdtemp()
        for which, close in (("old", "5"), ("new", "7.3")):
            out = os.path.join(work, which)
            result = subprocess.run(batch_command(out, close), capture_output=True,
                                    timeout=TIMEOUT)
            assert result.returncode == 0, result.stderr.decode()
            setattr(cls, which, read_all(out, RESULTS))
        shutil.rmtree(work)


def batch_command(out, close="7.3"):
    return [BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
            "--close", close, "--csv", "--out", out]


def with_old_results(folder):
    os.makedirs(folder)
    for name, data in Sets.old.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def state(folder):
    """"old", "new", or what is wrong with the folder."""
    names = sorted(os.listdir(folder))
    if names != RESULTS:
        return f"files {names}"
    contents = read_all(folder, RESULTS)
    if contents == Sets.old:
        return "old"
    if contents == Sets.new:
        return "new"
    mixed = {name: "old" if data == Sets.old[name] else "new" if data == Sets.new[name] else "?"
             for name, data in contents.items()}
    return f"mixed {mixed}"


def settle(folder):
    """A second run that takes the folder and stops before writing anything: what it says."""
    result = subprocess.run([BATCH, "--dir", EXAMPLE, "--answers", "/nonexistent/answers.txt",
                             "--out", folder], capture_output=True, timeout=TIMEOUT)
    lines = result.stderr.decode().splitlines()
    assert result.returncode == 1 and "ответов" in lines[-1], lines
    return lines[:-1]


def commit_calls(folder):
    """The commit's calls of a batch run, in order, as (call, its number among the calls of that
    kind that strace counts for the injection)."""
    with_old_results(folder)
    log = folder + ".log"
    arguments = ["-o", log, "-e", "trace=" + ",".join(COMMIT_CALLS)]
    result = subprocess.run(strace(*arguments, *batch_command(folder)), capture_output=True,
                            timeout=TIMEOUT)
    assert result.returncode == 0, result.stderr.decode()
    counts, calls, started = {}, [], False
    with open(log) as f:
        for line in f:
            match = re.match(r"(?:\d+ +)?(\w+)\((.*)", line)
            if not match or match.group(1) not in COMMIT_CALLS:
                continue
            call = match.group(1)
            counts[call] = counts.get(call, 0) + 1
            started = started or STAGING in line
            if started:
                calls.append((call, counts[call]))
    os.remove(log)
    shutil.rmtree(folder)
    return calls


def injection(call, number, action):
    return f"inject={call}:{action}:when={number}"


class CommitTest(unittest.TestCase):
    """The batch run's commit of its five files."""

    @classmethod
    def setUpClass(cls):
        Sets.make()
        cls.tmp = tempfile.mkdtemp()
        cls.calls = commit_calls(os.path.join(cls.tmp, "dry"))
        assert ("renameat", 6) in cls.calls and ("linkat", 1) in cls.calls, cls.calls
        if QUICK:
            seen, chosen = set(), []
            for call, number in cls.calls:
                if call not in seen:
                    seen.add(call)
                    chosen.append((call, number))
            cls.calls = chosen + [("renameat", 3)]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def run_all(self, each):
        """Runs each(call, number, folder) for every call of the commit, a few at a time."""
        jobs = max(1, min(4, (os.cpu_count() or 2) // 2))
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            futures = {}
            for k, (call, number) in enumerate(self.calls):
                folder = os.path.join(self.tmp, f"{each.__name__}-{k}")
                futures[(call, number)] = pool.submit(each, call, number, folder)
            for (call, number), future in futures.items():
                with self.subTest(call=call, number=number):
                    future.result()

    def held_up_at(self, call, number, folder, stderr):
        """A batch run over the old results, held up in the given call of its commit: the
        process under strace, the run's own process id, and strace's log."""
        with_old_results(folder)
        log = folder + ".log"
        inject = injection(call, number, f"delay_enter={int(HOLD_SECONDS * 1e6)}")
        process = subprocess.Popen(
            strace("-o", log, "-e", "trace=" + call, "-e", inject,
                   *batch_command(folder)),
            stdout=subprocess.DEVNULL, stderr=stderr)
        child = wait_for_call(log, call, number, process)
        self.assertIsNotNone(child, (call, number))
        return process, child, log

    def test_a_failing_call_leaves_the_old_set_with_status_1_or_the_new_one_with_status_0(self):
        def each(call, number, folder):
            with_old_results(folder)
            inject = injection(call, number, "error=EIO")
            result = subprocess.run(strace("-o", "/dev/null", "-e", inject,
                                           *batch_command(folder)),
                                    capture_output=True, timeout=TIMEOUT)
            stderr = result.stderr.decode()
            said = settle(folder) if STAGING in os.listdir(folder) else []
            expected = {0: "new", 1: "old"}.get(result.returncode)
            self.assertEqual(state(folder), expected, (call, number, result.returncode, stderr))
            if result.returncode == 1:
                self.assertIn("Input/output error", stderr, (call, number))
            self.assertLessEqual(len(said), 1, said)
            shutil.rmtree(folder)

        self.run_all(each)

    def test_a_signal_while_a_call_is_held_up_leaves_one_set_and_nothing_else(self):
        def each(call, number, folder):
            process, child, log = self.held_up_at(call, number, folder, subprocess.PIPE)
            os.kill(child, signal.SIGTERM)
            _, stderr = process.communicate(timeout=TIMEOUT)
            self.assertEqual(process.returncode, 143, (call, number, stderr.decode()))
            self.assertIn(state(folder), ["old", "new"], (call, number))
            os.remove(log)
            shutil.rmtree(folder)

        self.run_all(each)

    def test_a_kill_while_a_call_is_held_up_is_put_right_by_the_next_run(self):
        def each(call, number, folder):
            process, child, log = self.held_up_at(call, number, folder, subprocess.DEVNULL)
            os.kill(child, signal.SIGKILL)
            process.wait(timeout=TIMEOUT)
            left = os.path.isdir(os.path.join(folder, STAGING)) and bool(
                os.listdir(os.path.join(folder, STAGING)))
            said = settle(folder)
            outcome = state(folder)
            self.assertIn(outcome, ["old", "new"], (call, number, said))
            if left:
                self.assertEqual(len(said), 1, (call, number, said))
                self.assertTrue(said[0].startswith(f"pipesurge-batch: {folder}: "), said)
                self.assertIn(FINISHED if outcome == "new" else UNDONE, said[0])
            else:
                self.assertEqual(said, [], (call, number))
            os.remove(log)
            shutil.rmtree(folder)

        self.run_all(each)


class ConsoleTest(unittest.TestCase):
    """The console program: its pair as one commit, its folder its own."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        for name in os.listdir(EXAMPLE):
            if name.startswith("trub"):
                shutil.copy(os.path.join(EXAMPLE, name), self.folder)
        with open(os.path.join(self.folder, "REZULT.BAS"), "wb") as f:
            f.write(b"old results\r\n")
        with open(os.path.join(self.folder, "AUDAR.BAS"), "wb") as f:
            f.write(b"old samples\r\n")

    def start(self, prefix=(), stdout=subprocess.DEVNULL):
        process = subprocess.Popen([*prefix, CONSOLE], cwd=self.folder, stdin=subprocess.PIPE,
                                   stdout=stdout, stderr=subprocess.PIPE)
        process.stdin.write("\n".join(CONSOLE_ANSWERS).encode() + b"\n")
        process.stdin.close()
        process.stdin = None
        return process

    def pair(self):
        names = sorted(n for n in os.listdir(self.folder) if not n.startswith("trub"))
        self.assertEqual(names, ["AUDAR.BAS", "REZULT.BAS"])
        rezult, audar = (read_all(self.folder, ["REZULT.BAS", "AUDAR.BAS"])[n]
                         for n in ["REZULT.BAS", "AUDAR.BAS"])
        old = (rezult == b"old results\r\n", audar == b"old samples\r\n")
        self.assertIn(old, [(True, True), (False, False)], "a mixed pair")
        return "old" if old[0] else "new"

    def test_a_second_run_in_the_folder_is_refused_and_the_first_finishes(self):
        log = os.path.join(tempfile.gettempdir(), f"console-lock-{os.getpid()}.log")
        first = self.start(strace("-o", log, "-e", "trace=flock"))
        self.assertIsNotNone(wait_for_call(log, "flock", 1, first))
        second = subprocess.run([CONSOLE], cwd=self.folder, input=b"", capture_output=True,
                                timeout=TIMEOUT)
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stderr.decode(),
                         f"pipesurge: {os.path.realpath(self.folder)}: в эту папку уже пишет "
                         "другой запуск; дождитесь его конца или выберите другую папку\n")
        self.assertEqual(second.stdout, b"", "refused before the first screen")
        _, stderr = first.communicate(timeout=TIMEOUT)
        self.assertEqual(first.returncode, 0, stderr.decode())
        self.assertEqual(self.pair(), "new")
        os.remove(log)

    def test_a_signal_or_a_kill_between_the_renames_leaves_one_pair(self):
        signals = [signal.SIGTERM, signal.SIGKILL]
        if not QUICK:
            signals += [signal.SIGINT, signal.SIGHUP]
        for how in signals:
            with self.subTest(how=how.name):
                log = os.path.join(tempfile.gettempdir(), f"console-{how.name}-{os.getpid()}.log")
                process = self.start(strace("-o", log, "-e", "trace=renameat", "-e",
                                            "inject=renameat:delay_enter=1000000:when=3"))
                child = wait_for_call(log, "renameat", 3, process)
                self.assertIsNotNone(child)
                os.kill(child, how)
                process.communicate(timeout=TIMEOUT)
                if how == signal.SIGKILL:
                    self.assertIn(STAGING, os.listdir(self.folder))
                    # The next run finishes the commit first, then ends at the empty answers.
                    again = subprocess.run([CONSOLE], cwd=self.folder, input=b"",
                                           capture_output=True, timeout=TIMEOUT)
                    lines = again.stderr.decode().splitlines()
                    self.assertEqual(again.returncode, 1, lines)
                    self.assertEqual(lines[0], f"pipesurge: {os.path.realpath(self.folder)}: "
                                     f"замена файлов, {FINISHED} (файлов: 2)")
                else:
                    self.assertEqual(process.returncode, 128 + how, how)
                self.assertEqual(self.pair(), "new")  # held up after its record: finished
                os.remove(log)

    def test_an_output_closed_after_the_pair_is_in_place_says_where_the_results_are(self):
        log = os.path.join(tempfile.gettempdir(), f"console-closed-{os.getpid()}.log")
        reader = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        process = self.start(strace("-o", log, "-e", "trace=renameat", "-e",
                                    "inject=renameat:delay_enter=1000000:when=3"),
                             stdout=reader.stdin)
        reader.stdin.close()
        self.assertIsNotNone(wait_for_call(log, "renameat", 3, process))
        reader.kill()
        reader.wait()
        _, stderr = process.communicate(timeout=TIMEOUT)
        self.assertEqual(process.returncode, 3, stderr.decode())
        self.assertEqual(stderr.decode(), "pipesurge: стандартный вывод закрыт; результаты "
                         f"записаны в папку {os.path.realpath(self.folder)}\n")
        self.assertEqual(self.pair(), "new")
        os.remove(log)


class BatchTest(unittest.TestCase):
    def setUp(self):
        Sets.make()
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_a_second_run_into_the_same_folder_is_refused_and_the_first_finishes(self):
        out = os.path.join(self.tmp, "out")
        with_old_results(out)
        log = os.path.join(self.tmp, "flock.log")
        first = subprocess.Popen(strace("-o", log, "-e", "trace=flock", *batch_command(out)),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertIsNotNone(wait_for_call(log, "flock", 1, first))
        second = subprocess.run(batch_command(out, close="5"), capture_output=True,
                                timeout=TIMEOUT)
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stderr.decode(), f"pipesurge-batch: {out}: в эту папку уже пишет "
                         "другой запуск; дождитесь его конца или выберите другую папку\n")
        _, stderr = first.communicate(timeout=TIMEOUT)
        self.assertEqual(first.returncode, 0, stderr.decode())
        os.remove(log)
        self.assertEqual(state(out), "new")

    def test_a_summary_that_cannot_be_printed_after_the_commit_is_status_3(self):
        out = os.path.join(self.tmp, "out")
        with_old_results(out)
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = subprocess.run(batch_command(out) + ["--summary"], stdout=write_end,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
        os.close(write_end)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stderr.decode(),
                         "pipesurge-batch: стандартный вывод закрыт: строка сводки не выведена "
                         f"(Broken pipe); результаты записаны в папку {out}\n")
        self.assertEqual(state(out), "new")

    def test_an_interrupted_sweep_keeps_the_rows_it_has_and_marks_the_rest(self):
        study = os.path.join(self.tmp, "study")
        # An earlier result of the third scenario, which the interrupted sweep must not touch.
        earlier = os.path.join(study, "close=6")
        os.makedirs(earlier)
        with open(os.path.join(earlier, "REZULT.BAS"), "wb") as f:
            f.write(b"earlier\r\n")
        for how in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(how=how.name):
                process = subprocess.Popen(
                    [BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                     "--sweep", "close=4,5,6", "-j", "1", "--out", study],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                first = os.path.join(study, "close=4", "AUDAR.BAS")
                while not os.path.exists(first) and process.poll() is None:
                    time.sleep(0.01)
                time.sleep(0.2)  # the second scenario is under way
                process.send_signal(how)
                stdout, stderr = process.communicate(timeout=TIMEOUT)
                self.assertEqual(process.returncode, 128 + how)
                self.assertEqual(stdout, b"")
                # Under the sanitizers the sweep may take long enough for a progress line.
                said = re.sub(r"pipesurge-batch: выполнено сценариев: \d+ из 3 \(\d+ %\)\n", "",
                              stderr.decode())
                self.assertEqual(said, "pipesurge-batch: серия прервана: выполнено "
                                 "сценариев 1 из 3, остальные отмечены «не выполнен» в "
                                 f"{study}/SWEEP.csv\n")
                self.assertEqual(sorted(os.listdir(study)), ["SWEEP.csv", "close=4", "close=6"])
                self.assertEqual(os.listdir(earlier), ["REZULT.BAS"])
                with open(os.path.join(study, "SWEEP.csv"), encoding="utf-8", newline="") as f:
                    rows = list(csv.reader(f))
                self.assertEqual([row[:2] for row in rows[1:]],
                                 [["close=4", "ok"], ["close=5", "не выполнен"],
                                  ["close=6", "не выполнен"]])
                self.assertEqual(rows[2][9:], [""] * (len(rows[0]) - 9))
                shutil.rmtree(os.path.join(study, "close=4"))


class FromCsvTest(unittest.TestCase):
    """pipesurge-segments from-csv: the 100 segment files are one commit."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.names = [f"trub{n}.bas" for n in range(1, 101)]
        cls.old = read_all(EXAMPLE, cls.names)
        with open(os.path.join(EXAMPLE, "pipeline.csv"), encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        for row in rows[1:]:
            row[2] = str(int(row[2]) + 1000)  # every title number: every file differs
        cls.table = os.path.join(cls.tmp, "new.csv")
        with open(cls.table, "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows(rows)
        folder = os.path.join(cls.tmp, "new")
        subprocess.run([SEGMENTS, "from-csv", cls.table, folder], check=True,
                       capture_output=True, timeout=TIMEOUT)
        cls.new = read_all(folder, cls.names)
        assert all(cls.new[n] != cls.old[n] for n in cls.names)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def fresh(self, name):
        folder = os.path.join(self.tmp, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for n in self.names:
            shutil.copy(os.path.join(EXAMPLE, n), folder)
        return folder

    def state(self, folder):
        if sorted(os.listdir(folder)) != sorted(self.names):
            return f"files {sorted(set(os.listdir(folder)) - set(self.names))}"
        contents = read_all(folder, self.names)
        if contents == self.old:
            return "old"
        if contents == self.new:
            return "new"
        return f"mixed: {sum(contents[n] == self.new[n] for n in self.names)} new"

    def test_killed_or_stopped_at_random_moments_it_leaves_all_old_or_all_new(self):
        rng = random.Random(20261224)
        start = time.monotonic()
        subprocess.run([SEGMENTS, "from-csv", self.table, self.fresh("timing")], check=True,
                       capture_output=True, timeout=TIMEOUT)
        duration = time.monotonic() - start
        for attempt in range(12 if QUICK else 40):
            how = [signal.SIGKILL, signal.SIGTERM][attempt % 2]
            folder = self.fresh("random")
            process = subprocess.Popen([SEGMENTS, "from-csv", self.table, folder],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(rng.uniform(0, duration * 1.2))
            process.send_signal(how)
            _, stderr = process.communicate(timeout=TIMEOUT)
            if how == signal.SIGKILL and os.path.isdir(os.path.join(folder, STAGING)):
                # The next run puts it right before it reads the table (which is missing).
                again = subprocess.run([SEGMENTS, "from-csv", "/nonexistent.csv", folder],
                                       capture_output=True, timeout=TIMEOUT)
                lines = again.stderr.decode().splitlines()
                self.assertEqual(again.returncode, 1, lines)
                self.assertIn("/nonexistent.csv", lines[-1])
                self.assertLessEqual(len(lines), 2, lines)
                if len(lines) == 2:
                    self.assertRegex(lines[0], f"^pipesurge-segments: {folder}: (замена|запись) "
                                     "файлов, прерванная в прошлый раз, ")
            outcome = self.state(folder)
            self.assertIn(outcome, ["old", "new"], (attempt, how, stderr))

    def test_a_file_that_cannot_be_replaced_leaves_every_old_one(self):
        folder = self.fresh("blocked")
        os.remove(os.path.join(folder, "trub50.bas"))
        os.makedirs(os.path.join(folder, "trub50.bas", "in the way"))
        result = subprocess.run([SEGMENTS, "from-csv", self.table, folder], capture_output=True,
                                timeout=TIMEOUT)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"{folder}/trub50.bas: не удаётся заменить файл", result.stderr.decode())
        names = [n for n in self.names if n != "trub50.bas"]
        self.assertEqual(read_all(folder, names), {n: self.old[n] for n in names})
        self.assertEqual(sorted(os.listdir(folder)), sorted(self.names))

    def test_a_rename_held_up_while_a_signal_comes_finishes_the_commit_first(self):
        folder = self.fresh("held")
        log = os.path.join(self.tmp, "held.log")
        process = subprocess.Popen(
            strace("-o", log, "-e", "trace=renameat", "-e",
                   "inject=renameat:delay_enter=1000000:when=51", SEGMENTS, "from-csv",
                   self.table, folder), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        child = wait_for_call(log, "renameat", 51, process)
        self.assertIsNotNone(child)
        os.kill(child, signal.SIGTERM)
        process.communicate(timeout=TIMEOUT)
        self.assertEqual(process.returncode, 143)
        self.assertEqual(self.state(folder), "new")


if __name__ == "__main__":
    if "--quick" in sys.argv:
        sys.argv.remove("--quick")
        QUICK = True
    BATCH, CONSOLE, SEGMENTS, EXAMPLE = (os.path.abspath(a) for a in sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main()
