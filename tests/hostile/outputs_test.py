#!/usr/bin/env python3
"""Files named on the command line that are not plain files: pipesurge-segments' table written
to a device, a FIFO, a link, standard output, and read from standard input, a FIFO, a bash
process substitution (/dev/fd/N) and an endless device, the same for pipesurge-batch's answers.
A stream is written or read as a stream and never replaced; a link is followed and the file it
ends at replaced in its own folder. Every case checks by checksum that nothing else in its
scratch folder changed. As root, each case runs once as root and once as nobody.

Usage: outputs_test.py PIPESURGE_SEGMENTS PIPESURGE_BATCH EXAMPLE_FOLDER"""

import grp
import hashlib
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

SEGMENTS = BATCH = EXAMPLE = None
TABLE = b""  # the example as to-csv writes it
TIMEOUT = 60  # catches a hang, far beyond any of these runs
# A short run is enough to show that the answers were read.
SHORT_RUN = ["--end", "0.5", "--quiet"]
IS_ROOT = os.geteuid() == 0
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
NULL_DEVICE = os.makedev(1, 3)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def digest(data):
    return hashlib.sha256(data).hexdigest()


def snapshot(root):
    """Every entry under root by its relative path: a file's checksum, a link's target, a
    special file's kind and device."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            key = os.path.relpath(path, root)
            if stat.S_ISLNK(status.st_mode):
                found[key] = ("link", os.readlink(path))
            elif stat.S_ISREG(status.st_mode):
                found[key] = ("file", digest(read(path)))
            elif stat.S_ISDIR(status.st_mode):
                found[key] = ("folder",)
            else:
                found[key] = ("special", stat.S_IFMT(status.st_mode), status.st_rdev)
    return found


def machine_files():
    """What a faulty build would have replaced of the machine's: the streams' own names."""
    return {path: (os.lstat(path).st_ino, stat.S_IFMT(os.lstat(path).st_mode))
            for path in ("/dev/null", "/dev/zero", "/dev/stdout", "/dev/stdin")}


def segment_files(folder):
    """The entries a folder of the example's segment files adds to a snapshot."""
    entries = {folder: ("folder",)}
    for n in range(1, 101):
        name = f"trub{n}.bas"
        entries[os.path.join(folder, name)] = ("file", digest(read(os.path.join(EXAMPLE, name))))
    return entries


