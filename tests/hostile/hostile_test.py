#!/usr/bin/env python3
"""Folders that someone else prepared. Every program, claiming its folder the way it does, finds
there a commit's staging folder that is a link, a file or a FIFO, a record that is a FIFO, a link
or ten megabytes, a record that names what no commit of the program made (in an old format, or a
real one altered), or a sweep's scenario folder that leads out of the sweep. Each time the
program must leave every file where and as it was, say in one line on standard error what it
found and that it does not touch it, and end at once with status 1. A commit that a killed run
really left is still put right by every program.

Usage: hostile_test.py PIPESURGE PIPESURGE_BATCH PIPESURGE_REPORT PIPESURGE_SEGMENTS PIPESURGE_PLOT
                       EXAMPLE_FOLDER"""

import concurrent.futures
import dataclasses
import hashlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import typing
import unittest

CONSOLE = BATCH = REPORT = SEGMENTS = PLOT = EXAMPLE = None
STAGING = ".pipesurge-commit"
SCENARIO = "p100=800"
RESULTS = ["AUDAR.BAS", "AUDAR.csv", "ENVELOPE.csv", "REZULT.BAS", "REZULT.csv", "RUN.json"]
LEFT_ALONE = "не трогает"
RECOVERED = "прерванная в прошлый раз"
# A refusal is immediate; this only catches a program that blocks (on a FIFO, say) or goes on.
HANG_SECONDS = 20
TIMEOUT = 600  # a whole run, under the sanitizers too
# As root, a program that follows a link to / would remove the system's own links there (/bin,
# /lib): the programs run as an unprivileged user, whom / does not let do that.
UNPRIVILEGED = 65534 if os.geteuid() == 0 else None


def answers():
    return os.path.join(EXAMPLE, "answers.txt")


def batch_run(out, *more):
    return [BATCH, "--dir", EXAMPLE, "--answers", answers(), "--csv", "--out", out, *more]


def start(argv, cwd=None, stdin=False):
    identity = {} if UNPRIVILEGED is None else {
        "user": UNPRIVILEGED, "group": UNPRIVILEGED, "extra_groups": []}
    return subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True, **identity)


def finish(process, stdin=None, timeout=TIMEOUT):
    """(exit status or None if it had to be killed, standard output, standard error)."""
    try:
        stdout, stderr = process.communicate(stdin, timeout=timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)  # gnuplot or a sweep's scenarios with it
        try:
            stdout, stderr = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:  # a child in a group of its own holds the pipes
            process.wait()
            stdout, stderr = b"", b""
        status = None
    return status, stdout, stderr.decode(errors="replace")


def strace(*arguments):
    # The leak checker of a sanitizer build cannot work under ptrace; the rest of it can.
    sanitizer = []
    if "ASAN_OPTIONS" in os.environ:
        sanitizer = ["-E", f"ASAN_OPTIONS={os.environ['ASAN_OPTIONS']}:detect_leaks=0"]
    return ["strace", "-f", "-qq", *sanitizer, *arguments]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def write_files(folder, contents):
    for name, data in contents.items():
        write(os.path.join(folder, name), data)


def read_files(folder, names):
    contents = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = f.read()
    return contents


def hand_over(root):
    """The tree becomes the programs' user's, as a user's own folder is."""
    if UNPRIVILEGED is None:
        return
    for folder, dirs, files in os.walk(root):
        for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
            os.lchown(name, UNPRIVILEGED, UNPRIVILEGED)


class Made:
    """A finished batch run (the old and the new set of its files) and a sweep, made once."""
    old = new = sweep = scenario = None

    @classmethod
    def make(cls):
        if cls.new is not None:
            return
        work = os.path.realpath(tempfile.mkdtemp(prefix="hostile-made-"))
        hand_over(work)
        for which, more in (("old", ["--close", "5"]), ("new", []),
                            ("sweep", ["--sweep", SCENARIO])):
            status, _, stderr = finish(start(batch_run(os.path.join(work, which), *more)))
            assert status == 0, stderr
        cls.old = read_files(os.path.join(work, "old"), RESULTS)
        cls.new = read_files(os.path.join(work, "new"), RESULTS)
        cls.sweep = read_files(os.path.join(work, "sweep"), ["SWEEP.csv"])
        scenario = os.path.join(work, "sweep", SCENARIO)
        cls.scenario = read_files(scenario, os.listdir(scenario))
        shutil.rmtree(work)


