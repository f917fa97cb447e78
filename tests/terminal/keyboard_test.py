"""Answer editing typed at a real terminal, and the terminal given back after a signal."""

import os
import signal
import sys
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_probe import ProbeTerminal, probe_path  # noqa: E402

PROBE = None
ESC_PAUSE = 1.0  # far beyond the keyboard's wait for the rest of a sequence, on a busy machine too


def answer_of(keys):
    """Types the keys (bytes, or (bytes, pause) pairs) and Enter; returns the answer shown."""
    with ProbeTerminal(PROBE, "colours") as term:
        term.wait_for_text("answer?")
        for key in keys:
            data, pause = key if isinstance(key, tuple) else (key, 0.02)
            term.type(data, pause)
        term.type(b"\r")
        status = term.wait_exit()
        length = term.row(19)
        text = "".join(term.row(r) for r in range(20, 25))
    assert status == 0, status
    assert length.startswith("LENGTH=") and text.startswith("ANSWER=[") and text.endswith("]")
    return text[len("ANSWER=["):-1], int(length[len("LENGTH="):])


class AnswerEditingTest(unittest.TestCase):
    def test_editing_keys(self):
        cases = [
            ("typed", [b"123.5"], "123.5"),
            ("backspace as DEL and as BS", [b"12345", b"\x7f", b"\x08", b"9"], "1239"),
            ("left arrow, both forms", [b"abc", b"\x1b[D", b"\x1bOD", b"x"], "ax"),
            ("lone esc", [b"abc", (b"\x1b", ESC_PAUSE), b"7"], "7"),
            ("unknown sequences ignored",
             [b"5", b"\x1b[A", b"\x1b[1;5D", b"\x1b[15~", b"\x1bOP", b"\x1b[?1;2$y", b"6"], "56"),
            ("editing an empty answer", [b"\x7f", b"\x1b[D", (b"\x1b", ESC_PAUSE), b"1"], "1"),
            ("control keys ignored", [b"1\t\x01\x022"], "12"),
            ("ctrl+d ends the input, the answer not given", [b"12\x04", b"3\r"], "(end of input)"),
            ("cyrillic", ["Я1".encode()], "Я1"),
        ]
        for name, keys, expected in cases:
            with self.subTest(name):
                self.assertEqual(answer_of(keys), (expected, len(expected)))

    def test_300_characters_keep_255_and_editing_still_works(self):
        typed = b"1234567890" * 30
        answer, length = answer_of([typed, b"\x7f", b"x"])
        self.assertEqual(length, 255)
        self.assertEqual(answer, (typed[:254] + b"x").decode())

    def test_echo_follows_the_typing(self):
        with ProbeTerminal(PROBE, "colours") as term:
            term.wait_for_text("answer?")
            term.type(b"12345\x7f\x7f")
            term.wait_for(lambda t: t.row(9) == "answer? 123", what="the echo of 123")
            term.type(b"\x1b", ESC_PAUSE)
            term.wait_for(lambda t: t.row(9) == "answer?", what="the erased answer")
            self.assertEqual((term.screen.cursor.y, term.screen.cursor.x), (8, 8))
            term.type(b"\r")
            self.assertEqual(term.wait_exit(), 0)


class SignalTest(unittest.TestCase):
    def test_signals_restore_the_terminal_and_set_the_status(self):
        cases = [("ctrl+c", lambda t: t.type(b"\x03"), 130),
                 ("sigterm", lambda t: os.kill(t.pid, signal.SIGTERM), 143),
                 ("sighup", lambda t: os.kill(t.pid, signal.SIGHUP), 129)]
        for name, send, status in cases:
            with self.subTest(name), ProbeTerminal(PROBE, "wait") as term:
                before = term.initial_modes
                term.wait_for_text("WAITING")
                term.settle()
                raw_modes = term.modes()
                self.assertFalse(raw_modes[3] & (termios.ICANON | termios.ECHO))
                send(term)
                self.assertEqual(term.wait_exit(), status)
                after = term.modes()
                self.assertTrue(after[3] & termios.ICANON and after[3] & termios.ECHO)
                self.assertEqual(after[:4], before[:4])
                # Colours reset, the cursor below the screen and visible.
                self.assertTrue(term.raw.endswith(b"\x1b[0m\x1b[25;1H\r\n\x1b[?25h"),
                                bytes(term.raw[-40:]))
                self.assertEqual((term.screen.cursor.y, term.screen.cursor.x), (25, 0))


class StopTest(unittest.TestCase):
    def test_a_stopped_run_gives_the_terminal_back_and_draws_again_when_continued(self):
        with ProbeTerminal(PROBE, "colours", via_shell=True) as term:
            term.wait_for_text("answer?")
            term.type(b"12")
            term.wait_for(lambda t: t.row(9) == "answer? 12", what="the echo of 12")
            term.settle()
            stop_at = len(term.raw)
            term.type(b"\x1a")  # Ctrl+Z
            term.wait_for(lambda t: b"Stopped" in bytes(t.raw[stop_at:]), what="the stop")
            # Colours reset, the cursor below the screen and visible, the modes as they were.
            self.assertIn(b"\x1b[0m\x1b[25;1H\r\n\x1b[?25h", bytes(term.raw[stop_at:]))
            modes = term.modes()
            self.assertTrue(modes[3] & termios.ICANON and modes[3] & termios.ECHO)

            continue_at = len(term.raw)
            term.type(b"fg\n")
            term.wait_for(lambda t: b"\x1b[2J" in bytes(t.raw[continue_at:]),
                          what="the whole screen drawn again")
            term.wait_for(lambda t: t.row(9) == "answer? 12", what="the answer drawn again")
            self.assertFalse(term.modes()[3] & (termios.ICANON | termios.ECHO))
            term.type(b"3\r")
            term.wait_for_text("ANSWER=[123]")


if __name__ == "__main__":
    PROBE = probe_path()
    unittest.main()
