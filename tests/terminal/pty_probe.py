"""Runs the console probe in a pseudo-terminal and watches it through a terminal emulator.

The test plays the terminal: it keeps the slave side open too, so that it can read the
terminal's modes after the probe has gone.
"""

import codecs
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time

import pyte

ROWS = 30  # more than the screen's 25: the line below the screen is visible
COLUMNS = 80


class ProbeTerminal:
    def __init__(self, probe, mode, term="xterm", via_shell=False, size=(ROWS, COLUMNS),
                 cwd=None):
        """via_shell: the probe is started as a job of an interactive shell, which gives the
        terminal job control (Ctrl+Z, fg) as an operator has it. mode None: the program is
        started without arguments. size: the window's (rows, columns)."""
        rows, columns = size
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        # Read before the program can change them: once it runs, it may set its own at any time.
        self.initial_modes = termios.tcgetattr(self.slave)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                if cwd:
                    os.chdir(cwd)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.close(self.master)
                os.close(self.slave)
                env = dict(os.environ, TERM=term, PS1="$ ")
                if via_shell:
                    os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "--noediting", "-i"],
                              env)
                os.execve(probe, [probe] + ([mode] if mode else []), env)
            finally:
                os._exit(127)
        self.raw = bytearray()
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder("utf-8")()
        self.status = None
        if via_shell:
            self.type(("%s %s\n" % (probe, mode)).encode())

    def _pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.raw += data
        self.stream.feed(self.decoder.decode(data))
        return True

    def wait_for(self, predicate, timeout=10.0, what="the expected screen"):
        deadline = time.monotonic() + timeout
        while not predicate(self):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for %s; screen:\n%s" %
                                     (what, "\n".join(self.screen.display)))
            self._pump(min(left, 0.05))

    def wait_for_text(self, text, timeout=10.0):
        self.wait_for(lambda t: any(text in line for line in t.screen.display), timeout,
                      repr(text))

    def settle(self, quiet=0.15):
        """Reads until the probe has written nothing for a while."""
        while self._pump(quiet):
            pass

    def resize(self, rows, columns):
        """The operator resizes the window: the kernel tells the program (SIGWINCH), and the
        emulator takes the new size before it reads what the program draws for it."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen.resize(rows, columns)

    def rows(self):
        """Every row as shown, trailing blanks removed."""
        return [line.rstrip() for line in self.screen.display]

    def cursor(self):
        """(row, column) from 1."""
        return (self.screen.cursor.y + 1, self.screen.cursor.x + 1)

    def type(self, data, pause=0.0):
        os.write(self.master, data)
        if pause:
            time.sleep(pause)

    def row(self, row):
        """Row 1.. as shown, trailing blanks removed."""
        return self.screen.display[row - 1].rstrip()

    def char(self, row, column):
        return self.screen.buffer[row - 1][column - 1]

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                break
            if time.monotonic() > deadline:
                raise AssertionError("the probe did not end")
            self._pump(0.02)
        self.settle(0.05)
        if os.WIFEXITED(self.status):
            return os.WEXITSTATUS(self.status)
        return -os.WTERMSIG(self.status)

    def modes(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.master)
        os.close(self.slave)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def probe_path():
    return sys.argv.pop(1)


def frames(raw):
    """The frames in the raw output: each starts by hiding the cursor."""
    parts = bytes(raw).split(b"\x1b[?25l")
    return [b"\x1b[?25l" + p for p in parts[1:]]


def outside_sequences(raw):
    """The bytes the terminal prints, with the CSI sequences taken out."""
    out = bytearray()
    i = 0
    raw = bytes(raw)
    while i < len(raw):
        if raw[i] == 0x1B and i + 1 < len(raw) and raw[i + 1] == ord("["):
            i += 2
            while i < len(raw) and not 0x40 <= raw[i] <= 0x7E:
                i += 1
            i += 1
            continue
        out.append(raw[i])
        i += 1
    return bytes(out)