class Scratch:
    """A case's folder: the example's segment files in line/, owned by the user who runs the
    programs."""

    def __init__(self, test, user):
        self.test = test
        self.user = user
        tmp = tempfile.TemporaryDirectory()
        test.addCleanup(tmp.cleanup)
        self.root = tmp.name
        self.line = self.path("line")
        os.mkdir(self.line)
        for n in range(1, 101):
            shutil.copy(os.path.join(EXAMPLE, f"trub{n}.bas"), self.line)
        shutil.copy(os.path.join(EXAMPLE, "answers.txt"), self.path("answers.txt"))
        self.before = None

    def path(self, *names):
        return os.path.join(self.root, *names)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def start(self, arguments, **kwargs):
        """Starts a program as the case's user; the scratch folder is taken stock of first."""
        if self.user == "nobody":
            for folder, folders, files in os.walk(self.root):
                for name in [folder] + [os.path.join(folder, n) for n in folders + files]:
                    os.chown(name, pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid,
                             follow_symlinks=False)
            arguments = AS_NOBODY + arguments
        self.before = snapshot(self.root)
        return subprocess.Popen(arguments, cwd=self.root, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **kwargs)

    def run(self, arguments, input=None, **kwargs):
        process = self.start(arguments, stdin=subprocess.PIPE if input is not None else
                             subprocess.DEVNULL, **kwargs)
        try:
            stdout, stderr = process.communicate(input, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise AssertionError(f"{arguments} hangs")
        return subprocess.CompletedProcess(arguments, process.returncode, stdout, stderr)

    def succeeds(self, result):
        self.test.assertEqual(result.returncode, 0, result.stderr.decode())
        self.test.assertEqual(result.stderr, b"")

    def fails_with(self, result, message):
        stderr = result.stderr.decode()
        self.test.assertEqual(result.returncode, 1, stderr)
        self.test.assertEqual(stderr.count("\n"), 1, stderr)
        self.test.assertIn(message, stderr)


def in_thread(work):
    thread = threading.Thread(target=work, daemon=True)
    thread.start()
    return thread


# ---- the cases: each sets up its scratch folder, runs, checks what the program gave, and
# returns the entries of the folder it changed; the rest must be as it was.

def table_to_device(s):
    device = s.path("null")
    try:
        os.mknod(device, stat.S_IFCHR | 0o666, NULL_DEVICE)
        os.chmod(device, 0o666)
        os.close(os.open(device, os.O_WRONLY))
    except OSError as error:
        s.test.skipTest(f"no device node of our own here: {error}")
    s.succeeds(s.run([SEGMENTS, "to-csv", s.line, device]))
    return {}


def table_to_fifo(s):
    fifo = s.path("table.fifo")
    os.mkfifo(fifo, 0o666)
    got = []
    reader = in_thread(lambda: got.append(read(fifo)))
    s.succeeds(s.run([SEGMENTS, "to-csv", s.line, fifo]))
    reader.join(TIMEOUT)
    s.test.assertEqual(got, [TABLE])
    return {}


def table_through_link_to_another_folder(s):
    os.mkdir(s.path("links"))
    os.mkdir(s.path("tables"))
    s.write("tables/old.csv", b"an older table\n")
    os.symlink("../tables/old.csv", s.path("links", "table.csv"))
    s.succeeds(s.run([SEGMENTS, "to-csv", s.line, "links/table.csv"]))
    return {"tables/old.csv": ("file", digest(TABLE))}


def table_through_dangling_link(s):
    # A link to a file not yet made: the file is made where the link points, if that folder is.
    os.mkdir(s.path("tables"))
    os.symlink("tables/new.csv", s.path("table.csv"))
    s.succeeds(s.run([SEGMENTS, "to-csv", s.line, "table.csv"]))
    return {"tables/new.csv": ("file", digest(TABLE))}


def table_through_link_into_no_folder(s):
    os.symlink("missing/new.csv", s.path("table.csv"))
    s.fails_with(s.run([SEGMENTS, "to-csv", s.line, "table.csv"]),
                 "table.csv: ссылка ведёт в папку, которой нет: missing")
    return {}


def table_to_dash(s):
    result = s.run([SEGMENTS, "to-csv", s.line, "-"])
    s.succeeds(result)
    s.test.assertEqual(result.stdout, TABLE)
    return {}


def table_to_dev_stdout_pipe(s):
    if s.user == "root":
        s.test.skipTest("as root a faulty build would replace /dev/stdout itself; "
                        "table_through_link_to_standard_output stands in for it")
    result = s.run([SEGMENTS, "to-csv", s.line, "/dev/stdout"])
    s.succeeds(result)
    s.test.assertEqual(result.stdout, TABLE)
    return {}


def table_through_link_to_standard_output(s):
    # /dev/stdout's own link, in a folder of ours: a build that replaced the link's target in
    # place would replace this link, never the machine's.
    os.symlink("/proc/self/fd/1", s.path("stdout"))
    result = s.run([SEGMENTS, "to-csv", s.line, "stdout"])
    s.succeeds(result)
    s.test.assertEqual(result.stdout, TABLE)
    return {}


def table_to_a_reader_that_goes_away(s):
    # The reader closes at once: an error of the write, not a silent end by SIGPIPE.
    process = s.start([SEGMENTS, "to-csv", s.line, "-"], stdin=subprocess.DEVNULL)
    process.stdout.close()
    stderr = process.stderr.read().decode()
    s.test.assertEqual(process.wait(TIMEOUT), 1, stderr)
    s.test.assertIn("стандартный вывод: ошибка записи: Broken pipe", stderr)
    return {}


def table_from_dash(s):
    s.succeeds(s.run([SEGMENTS, "from-csv", "-", "out"], input=TABLE))
    return segment_files("out")


def table_from_fifo(s):
    fifo = s.path("table.fifo")
    os.mkfifo(fifo, 0o666)

    def feed():
        with open(fifo, "wb") as f:
            f.write(TABLE)

    writer = in_thread(feed)
    s.succeeds(s.run([SEGMENTS, "from-csv", fifo, "out"]))
    writer.join(TIMEOUT)
    return segment_files("out")


def table_from_process_substitution(s):
    s.write("given.csv", TABLE)
    s.succeeds(s.run(["bash", "-c", 'exec "$0" from-csv <(cat given.csv) out', SEGMENTS]))
    return segment_files("out")


def table_from_endless_device(s):
    s.fails_with(s.run([SEGMENTS, "from-csv", "/dev/zero", "out"]),
                 "/dev/zero: слишком большой файл (больше 1048576 байт): файл таблицы")
    return {}


def table_from_folder(s):
    s.fails_with(s.run([SEGMENTS, "from-csv", "line", "out"]),
                 "line: не файл и не канал (папка): файл таблицы читается из файла, канала или "
                 "символьного устройства")
    return {}


def answers_run(s, answers, **kwargs):
    result = s.run([BATCH, "--dir", "line", "--answers", answers, "--out", "out", *SHORT_RUN],
                   **kwargs)
    s.succeeds(result)
    return result


def results_as_from_a_file(s):
    """The run's files, which must be those of the run that read answers.txt."""
    changed = {"out": ("folder",)}
    for name in ("REZULT.BAS", "AUDAR.BAS", "ENVELOPE.csv"):
        s.test.assertEqual(read(s.path("out", name)), REFERENCE[name], name)
        changed[os.path.join("out", name)] = ("file", digest(REFERENCE[name]))
    changed["out/RUN.json"] = ("file", digest(read(s.path("out", "RUN.json"))))
    return changed


def answers_from_dash(s):
    answers_run(s, "-", input=read(s.path("answers.txt")))
    return results_as_from_a_file(s)


def answers_from_fifo(s):
    fifo = s.path("answers.fifo")
    os.mkfifo(fifo, 0o666)
    answers = read(s.path("answers.txt"))

    def feed():
        with open(fifo, "wb") as f:
            f.write(answers)

    writer = in_thread(feed)
    answers_run(s, fifo)
    writer.join(TIMEOUT)
    return results_as_from_a_file(s)


def answers_from_process_substitution(s):
    s.succeeds(s.run(["bash", "-c",
                      'exec "$0" --dir line --answers <(cat answers.txt) --out out "${@}"', BATCH,
                      *SHORT_RUN]))
    return results_as_from_a_file(s)


def answers_from_endless_device(s):
    s.fails_with(s.run([BATCH, "--dir", "line", "--answers", "/dev/zero", "--out", "out"]),
                 "/dev/zero: слишком большой файл (больше 16384 байт): файл ответов")
    return {}


def answers_from_folder(s):
    s.fails_with(s.run([BATCH, "--dir", "line", "--answers", "line", "--out", "out"]),
                 "line: не файл и не канал (папка): файл ответов читается из файла, канала или "
                 "символьного устройства")
    return {}


def answers_of_a_sweep_from_dash(s):
    # Each scenario's run reads the answers again, which a stream cannot give twice.
    s.fails_with(s.run([BATCH, "--dir", "line", "--answers", "-", "--out", "out",
                        "--sweep", "close=4,5", *SHORT_RUN], input=read(s.path("answers.txt"))),
                 "-: каждый расчёт серии читает файл ответов заново")
    return {}


CASES = [
    table_to_device,
    table_to_fifo,
    table_through_link_to_another_folder,
    table_through_dangling_link,
    table_through_link_into_no_folder,
    table_to_dash,
    table_to_dev_stdout_pipe,
    table_through_link_to_standard_output,
    table_to_a_reader_that_goes_away,
    table_from_dash,
    table_from_fifo,
    table_from_process_substitution,
    table_from_endless_device,
    table_from_folder,
    answers_from_dash,
    answers_from_fifo,
    answers_from_process_substitution,
    answers_from_endless_device,
    answers_from_folder,
    answers_of_a_sweep_from_dash,
]

REFERENCE = {}


class CommandLineFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        tmp = tempfile.TemporaryDirectory()
        cls.addClassCleanup(tmp.cleanup)
        out = os.path.join(tmp.name, "out")
        subprocess.run([BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                        "--out", out, *SHORT_RUN], check=True, timeout=TIMEOUT)
        for name in ("REZULT.BAS", "AUDAR.BAS", "ENVELOPE.csv"):
            REFERENCE[name] = read(os.path.join(out, name))

    def test_each_case_as_root_and_as_nobody(self):
        for case in CASES:
            for user in ("root", "nobody"):
                with self.subTest(case=case.__name__, user=user):
                    if user == "nobody" and not IS_ROOT:
                        self.skipTest("not root: the programs run only as this user")
                    if user == "root" and not IS_ROOT:
                        user = "this user"
                    s = Scratch(self, user)
                    machine_before = machine_files()
                    changed = case(s)
                    expected = dict(s.before)
                    expected.update(changed)
                    found = snapshot(s.root)
                    self.assertEqual({key: (found.get(key), expected.get(key))
                                      for key in found.keys() | expected.keys()
                                      if found.get(key) != expected.get(key)}, {},
                                     "(found, expected) where they differ")
                    self.assertEqual(machine_files(), machine_before)

if __name__ == "__main__":
    SEGMENTS, BATCH, EXAMPLE = sys.argv[1:4]
    TABLE = read(os.path.join(EXAMPLE, "pipeline.csv"))
    del sys.argv[1:4]
    unittest.main(verbosity=2)
