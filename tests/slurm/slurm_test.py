#!/usr/bin/env python3
"""pipesurge-batch --scheduler slurm on a real single-node Slurm cluster (tests/slurm/cluster
starts it and points SLURM_CONF at it): the same SWEEP.csv and result files as the local sweep,
tasks of several scenarios each (--per-task), a cancelled task named in its row and completed by
--retry, --no-wait then --gather, a job script written by --dry-run and submitted by hand, Ctrl+C
while waiting, and the refusals when Slurm is missing or refuses the job.

Usage: cluster slurm_test.py PIPESURGE_BATCH EXAMPLE_FOLDER"""

import csv
import os
import pty
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BATCH = EXAMPLE = None
TIMEOUT = 600  # a run under the sanitizers takes several times as long
SLURM = ["--scheduler", "slurm"]
ONE_PER_TASK = [*SLURM, "--per-task", "1"]


def answers():
    return ["--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt")]


def batch(*arguments, env=None):
    return subprocess.run([BATCH, *arguments], capture_output=True, timeout=TIMEOUT, env=env)


def listing(folder):
    """Every file under the folder by its relative path, with its contents."""
    files = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def rows(folder):
    with open(os.path.join(folder, "SWEEP.csv"), encoding="utf-8", newline="") as f:
        return list(csv.reader(f))[1:]


def queue(*arguments):
    """squeue's lines for this cluster (SLURM_CONF is set by the cluster script)."""
    result = subprocess.run(["squeue", "--noheader", *arguments], capture_output=True,
                            text=True, timeout=60, check=True)
    return [line.strip() for line in result.stdout.splitlines() if line.strip()]


def wait_for(condition, what, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"waited in vain for {what}")
        time.sleep(0.05)


def running_task(index):
    """The job id once task `index` of the only job in the queue runs."""
    lines = [line.split("|") for line in queue("--format=%F|%K|%T")]
    for job, task, state in lines:
        if task == str(index) and state == "RUNNING":
            return job
    return None



def messages(stderr):
    """The scenarios' messages of a sweep: its last line (the sweep's end) and the progress lines
    that a local sweep slower than a few seconds (under the sanitizers) writes off a terminal
    left out."""
    lines = stderr.decode().splitlines()[:-1]
    return [line for line in lines
            if not re.fullmatch(r"pipesurge-batch: выполнено сценариев: \d+ из \d+ \(\d+ %\)", line)]

class SlurmSweepTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.assertEqual(queue(), [], "the cluster's queue is empty before a test")

    def path(self, name):
        return os.path.join(self.tmp, name)

    def test_a_3x3_sweep_in_tasks_of_3_is_the_local_sweep_byte_for_byte(self):
        # A folder name that a shell would split, expand or end at the quote; a modulus whose
        # runs fail, so that failed rows are compared too; a directive with blanks and quotes;
        # each task runs three scenarios, a failing one among them.
        sweep = [*answers(), "--sweep", "close=4,5,6", "--sweep", "modulus=1E32,2030,2500",
                 "--csv"]
        local = batch(*sweep, "-j", "4", "--out", self.path("local"))
        here = self.path("it's a $HOME `study`")
        comment = 'study "3x3" #1'
        slurm = batch(*sweep, *SLURM, "--per-task", "3", "--array-limit", "4", "--sbatch-arg",
                      f"--comment={comment}", "--out", here)
        self.assertEqual(local.returncode, 1, local.stderr.decode())
        self.assertEqual(slurm.returncode, 1, slurm.stderr.decode())
        self.assertEqual(sorted(messages(slurm.stderr)), sorted(messages(local.stderr)))
        self.assertEqual(slurm.stdout, b"")

        local_files, slurm_files = listing(self.path("local")), listing(here)
        for name, contents in local_files.items():
            self.assertEqual(slurm_files.get(name), contents, name)
        extra = sorted(set(slurm_files) - set(local_files))
        self.assertIn("SWEEP.sbatch", extra)
        self.assertTrue(all(name.startswith("SWEEP.") for name in extra), extra)
        self.assertEqual(sum(row[1] == "ok" for row in rows(here)), 6)
        self.assertIn(comment, queue("--states=all", "--format=%k"))

    def test_a_sweep_of_a_devices_column_is_the_local_sweep_byte_for_byte(self):
        devices = self.path("devices.csv")
        with open(devices, "w", encoding="utf-8") as f:
            f.write("name,kind,at_m,gas_volume_m3,area_m2,level_m,lowest_level_m,"
                    "highest_level_m\nvessel1,air_vessel,1180,1,1,0.8,0.1,1.6\n")
        sweep = [*answers(), "--engine", "moc", "--end", "0.1", "--devices", devices,
                 "--vessel1.level_m", "0.7", "--sweep", "vessel1.gas_volume_m3=0.5,2"]
        local = batch(*sweep, "--out", self.path("local"))
        slurm = batch(*sweep, *ONE_PER_TASK, "--out", self.path("slurm"))
        self.assertEqual(local.returncode, 0, local.stderr.decode())
        self.assertEqual(slurm.returncode, 0, slurm.stderr.decode())
        local_files, slurm_files = listing(self.path("local")), listing(self.path("slurm"))
        for name, contents in local_files.items():
            self.assertEqual(slurm_files.get(name), contents, name)
        self.assertIn("vessel1.gas_volume_m3=2/DEVICES.csv", slurm_files)

    def test_the_progress_line_counts_the_tasks_done_running_pending_and_failed(self):
        master, slave = pty.openpty()
        shown = bytearray()

        def read_terminal():
            try:
                while chunk := os.read(master, 4096):
                    shown.extend(chunk)
            except OSError:
                pass
        reader = threading.Thread(target=read_terminal)
        reader.start()
        # The program asks the queue once a second; a pair of tasks must run together for
        # longer than that to be seen running together (a run to 20 s took under one).
        result = subprocess.run(
            [BATCH, *answers(), "--sweep", "close=4,5,6,7", "--end", "60", *ONE_PER_TASK,
             "--array-limit", "2", "--out", self.path("study")], stderr=slave, timeout=TIMEOUT)
        os.close(slave)
        reader.join(timeout=10)
        os.close(master)
        self.assertEqual(result.returncode, 0)
        text = shown.decode()
        # What is seen depends on when the queue was asked; what every line must hold does not:
        # no task counted twice, never more running than the limit lets run.
        counts = [tuple(map(int, found)) for found in re.findall(
            r"сценарии: готово (\d+), идут (\d+), ждут (\d+), с ошибкой (\d+) из 4", text)]
        self.assertTrue(counts, text)
        for done, running, pending, failed in counts:
            self.assertLessEqual(done + running + pending, 4, counts)
            self.assertLessEqual(running, 2, counts)
            self.assertEqual(failed, 0, counts)
        self.assertIn(2, [running for _, running, _, _ in counts], counts)
        self.assertTrue(any(pending > 0 for _, _, pending, _ in counts), counts)
        self.assertEqual(counts[-1][0], 4, counts)
        self.assertTrue(text.endswith("\r" + " " * 78 + "\r"), text[-100:])

    def test_a_cancelled_task_is_named_in_its_row_and_retry_completes_it(self):
        for retry in [[], ["--retry", "1"]]:
            with self.subTest(retry=retry):
                out = self.path(f"study{len(retry)}")
                process = subprocess.Popen(
                    [BATCH, *answers(), "--sweep", "close=4,5,6", "--end", "20", *ONE_PER_TASK,
                     "--array-limit", "1", *retry, "--out", out],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                job = None

                def second_runs():
                    nonlocal job
                    job = running_task(1)
                    return job is not None
                wait_for(second_runs, "the second task to run")
                subprocess.run(["scancel", f"{job}_1"], check=True, timeout=60)
                stdout, stderr = process.communicate(timeout=TIMEOUT)
                statuses = [row[1] for row in rows(out)]
                if retry:
                    self.assertEqual(process.returncode, 0, stderr.decode())
                    self.assertEqual(statuses, ["ok", "ok", "ok"])
                    self.assertIn("(1)", stderr.decode())
                    self.assertTrue(os.path.exists(os.path.join(out, "close=5", "REZULT.BAS")))
                else:
                    self.assertEqual(process.returncode, 1, stderr.decode())
                    self.assertEqual(statuses,
                                     ["ok", f"задача Slurm {job}_1: CANCELLED", "ok"])
                    # The cancelled run leaves nothing of its own, or, where the signal came
                    # after its commit, the whole set a run commits (its neighbour's): never a
                    # part of one. Its folder may stay behind with only hidden entries.
                    def kept(folder):
                        path = os.path.join(out, folder)
                        names = os.listdir(path) if os.path.exists(path) else []
                        return sorted(n for n in names if not n.startswith("."))
                    self.assertIn(kept("close=5"), [[], kept("close=4")])
                    self.assertTrue(kept("close=4"))
                    self.assertIn(f"close=5: задача Slurm {job}_1: CANCELLED", stderr.decode())

    def test_no_wait_then_gather(self):
        sweep = [*answers(), "--sweep", "close=4,5", "--sweep", "p100=700,800"]
        local = batch(*sweep, "-j", "4", "--out", self.path("local"))
        self.assertEqual(local.returncode, 0, local.stderr.decode())
        out = self.path("later")
        submitted = batch(*sweep, *SLURM, "--array-limit", "1", "--no-wait", "--out", out)
        self.assertEqual(submitted.returncode, 0, submitted.stderr.decode())
        job = submitted.stdout.decode().strip()
        self.assertRegex(job, r"^\d+$")
        # Runs of 0.3 s reckoned: the four scenarios make one task, and it is said.
        self.assertRegex(submitted.stderr.decode(),
                         r"^pipesurge-batch: сценариев в задаче: до 4, задач: 1 \(.*--per-task N\)\n$")
        self.assertFalse(os.path.exists(os.path.join(out, "SWEEP.csv")))

        # Gathered while the tasks run, from another folder: what is there, the rest named.
        early = subprocess.run([BATCH, "--gather", out], capture_output=True, timeout=TIMEOUT,
                               cwd="/")
        self.assertEqual(early.returncode, 1, early.stderr.decode())
        self.assertRegex(early.stderr.decode(), r"p100=800\).*«не выполнен»")
        self.assertIn("не выполнен", [row[1] for row in rows(out)])

        wait_for(lambda: not queue(f"--jobs={job}"), "the job to end")
        gathered = batch("--gather", out, "--report")
        self.assertEqual(gathered.returncode, 0, gathered.stderr.decode())
        with open(os.path.join(self.path("local"), "SWEEP.csv"), "rb") as f:
            expected = f.read()
        with open(os.path.join(out, "SWEEP.csv"), "rb") as f:
            self.assertEqual(f.read(), expected)
        self.assertTrue(os.path.exists(os.path.join(out, "REPORT.html")))

        refused = batch("--gather", self.tmp)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("SWEEP.job.json", refused.stderr.decode())

    def test_a_dry_run_submits_nothing_and_its_script_submitted_by_hand_is_the_sweep(self):
        sweep = [*answers(), "--sweep", "close=4,5", "--sweep", "p100=700,800"]
        local = batch(*sweep, "--out", self.path("local"))
        self.assertEqual(local.returncode, 0, local.stderr.decode())
        jobs = queue("--states=all", "--format=%i")
        out = self.path("by hand")
        written = batch(*sweep, *SLURM, "--per-task", "3", "--dry-run", "--out", out)
        self.assertEqual(written.returncode, 0, written.stderr.decode())
        self.assertEqual(written.stderr, b"")
        self.assertEqual(queue("--states=all", "--format=%i"), jobs)
        self.assertEqual(sorted(os.listdir(out)), ["SWEEP.job.json", "SWEEP.sbatch", "SWEEP.tasks"])
        self.assertEqual(os.listdir(os.path.join(out, "SWEEP.tasks")), [])
        lines = written.stdout.decode().splitlines()
        self.assertIn("(сценариев: 4, задач: 2)", lines[0])
        # The command printed, run as it stands by a shell from another folder.
        submit = next(line for line in lines if "sbatch " in line)
        command = submit[submit.index("sbatch "):]
        self.assertEqual(command, f"sbatch '{out}/SWEEP.sbatch'")
        subprocess.run(["bash", "-c", command.replace("sbatch", "sbatch --wait --quiet", 1)],
                       check=True, timeout=TIMEOUT, cwd="/")
        gathered = batch("--gather", out)
        self.assertEqual(gathered.returncode, 0, gathered.stderr.decode())
        with open(os.path.join(self.path("local"), "SWEEP.csv"), "rb") as f:
            expected = f.read()
        with open(os.path.join(out, "SWEEP.csv"), "rb") as f:
            self.assertEqual(f.read(), expected)

    def test_ctrl_c_while_waiting_cancels_the_job_and_keeps_the_rows_done(self):
        out = self.path("study")
        process = subprocess.Popen(
            [BATCH, *answers(), "--sweep", "close=4,5,6,7", "--end", "20", *ONE_PER_TASK,
             "--array-limit", "1", "--out", out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wait_for(lambda: running_task(1), "the second task to run")
        process.send_signal(signal.SIGINT)
        stdout, stderr = process.communicate(timeout=TIMEOUT)
        self.assertEqual(process.returncode, 128 + signal.SIGINT, stderr.decode())
        self.assertEqual(queue(), [])
        self.assertEqual(stderr.decode(), "pipesurge-batch: серия прервана: выполнено сценариев "
                         f"1 из 4, остальные отмечены «не выполнен» в {out}/SWEEP.csv\n")
        self.assertEqual([row[1] for row in rows(out)], ["ok"] + ["не выполнен"] * 3)

    def test_without_slurm_or_refused_one_line_status_1_and_nothing_left(self):
        sweep = [*answers(), "--sweep", "close=4,5", *SLURM]
        jobs = queue("--states=all", "--format=%i")
        no_slurm = batch(*sweep, "--out", self.path("a"), env={**os.environ, "PATH": "/nowhere"})
        self.assertEqual(no_slurm.returncode, 1)
        message = no_slurm.stderr.decode()
        self.assertEqual(message.count("\n"), 1, message)
        self.assertRegex(message, r"^pipesurge-batch: .*sbatch.*No such file or directory")
        refused = batch(*sweep, "--partition", "nowhere", "--out", self.path("b"))
        self.assertEqual(refused.returncode, 1)
        message = refused.stderr.decode()
        self.assertEqual(message.count("\n"), 1, message)
        self.assertRegex(message, r"sbatch: error: .*[Pp]artition")
        self.assertEqual(queue("--states=all", "--format=%i"), jobs)
        self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    BATCH, EXAMPLE = (os.path.abspath(a) for a in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main()
