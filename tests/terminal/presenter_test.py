"""The terminal presenter as a terminal shows it: colours, glyphs, frames of changed cells."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_probe import ProbeTerminal, frames, outside_sequences, probe_path  # noqa: E402

PROBE = None


class PresenterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One run of the probe: the first frames, then an answer and the last screen.
        with ProbeTerminal(PROBE, "colours") as term:
            term.wait_for_text("answer?")
            term.settle()
            cls.before_answer = bytes(term.raw)
            cls.shown = [term.row(r) for r in range(1, 10)]
            cls.cells = {name: term.char(2, column) for name, column in
                         (("red", 3), ("blue", 7), ("brown", 12), ("yellow", 18))}
            term.type(b"42\r")
            cls.status = term.wait_exit()
            cls.raw = bytes(term.raw)
            cls.final = [term.row(r) for r in range(1, 27)]
            cls.cursor = (term.screen.cursor.y + 1, term.screen.cursor.x + 1)

    def test_dos_colours_land_on_their_ansi_colours(self):
        self.assertEqual(self.shown[1], "  RED BLUE BROWN YELLOW")
        # pyte names ANSI 33 "brown"; the bright colours are the same names, bold.
        expected = {"red": ("red", "black", False), "blue": ("blue", "black", False),
                    "brown": ("brown", "black", False), "yellow": ("brown", "blue", True)}
        for name, (fg, bg, bold) in expected.items():
            cell = self.cells[name]
            self.assertEqual((cell.fg, cell.bg, cell.bold), (fg, bg, bold), name)

    def test_cp866_shows_as_its_glyphs(self):
        self.assertEqual(self.shown[3], "  Привет, мир")
        self.assertEqual(self.shown[4], "  smile ☺ end")

    def test_only_escape_sequences_carry_control_bytes(self):
        printed = outside_sequences(self.before_answer)
        controls = [b for b in printed if b < 0x20 or b == 0x7F]
        self.assertEqual(controls, [])
        self.assertNotIn(b"\x1b[?1049h", self.raw, "no alternate screen")
        self.assertNotIn(b"\x1b[?47h", self.raw)

    def test_the_first_frame_clears_and_a_later_frame_sends_only_what_changed(self):
        shown = frames(self.before_answer)
        self.assertIn(b"\x1b[2J", shown[0])
        self.assertIn("Привет".encode(), shown[0])
        # The probe's second frame changes one cell: row 7, column 3, to a green Z.
        self.assertEqual(shown[1], b"\x1b[?25l\x1b[7;3H\x1b[32;40mZ\x1b[7;4H\x1b[?25h")
        # The echo of one typed character and the "*" after the answer are one glyph each.
        after = frames(self.raw)[len(shown):]
        self.assertTrue(any(outside_sequences(f) == b"4" for f in after))
        self.assertTrue(any(outside_sequences(f) == b"*" for f in after))

    def test_the_last_screen_stays_and_the_prompt_follows_below_it(self):
        self.assertEqual(self.status, 0)
        self.assertEqual(self.final[0], "*")
        self.assertEqual(self.final[1], "  RED BLUE BROWN YELLOW")
        self.assertEqual(self.final[8], "answer? 42")
        self.assertEqual(self.final[19], "ANSWER=[42]")
        self.assertEqual(self.cursor, (26, 1))
        tail = self.raw[self.raw.rfind(b"ANSWER"):]
        self.assertIn(b"\x1b[0m", tail)
        self.assertTrue(tail.endswith(b"\x1b[?25h"), tail)


if __name__ == "__main__":
    PROBE = probe_path()
    unittest.main()