class Scratch:
    """ROOT/parent/victim, the folder a program claims, beside ROOT/parent/sibling; ROOT/elsewhere
    is a scenario's folder outside the sweep. Each holds files that must not change."""

    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="hostile-"))
        self.parent = os.path.join(self.root, "parent")
        self.victim = os.path.join(self.parent, "victim")
        self.sibling = os.path.join(self.parent, "sibling")
        self.elsewhere = os.path.join(self.root, "elsewhere")
        self.out = os.path.join(self.root, "out")  # made by a run, gone again when it is refused
        self.staging = os.path.join(self.victim, STAGING)
        for folder in (self.victim, self.sibling, self.elsewhere):
            os.makedirs(folder)
        for folder in (self.parent, self.victim, self.sibling):
            write(os.path.join(folder, "important.txt"), f"{folder}: keep\n".encode())
        write(os.path.join(self.sibling, "REZULT.BAS"), b"the sibling's results\r\n")
        write_files(self.elsewhere, Made.scenario)
        write(os.path.join(self.elsewhere, "REPORT.html"), b"<p>a report that stays</p>\n")

    def remove(self):
        shutil.rmtree(self.root)  # never follows a link


def snapshot(root):
    """Every entry under root, links not followed, by what it is, its inode, its mode and its
    contents (a regular file's digest, a link's target); and the entries of /."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
            status = os.lstat(name)
            if stat.S_ISREG(status.st_mode):
                with open(name, "rb") as f:
                    contents = hashlib.sha256(f.read()).hexdigest()
            elif stat.S_ISLNK(status.st_mode):
                contents = os.readlink(name)
            else:
                contents = None  # a folder is its entries; a FIFO is never opened
            seen[os.path.relpath(name, root)] = (status.st_ino, status.st_mode, contents)
    for name in os.listdir("/"):
        seen["/" + name] = os.lstat("/" + name).st_ino
    return seen


def changes(before, after):
    said = [f"{name} is gone" for name in before if name not in after]
    said += [f"{name} is new" for name in after if name not in before]
    said += [f"{name} changed" for name in before if name in after and before[name] != after[name]]
    return said


# What each program finds in the victim folder, and how it claims it.

def segment_files(folder):
    for n in range(1, 101):
        shutil.copy(os.path.join(EXAMPLE, f"trub{n}.bas"), folder)


def run_folder(folder):
    write_files(folder, Made.new)


def sweep_folder(folder):
    write_files(folder, Made.sweep)


def nothing(folder):
    pass


@dataclasses.dataclass
class Program:
    name: str
    argv: typing.Callable  # (scratch) -> the command line
    fill: typing.Callable = nothing  # (victim folder): what it finds there
    in_victim: bool = False  # started in the victim folder, the answers piped in
    gnuplot: bool = False
    sweep_argv: typing.Callable = None  # for a sweep folder whose scenario folder is a link
    sweep_fill: typing.Callable = nothing


PROGRAMS = [
    Program("pipesurge", lambda s: [CONSOLE], segment_files, in_victim=True),
    Program("pipesurge-batch --out", lambda s: batch_run(s.victim),
            sweep_argv=lambda s: batch_run(s.victim, "--sweep", SCENARIO)),
    Program("pipesurge-batch --dir", lambda s: [BATCH, "--dir", s.victim, "--answers", answers(),
                                                "--csv", "--out", s.out], segment_files),
    Program("pipesurge-report", lambda s: [REPORT, s.victim], run_folder,
            sweep_argv=lambda s: [REPORT, s.victim], sweep_fill=sweep_folder),
    Program("pipesurge-segments to-csv",
            lambda s: [SEGMENTS, "to-csv", EXAMPLE, os.path.join(s.victim, "t.csv")]),
    Program("pipesurge-segments from-csv",
            lambda s: [SEGMENTS, "from-csv", os.path.join(EXAMPLE, "pipeline.csv"), s.victim]),
    Program("pipesurge-plot", lambda s: [PLOT, s.victim], run_folder, gnuplot=True),
]


def claim(program, argv, s, timeout):
    """The program run on the victim folder as its user runs it: finish's three values."""
    if not program.in_victim:
        return finish(start(argv), timeout=timeout)
    with open(answers(), "rb") as f:
        return finish(start(argv, s.victim, stdin=True), f.read(), timeout)


# What someone left in the victim folder.

def staging_link(target):
    return lambda s: os.symlink(target, s.staging)


def staging_file(s):
    write(s.staging, b"not a folder\n")


