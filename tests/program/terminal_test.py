"""The program in a terminal window of exactly 80x25, and resized while it runs: every screen's
last state reaches the terminal, nothing wraps, and the last screen stays where it was drawn.
A piped run of the same pipeline gives the screens to expect (its transcript)."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from pty_probe import ProbeTerminal  # noqa: E402

PROGRAM = None
ANSWERS = ["500", "2", "0", "5", "1000", "0.01", "2030"]
NOTICE = "Экран 80×25 не помещается в окне 60×20: видна только часть"


def segment(number):
    # Lengths that differ give every coefficient line its own text.
    return '"Segment %d",%d\r\n0,1,1\r\n%s,0.2,0.0001\r\n0,0,100000,100000\r\n' % (
        number, number, 20 + number / 2)


def replayed(raw, upto, size=(25, 80)):
    """The window as it stood before the frame that first shows `upto`."""
    with ProbeTerminal("/bin/true", None, size=size) as term:
        cut = raw.rfind(b"\x1b[?25l", 0, raw.find(upto.encode()))
        term.stream.feed(raw[:cut].decode())
        term.wait_exit()
        return term.rows()


def rows_ever_seen(raw, size=(25, 80)):
    """Every row the window showed at the end of some frame of the output."""
    seen = set()
    with ProbeTerminal("/bin/true", None, size=size) as term:
        term.wait_exit()
        start = 0
        while start < len(raw):
            end = raw.find(b"\x1b[?25l", start + 1)
            end = len(raw) if end < 0 else end
            term.stream.feed(raw[start:end].decode())
            seen.update(term.rows())
            start = end
    return seen


class ProgramWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = cls.tmp.name
        for n in range(1, 101):
            with open(os.path.join(cls.folder, "trub%d.bas" % n), "w") as f:
                f.write(segment(n))
        piped = subprocess.run([PROGRAM], cwd=cls.folder, input="\n".join(ANSWERS).encode(),
                               capture_output=True, timeout=120)
        assert piped.returncode == 0, piped.stderr
        # Loading, dialog and coefficients, run, end: each page ends with the screen as it stood.
        cls.pages = [p.split("\n") for p in piped.stdout.decode().rstrip("\n").split("\f\n")]
        cls.pages = [p[:-1] if p[-1] == "" else p for p in cls.pages]
        cls.end = cls.pages[3] + [""] * (25 - len(cls.pages[3]))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def start(self, size):
        term = ProbeTerminal(PROGRAM, None, size=size, cwd=self.folder)
        self.addCleanup(term.close)
        term.wait_for(lambda t: t.row(2).startswith("   Укажите"), what="the first question")
        return term

    def test_on_80x25_every_screen_is_seen_whole_and_the_last_stays_in_place(self):
        term = self.start((25, 80))
        term.type("\r".join(ANSWERS).encode() + b"\r")
        self.assertEqual(term.wait_exit(60), 0)
        self.assertEqual(term.rows(), self.end)
        self.assertEqual(term.cursor(), (13, 1))
        # The loading screen with the echo of the last segment file, and the run screen at the
        # end of the run, both reached the terminal before they were cleared.
        loading = self.pages[0][-24:] + [""]
        self.assertEqual(loading[23], "Segment 100    100")
        self.assertEqual(replayed(bytes(term.raw), "Укажите"), loading)
        run = self.pages[2] + [""] * (25 - len(self.pages[2]))
        self.assertIn("T(c)= 10.1000", run[0])
        self.assertEqual(replayed(bytes(term.raw), "ЗАКОНЧЕН"), run)
        # Lines that scroll off faster than the frames go were each on the window for a frame.
        seen = rows_ever_seen(bytes(term.raw))
        echo = ["Segment %-6d %d" % (n, n) for n in range(1, 101)]
        self.assertEqual([line for line in echo if line not in seen], [])
        coefficients = [line for line in self.pages[1] if line.startswith(" mu=")]
        self.assertEqual(len(coefficients), 100)
        self.assertEqual([line for line in coefficients if line not in seen], [])

    def test_a_window_resized_in_the_dialog_the_pause_and_the_run_is_drawn_again_at_once(self):
        term = self.start((25, 80))
        question = self.pages[1][1][:self.pages[1][1].rindex("? ") + 1]
        asking = ["", question] + [""] * 23

        term.resize(20, 60)
        small = ["", question[:60]] + [""] * 17 + [NOTICE]
        term.wait_for(lambda t: t.rows() == small, what="the question, cut, and the notice")
        term.resize(25, 80)
        term.wait_for(lambda t: t.rows() == asking, what="the question whole")

        # The coefficient screen is resized during its pause, not at the next screen.
        term.type("\r".join(ANSWERS).encode() + b"\r")
        coefficients = self.pages[1][-24:] + [""]
        term.wait_for(lambda t: t.rows() == coefficients, what="the last coefficient line")
        term.resize(20, 60)
        small = [row[:60].rstrip() for row in coefficients[:19]] + [NOTICE]
        term.wait_for(lambda t: t.rows() == small, what="the coefficients, cut, in the pause")

        term.wait_for(lambda t: t.row(1).startswith("   PАСХОДЫ"), what="the run screen")
        self.assertEqual(term.row(20), NOTICE)
        term.resize(25, 80)
        term.wait_for(lambda t: "(кПа)=" in t.row(13) and t.row(20) != NOTICE,
                      what="the run screen whole")

        self.assertEqual(term.wait_exit(60), 0)
        self.assertEqual(term.rows(), self.end)
        self.assertEqual(term.cursor(), (13, 1))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
