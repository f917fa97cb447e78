"""The probe with its output redirected: a plain transcript in pages, never an escape sequence."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_probe import ProbeTerminal, probe_path  # noqa: E402

PROBE = None

# The probe's "pages": 27 lines, "answer? " at the bottom row, a clear, "done" at row 12.
# Lines 1-4 scroll off as they go (the answer's line end scrolls the fourth); the clear copies
# the 24 rows still on the screen; a form feed line starts the second page, the last screen.
EXPECTED = ("line 1 ☺ Привет, мир\n" + "".join("line %d\n" % i for i in range(2, 28)) +
            "answer? 42\n" + "\f\n" + "\n" * 11 + "  done\n")


class TranscriptTest(unittest.TestCase):
    def run_probe(self, answers, stdout=subprocess.PIPE):
        return subprocess.run([PROBE, "pages"], input=answers, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=20, env=dict(os.environ, TERM="xterm"))

    def test_piped_output_is_the_pages_of_the_run(self):
        done = self.run_probe(b"42\r\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn(b"\x1b", done.stdout)
        self.assertEqual(done.stdout.decode(), EXPECTED)

    def test_end_of_input_is_an_empty_answer(self):
        done = self.run_probe(b"")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode(), EXPECTED.replace("answer? 42", "answer?"))

    def test_a_closed_output_ends_the_run_with_a_message(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            done = self.run_probe(b"42\n", stdout=write_end)
        finally:
            os.close(write_end)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "стандартный вывод закрыт, расчёт прерван\n")

    def test_a_dumb_terminal_gets_the_transcript_and_types_the_answer(self):
        with ProbeTerminal(PROBE, "pages", term="dumb") as term:
            term.wait_for_text("line 3")  # the rows scrolled off come before the question
            term.type(b"4\x7f42\r")
            self.assertEqual(term.wait_exit(), 0)
            self.assertNotIn(b"\x1b", term.raw)
            self.assertEqual(bytes(term.raw).decode(), EXPECTED.replace("\n", "\r\n"))


if __name__ == "__main__":
    PROBE = probe_path()
    unittest.main()