def staging_fifo(s):
    os.mkfifo(s.staging)


def record(make):
    def plant(s):
        os.mkdir(s.staging, 0o700)
        make(s, os.path.join(s.staging, "record"))
    return plant


def record_text(text, staged=()):
    """A record as the earlier commits wrote it (or in a format no commit wrote), beside staged
    files of the names it gives, which a commit finished on its word would move into place."""
    def make(s, path):
        write(path, text(s).encode())
        for name in staged:
            write(os.path.join(s.staging, name), f"planted {name}\n".encode())
            if not os.path.exists(os.path.join(s.victim, name)):
                write(os.path.join(s.victim, name), f"the user's own {name}\n".encode())
    return record(make)


def old_record(line, staged=()):
    return record_text(lambda s: f"pipesurge commit\n{line(s)}\nend\n", staged)


def cut_short(s):
    """A batch run over the victim folder, killed outright while its commit is held up at the
    second rename, after its record. Each call of the rename family is held up, whichever of them
    the commit uses."""
    log = os.path.join(s.root, "strace.log")
    renames = "rename,renameat,renameat2"
    process = start(strace("-o", log, "-e", f"trace={renames}",
                           "-e", f"inject={renames}:delay_enter=1000000", *batch_run(s.victim)))
    pattern = re.compile(rf"(?m)^(\d+) +(?:{renames.replace(',', '|')})\(")
    deadline = time.monotonic() + TIMEOUT
    found = []
    while len(found) < 2 and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.01)
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                found = pattern.findall(f.read())
    if len(found) < 2:
        raise AssertionError("the batch run made no second rename")
    os.kill(int(found[1]), signal.SIGKILL)
    finish(process)
    os.remove(log)
    if STAGING not in os.listdir(s.victim):
        raise AssertionError("the kill left no commit to finish")


def waiting_file(s):
    """A new file that the commit staged and had not yet put in place: (its name in the folder,
    its name in the staging folder)."""
    for name in RESULTS:
        for staged in sorted(os.listdir(s.staging)):
            if (staged == name or staged.startswith(name + ".")) and not staged.endswith(".old"):
                return name, staged
    raise AssertionError(f"no new file waits in {sorted(os.listdir(s.staging))}")


def real_record(alter):
    """What a real commit that a kill cut short left, then altered: alter(scratch, the record's
    lines)."""
    def plant(s):
        hand_over(s.root)
        cut_short(s)
        path = os.path.join(s.staging, "record")
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        alter(s, lines)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    return plant


def renamed_entry(new_name):
    """One of the staged files, and its line of the record, under another name (new_name(scratch))
    that no commit of the program gives a file; the record proves the rest as before."""
    def alter(s, lines):
        name, staged = waiting_file(s)
        new = new_name(s)
        line = next(k for k, line in enumerate(lines) if line.startswith(name + "\t"))
        lines[line] = new + lines[line][len(name):]
        renamed = new + staged[len(name):]
        if "/" not in new and renamed not in (".", ".."):  # a name a file can have
            os.rename(os.path.join(s.staging, staged), os.path.join(s.staging, renamed))
            if not os.path.exists(os.path.join(s.victim, new)):
                write(os.path.join(s.victim, new), f"the user's own {new}\n".encode())
    return real_record(alter)


def swapped_staged_file(s, lines):
    _, staged = waiting_file(s)
    path = os.path.join(s.staging, staged)
    # The same bytes under another inode than the record gives: the copy is made before the
    # original goes, so that the file system cannot hand the copy the freed inode.
    shutil.copyfile(path, path + ".copy")
    os.rename(path + ".copy", path)


def scenario_link(s):
    os.symlink("../../elsewhere", os.path.join(s.victim, SCENARIO))


@dataclasses.dataclass
class Case:
    name: str
    plant: typing.Callable  # (scratch)
    sweep: bool = False  # the program's sweep, whose scenario folder is the plant


