#!/usr/bin/env python3
"""The program's result files against the oracle's, byte for byte.

Usage: compare_test.py PIPESURGE REFERENCE_RUN EXAMPLE_FOLDER

For each pipeline the program runs as a user runs it (segment files in a scratch folder, the
seven answers piped in) and the oracle runs on the same files and answers in another folder;
REZULT.BAS and AUDAR.BAS must come out identical. Besides the bundled example, the test writes
pipelines of its own that reach what the example never does: several pieces and fittings of
other bores, a reference piece other than the first, pieces rough enough to go from laminar
straight to Altshul, laminar flow, the vapour floor at the inner nodes, a rise time of 0, a
negative one, a valve closing during the rise, a last segment without a valve fitting,
pressures and flows too large for the result pictures, and exact ties in their free form.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
REFERENCE = None
EXAMPLE = None

GRAVITY = 9.81  # m/s2
SEGMENTS = 100
RESULT_FILES = ("REZULT.BAS", "AUDAR.BAS")


def number(value):
    """A short decimal text of a value, as an engineer would type it: 20, 0.125, -98100.5."""
    text = f"{value:.9f}".rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def segment_text(n, title, pieces, reference, fittings, z_in, z_out, p_in, p_out):
    """One segment file, a group of fields per line, CR LF, code page 866."""
    if "," in title:
        title = f'"{title}"'
    lines = [f"{title}, {n}", f"{len(fittings)}, {len(pieces)}, {reference}"]
    lines += [", ".join(number(v) for v in piece) for piece in pieces]
    lines += [", ".join(number(v) for v in fitting) for fitting in fittings]
    lines.append(", ".join(number(v) for v in (z_in, z_out, p_in, p_out)))
    return "".join(line + "\r\n" for line in lines).encode("cp866")


def interpolate(profile, x):
    for (x0, z0), (x1, z1) in zip(profile, profile[1:]):
        if x0 <= x <= x1:
            return round(z0 + (z1 - z0) * (x - x0) / (x1 - x0), 2)
    raise ValueError(x)


def write_pipeline(folder, segment, profile, level, density):
    """Writes trub1..trub100.bas; segment(i) gives (title, pieces, reference, fittings).

    The node elevations follow `profile` (node number, elevation m); the initial pressures are
    those of the liquid at rest up to `level` m, so nodes above it start below zero gauge.
    """
    for i in range(1, SEGMENTS + 1):
        title, pieces, reference, fittings = segment(i)
        z_in, z_out = interpolate(profile, i - 1), interpolate(profile, i)
        p_in, p_out = (round(density * GRAVITY * (level - z), 1) for z in (z_in, z_out))
        with open(os.path.join(folder, f"trub{i}.bas"), "wb") as out:
            out.write(segment_text(i, title, pieces, reference, fittings, z_in, z_out, p_in, p_out))


# A hillside line of DN 100 to DN 150 with reducers: two to five pieces a segment, the reference
# piece moving among them, every fifth segment ending in a badly corroded piece (20 d / roughness
# = 2000, below 2320), zero to five fittings at three bores. It climbs 32 m to a summit at node
# 40, drops into a valley and climbs again to the outlet; water at rest up to 22 m leaves the
# summit and the last nodes below the vapour floor.
HILLSIDE_PROFILE = [(0, 0.0), (40, 32.0), (60, 12.0), (100, 36.0)]
BORES = [0.1, 0.125, 0.15, 0.125]
PIECE_LENGTHS = [3.5, 2.0, 4.5, 1.5, 2.5]
LOSSES = [0.35, 0.2, 1.5, 0.08, 0.6]


def hillside_segment(i, valve=True):
    bore = BORES[(i // 7) % len(BORES)]
    count = 2 + i % 4
    pieces = []
    for k in range(1, count + 1):
        d = bore if k % 2 else round(bore * 0.8, 4)
        roughness = d / 100 if (i % 5 == 0 and k == count) else 0.0001
        pieces.append((PIECE_LENGTHS[k - 1], d, roughness))
    reference = 1 + (i * 3) % count
    fittings = [(LOSSES[j], round(bore * (0.8, 1.0, 1.25)[(i + j) % 3], 4)) for j in range(i % 6)]
    if i == SEGMENTS:
        # The gate valve, a size above the line, is the last fitting; without it the valve
        # coefficient is never set and only the flow rule closes the line.
        fittings = [(0.35, bore), (0.3, round(bore * 1.25, 4))] if valve else []
    title = f"Склон, участок {i}" if i % 10 == 0 else f"Склон {i}"
    return title, pieces, reference, fittings


def hillside(folder):
    write_pipeline(folder, hillside_segment, HILLSIDE_PROFILE, level=22.0, density=1000.0)


def hillside_without_valve(folder):
    write_pipeline(folder, lambda i: hillside_segment(i, valve=False), HILLSIDE_PROFILE,
                   level=22.0, density=1000.0)


# A long descent of smooth DN 200 oil pipe, one or two pieces a segment, a bend here and there
# and the gate valve at the end; oil at rest up to the inlet level.
def descent_segment(i):
    if i % 3 == 0:
        pieces, reference = [(12.0, 0.2, 0.00005), (8.0, 0.19, 0.00005)], 2
    else:
        pieces, reference = [(20.0, 0.2, 0.00005)], 1
    fittings = [(0.25, 0.2)] if i % 9 == 0 else []
    if i == SEGMENTS:
        fittings = [(0.25, 0.2), (0.2, 0.25)]
    return f"Спуск {i}", pieces, reference, fittings


def descent(folder):
    write_pipeline(folder, descent_segment, [(0, 80.0), (50, 30.0), (100, 0.0)], level=80.0,
                   density=850.0)


# A flat penstock of 5 m bore driven hard, its end shut without a valve fitting: flows of one to
# two thousand cubic metres a second overflow the series picture in l/s. Such a flow times 1000
# has seventeen exact digits, the last one often a 5, so hundreds of them are exact ties at the
# sixteenth digit of the free form, which go to the even neighbour.
def penstock(folder):
    write_pipeline(folder, lambda i: (f"Водовод {i}", [(20.0, 5.0, 0.001)], 1, []),
                   [(0, 0.0), (100, 0.0)], level=0.0, density=1000.0)


def example(folder):
    for i in range(1, SEGMENTS + 1):
        name = f"trub{i}.bas"
        with open(os.path.join(EXAMPLE, name), "rb") as src, \
                open(os.path.join(folder, name), "wb") as dst:
            dst.write(src.read())


def example_answers():
    with open(os.path.join(EXAMPLE, "answers.txt")) as f:
        return f.read().split()


# name: (pipeline, the seven answers, texts that the oracle's files must hold for the case to
# still reach what it is there for). The answers: P100 kPa, rise time s, P200 kPa, valve closing
# time s, density kg/m3, viscosity St, modulus MPa.
CASES = {
    "example": (example, None, []),
    # The supply jumps to 150 kPa at once; the outlet, 21 m higher in head, drives the water
    # back over the summit in slow laminar flow of a viscous liquid; the valve shuts at 2 s and
    # the column tears away from it down to the floor.
    "hillside jump": (hillside, ["150", "0", "0", "2", "1000", "0.5", "2030"],
                      [("AUDAR.BAS", b"   -95.700")]),
    # 12 GPa at the inlet over 3 s, the line shut at 1 s halfway through the rise, no valve
    # fitting: pressures beyond both result pictures.
    "hillside pressed": (hillside_without_valve,
                         ["12000000", "3", "0", "1", "1000", "0.2", "2030"],
                         [("AUDAR.BAS", b"%"), ("REZULT.BAS", b"%")]),
    # A liquid of very low viscosity: turbulent everywhere, Blasius then Altshul; the supply is at
    # full pressure from the start (negative rise time).
    "descent": (descent, ["100", "-1", "20", "6.5", "850", "0.00001", "1500"], []),
    "penstock": (penstock, ["30000", "1", "0", "8", "1000", "0.01", "2030"],
                 [("AUDAR.BAS", b"%")]),
}


def first_difference(a, b):
    """The first differing line of two files, as a message."""
    lines_a, lines_b = a.split(b"\r\n"), b.split(b"\r\n")
    for k, (x, y) in enumerate(zip(lines_a, lines_b), start=1):
        if x != y:
            return f"line {k}:\n  program: {x.decode(errors='replace')}\n" \
                   f"  oracle:  {y.decode(errors='replace')}"
    return f"the program's file has {len(lines_a)} lines, the oracle's {len(lines_b)}"


class CompareTest(unittest.TestCase):
    def run_case(self, name):
        pipeline, answers, covers = CASES[name]
        answers = answers or example_answers()
        with tempfile.TemporaryDirectory() as tmp:
            segments, program_dir, oracle_dir = (os.path.join(tmp, d)
                                                 for d in ("segments", "program", "oracle"))
            for d in (segments, program_dir, oracle_dir):
                os.mkdir(d)
            pipeline(segments)
            pipeline(program_dir)
            answers_file = os.path.join(tmp, "answers.txt")
            with open(answers_file, "w") as f:
                f.write("".join(a + "\n" for a in answers))

            started = time.monotonic()
            with open(answers_file, "rb") as stdin:
                program = subprocess.Popen([PROGRAM], cwd=program_dir, stdin=stdin,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                oracle = subprocess.run([REFERENCE, segments, answers_file], cwd=oracle_dir,
                                        capture_output=True, timeout=240)
                _, program_err = program.communicate(timeout=240)
            print(f"{name}: {time.monotonic() - started:.1f} s", file=sys.stderr)
            self.assertEqual(program.returncode, 0, program_err.decode(errors="replace"))
            self.assertEqual(oracle.returncode, 0, oracle.stderr.decode(errors="replace"))

            files, differences = {}, []
            for result in RESULT_FILES:
                with open(os.path.join(program_dir, result), "rb") as f:
                    from_program = f.read()
                with open(os.path.join(oracle_dir, result), "rb") as f:
                    from_oracle = f.read()
                files[result] = from_oracle
                if from_program != from_oracle:
                    differences.append(
                        f"{result} differs at {first_difference(from_program, from_oracle)}")
            if differences:
                self.fail("\n".join(differences))
            for result, text in covers:
                self.assertIn(text, files[result], f"the case no longer reaches {text!r}")

    def test_example(self):
        self.run_case("example")

    def test_hillside_jump(self):
        self.run_case("hillside jump")

    def test_hillside_pressed(self):
        self.run_case("hillside pressed")

    def test_descent(self):
        self.run_case("descent")

    def test_penstock(self):
        self.run_case("penstock")


if __name__ == "__main__":
    PROGRAM, REFERENCE, EXAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
