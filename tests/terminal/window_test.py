"""The console in windows of other sizes than the screen: exactly 80x25, smaller, larger, and
resized while the probe waits for a key or pauses."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_probe import ProbeTerminal, probe_path  # noqa: E402

PROBE = None

# The probe's "window" screen: every cell written, row r begins with its number.
FULL = ["%02d:" % r + "".join(str(c % 10) for c in range(4, 81)) for r in range(1, 26)]


def window_screen(answer=""):
    rows = list(FULL)
    rows[11] = ("answer? " + answer + FULL[11][8 + len(answer):]).rstrip()
    return rows


def notice(rows, columns):
    text = "Экран 80×25 не помещается в окне %d×%d: видна только часть" % (columns, rows)
    return text[:columns].rstrip()


def clipped(screen, rows, columns):
    """What a window smaller than the screen shows: the top left, the notice at its bottom."""
    return [r[:columns].rstrip() for r in screen[:rows - 1]] + [notice(rows, columns)]


class ResizeTest(unittest.TestCase):
    def test_each_size_shows_the_top_left_without_wrapping_and_a_resize_draws_it_all(self):
        with ProbeTerminal(PROBE, "window", size=(25, 80)) as term:
            # Exactly 80x25: the last cell written does not scroll the window.
            term.wait_for(lambda t: t.rows() == window_screen(), what="the full screen")
            self.assertEqual(term.cursor(), (12, 9))

            steps = [
                ("smaller while a key is awaited", (20, 60), None,
                 clipped(window_screen(), 20, 60), (12, 9)),
                ("the echo while small", (20, 60), b"7\r",
                 clipped(window_screen("7"), 20, 60), (13, 1)),
                ("larger during the pause", (30, 100), None,
                 window_screen("7") + [""] * 5, (13, 1)),
                ("a few rows and columns", (10, 40), None,
                 clipped(window_screen("7"), 10, 40), (9, 1)),
                ("back to 80x25", (25, 80), None, window_screen("7"), (13, 1)),
            ]
            for name, size, keys, shown, cursor in steps:
                with self.subTest(name):
                    term.settle()
                    term.resize(*size)
                    if keys:
                        term.type(keys)
                    term.wait_for(lambda t: t.rows() == shown, what=name)
                    term.settle()
                    self.assertEqual(term.rows(), shown)
                    self.assertEqual(term.cursor(), cursor)

            # A screen in use down to its last row, on a window of 25 rows: the prompt's line
            # can only come from scrolling it once.
            os.kill(term.pid, signal.SIGTERM)
            self.assertEqual(term.wait_exit(), 143)
            self.assertEqual(term.rows(), window_screen("7")[1:] + [""])
            self.assertEqual(term.cursor(), (25, 1))


class LastScreenTest(unittest.TestCase):
    def test_the_last_screen_stays_where_it_was_drawn_with_the_prompt_below_it(self):
        # The probe's "pages": 27 lines scroll, "answer? " on row 25, then "done" on row 12.
        asking = ["line %d" % n for n in range(4, 28)] + ["answer?"]
        done = [""] * 11 + ["  done"] + [""] * 13
        cases = [((25, 80), asking, done),
                 ((20, 60), clipped(asking, 20, 60), done[:20])]
        for size, shown, last in cases:
            with self.subTest("%dx%d" % (size[1], size[0])), \
                    ProbeTerminal(PROBE, "pages", size=size) as term:
                term.wait_for(lambda t: t.rows() == shown, what="the lines and the question")
                term.type(b"42\r")
                self.assertEqual(term.wait_exit(), 0)
                self.assertEqual(term.rows(), last)
                self.assertEqual(term.cursor(), (13, 1))


if __name__ == "__main__":
    PROBE = probe_path()
    unittest.main()