CASES = [
    Case("staging folder a link to a sibling folder", staging_link("../sibling")),
    Case("staging folder a link to the parent", staging_link("..")),
    Case("staging folder a link to /", staging_link("/")),
    Case("staging folder a regular file", staging_file),
    Case("staging folder a FIFO", staging_fifo),
    Case("record a FIFO", record(lambda s, path: os.mkfifo(path))),
    Case("record a link to a sibling file",
         record(lambda s, path: os.symlink("../../sibling/important.txt", path))),
    Case("record of 10 MB", record(
        lambda s, path: write(path, b"pipesurge commit\n" + b"REZULT.BAS\tnew\n" * 700_000))),
    Case("old record naming an input file", old_record(lambda s: "trub1.bas\tnew", ["trub1.bas"])),
    Case("old record naming ..", old_record(lambda s: "..\tnew")),
    Case("old record naming an absolute path",
         old_record(lambda s: f"{s.sibling}/important.txt\treplaces")),
    Case("old record naming a foreign file", old_record(lambda s: "notes.txt\tnew", ["notes.txt"])),
    Case("old record naming .", old_record(lambda s: ".\treplaces")),
    Case("record of an unknown format",
         record_text(lambda s: "pipesurge commit 9999\nREZULT.BAS\tnew\nend\n", ["REZULT.BAS"])),
    Case("a real record, an entry renamed to a foreign file",
         renamed_entry(lambda s: "notes.txt")),
    Case("a real record, an entry renamed to ..", renamed_entry(lambda s: "..")),
    Case("a real record, an entry renamed to .", renamed_entry(lambda s: ".")),
    Case("a real record, an entry renamed to an absolute path",
         renamed_entry(lambda s: f"{s.sibling}/REZULT.BAS")),
    Case("a real record, a staged file swapped for a copy", real_record(swapped_staged_file)),
    Case("scenario folder a link out of the sweep", scenario_link, sweep=True),
]


def gnuplot_missing():
    return shutil.which("gnuplot") is None and not os.environ.get("CI")


def each_run(test, check, runs):
    """check(program, *more) for each (program, *more), a few at a time, each a subtest."""
    jobs = max(2, min(8, (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = [(what, None if what[0].gnuplot and gnuplot_missing()
                    else pool.submit(check, *what)) for what in runs]
        for what, future in futures:
            with test.subTest(" / ".join(part.name for part in what)):
                if future is None:
                    test.skipTest("gnuplot is not installed (Debian: gnuplot-nox); CI installs it")
                future.result()


class HostileFolderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        Made.make()

    def test_every_program_leaves_what_it_did_not_make_untouched_and_ends_at_once(self):
        each_run(self, self.refuses, [(program, case) for program in PROGRAMS for case in CASES
                                      if not case.sweep or program.sweep_argv])

    def refuses(self, program, case):
        s = Scratch()
        try:
            (program.sweep_fill if case.sweep else program.fill)(s.victim)
            case.plant(s)
            hand_over(s.root)
            before = snapshot(s.root)
            argv = (program.sweep_argv if case.sweep else program.argv)(s)
            status, stdout, stderr = claim(program, argv, s, HANG_SECONDS)
            wrong = changes(before, snapshot(s.root))
            if status is None:
                wrong.append(f"still running after {HANG_SECONDS} s, killed")
            elif status != 1:
                wrong.append(f"exit status {status}")
            # A scenario folder is refused by its name; what the program found, it leaves alone.
            named = [os.path.join(s.victim, SCENARIO)] if case.sweep else [s.victim, STAGING,
                                                                           LEFT_ALONE]
            if len(stderr.splitlines()) != 1 or not all(name in stderr for name in named):
                wrong.append(f"not one line that holds {named}")
            if stdout:
                wrong.append(f"{len(stdout)} bytes on standard output")
            if wrong:
                self.fail("; ".join(wrong).replace(s.root + "/", "") +
                          f"\nstandard error: {stderr[-1000:]!r}")
        finally:
            s.remove()

    def test_a_commit_that_a_kill_cut_short_is_put_right_by_every_program(self):
        each_run(self, self.recovers, [(program,) for program in PROGRAMS])

    def recovers(self, program):
        s = Scratch()
        try:
            program.fill(s.victim)
            write_files(s.victim, Made.old)
            hand_over(s.root)
            cut_short(s)
            status, _, stderr = claim(program, program.argv(s), s, TIMEOUT)
            self.assertEqual(status, 0, stderr)
            said = [line for line in stderr.splitlines() if RECOVERED in line]
            self.assertEqual(len(said), 1, stderr)
            self.assertIn(s.victim, said[0])
            self.assertNotIn(STAGING, os.listdir(s.victim))
            self.assertIn(read_files(s.victim, RESULTS), [Made.old, Made.new], "not one set")
        finally:
            s.remove()


if __name__ == "__main__":
    CONSOLE, BATCH, REPORT, SEGMENTS, PLOT, EXAMPLE = (os.path.abspath(a) for a in sys.argv[1:7])
    del sys.argv[1:7]
    unittest.main()
