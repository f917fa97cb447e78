#!/usr/bin/env python3
"""Writes the example pipeline: trub1.bas ... trub100.bas.

The line is a 2 km welded steel water main, pipe 219 x 6 mm (DN 200, inner diameter
0.207 m), from a pumping station to a reservoir, in 100 segments of 20 m. Both ends lie at
148.00 m; in between the route dips a few metres and rises again. The initial pressures
are those of water at rest filling the line up to the level of its ends (148.00 m), so the
line starts in hydrostatic balance with 0 kPa at both ends.

Usage: python3 make_pipeline.py [folder]   (default: the folder of this script)

The files are plain text in code page 866 with CR LF line ends, one group of fields per
line: title and title number; fitting count, piece count, reference piece; one line per
piece (length m, inner diameter m, roughness m); one line per fitting (loss coefficient,
diameter m); inlet elevation m, outlet elevation m, inlet pressure Pa, outlet pressure Pa.
"""

import os
import sys

SEGMENTS = 100
SEGMENT_LENGTH = 20.0  # m
DENSITY = 1000.0  # kg/m3, water
GRAVITY = 9.81  # m/s2
STATIC_LEVEL = 148.00  # m, level of the water at rest

D_MAIN = 0.207  # m, pipe 219 x 6
D_THICK = 0.199  # m, pipe 219 x 10 at the road and stream crossings
D_CONE = 0.183  # m, mean bore of a concentric reducer 219 x 168
D_NARROW = 0.159  # m, pipe 168 x 4.5 (DN 150) of the meter run and the line valve
ROUGH = 0.00015  # m, steel in service, light rust
ROUGH_NEW = 0.0001  # m, new steel of the repair piece

# Route profile: (distance from the inlet m, elevation m); linear in between.
PROFILE = [
    (0, 148.00),
    (300, 146.50),
    (600, 143.20),
    (800, 142.60),
    (1000, 144.00),
    (1200, 146.80),
    (1340, 147.20),
    (1500, 145.50),
    (1700, 143.80),
    (1860, 145.00),
    (2000, 148.00),
]

# Segments that are not one plain 20 m piece: (length, diameter, roughness) per piece,
# and the reference piece (1-based) whose bore gives the segment its flow area.
PIECES = {
    1: ([(1.2, 0.259, ROUGH), (0.6, 0.233, ROUGH), (18.2, D_MAIN, ROUGH)], 3),
    25: ([(11.5, D_MAIN, 0.0002), (8.5, D_MAIN, ROUGH_NEW)], 1),
    31: ([(4.0, D_MAIN, ROUGH), (12.0, D_THICK, ROUGH), (4.0, D_MAIN, ROUGH)], 1),
    40: ([(8.6, D_MAIN, ROUGH), (0.4, D_CONE, ROUGH), (2.0, D_NARROW, ROUGH),
          (0.4, D_CONE, ROUGH), (8.6, D_MAIN, ROUGH)], 1),
    55: ([(0.4, D_CONE, ROUGH), (0.6, D_NARROW, ROUGH), (0.4, D_CONE, ROUGH),
          (18.6, D_MAIN, ROUGH)], 4),
    70: ([(6.0, D_MAIN, ROUGH), (8.0, D_THICK, ROUGH), (6.0, D_MAIN, ROUGH)], 2),
}

BEND_90 = 0.35  # welded bend R = 1.5 D
BEND_45 = 0.22
BEND_SAG = 0.2  # bend at a change of grade
CONTRACTION = 0.08  # at the narrow bore
EXPANSION = 0.17  # (1 - (159/207)^2)^2, at the narrow bore

# Fittings of each segment: (loss coefficient, diameter m), in the order they are met.
FITTINGS = {
    1: [(0.5, D_MAIN), (0.1, D_MAIN)],  # entry from the header, reducer 273 x 219
    2: [(2.2, D_MAIN)],  # basket strainer, clean
    3: [(1.8, D_MAIN), (0.15, D_MAIN)],  # swing check valve, station gate valve
    4: [(BEND_90, D_MAIN)],
    15: [(BEND_SAG, D_MAIN)],
    30: [(BEND_SAG, D_MAIN)],
    31: [(BEND_45, D_MAIN), (BEND_45, D_MAIN)],
    40: [(CONTRACTION, D_NARROW), (0.3, D_NARROW), (EXPANSION, D_NARROW)],
    48: [(BEND_90, D_MAIN)],
    55: [(CONTRACTION, D_NARROW), (0.15, D_NARROW), (EXPANSION, D_NARROW)],
    60: [(BEND_SAG, D_MAIN)],
    67: [(BEND_SAG, D_MAIN)],
    70: [(BEND_45, D_MAIN), (BEND_45, D_MAIN), (BEND_45, D_MAIN), (BEND_45, D_MAIN)],
    75: [(BEND_SAG, D_MAIN)],
    82: [(BEND_90, D_MAIN)],
    85: [(BEND_SAG, D_MAIN)],
    90: [(0.12, D_MAIN)],  # tee of the air valve, run through
    93: [(BEND_SAG, D_MAIN)],
    # The last fitting of the last segment is the gate valve at the end of the line (open).
    100: [(BEND_90, D_MAIN), (0.2, D_MAIN)],
}

TITLES = {
    1: "Участок 1 - выход насосной",
    2: "Участок 2 - фильтр",
    3: "Участок 3 - обратный клапан",
    4: "Участок 4 - поворот трассы",
    25: "Участок 25 - ремонтная вставка",
    31: "Участок 31, переход под дорогой",
    40: "Участок 40 - узел учета",
    48: "Участок 48 - поворот трассы",
    55: "Участок 55 - линейная задвижка",
    70: "Участок 70, дюкер через ручей",
    82: "Участок 82 - поворот трассы",
    90: "Участок 90 - вантуз",
    100: "Участок 100 - концевая задвижка",
}


def elevation(x):
    """Elevation of the route at distance x from the inlet, m, to the centimetre."""
    for (x0, z0), (x1, z1) in zip(PROFILE, PROFILE[1:]):
        if x0 <= x <= x1:
            return round(z0 + (z1 - z0) * (x - x0) / (x1 - x0), 2)
    raise ValueError(f"distance {x} m is off the route")


def static_pressure(z):
    """Gauge pressure of water at rest up to STATIC_LEVEL, Pa, to 0.1 Pa."""
    return round(DENSITY * GRAVITY * (STATIC_LEVEL - z), 1)


def number(value):
    """Shortest decimal text of a value: 20, 0.207, 23053.5."""
    text = f"{value:.6f}".rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def title_field(title):
    # An unquoted title would end at its first comma.
    return f'"{title}"' if "," in title else title


def segment_text(n):
    pieces, reference = PIECES.get(n, ([(SEGMENT_LENGTH, D_MAIN, ROUGH)], 1))
    fittings = FITTINGS.get(n, [])
    assert abs(sum(p[0] for p in pieces) - SEGMENT_LENGTH) < 1e-9, n
    assert 1 <= len(pieces) <= 5 and len(fittings) <= 5 and 1 <= reference <= len(pieces), n
    z_in = elevation((n - 1) * SEGMENT_LENGTH)
    z_out = elevation(n * SEGMENT_LENGTH)

    def line(*fields):
        return ", ".join(fields)

    lines = [
        line(title_field(TITLES.get(n, f"Участок {n}")), str(n)),
        line(str(len(fittings)), str(len(pieces)), str(reference)),
    ]
    lines += [line(*(number(v) for v in piece)) for piece in pieces]
    lines += [line(*(number(v) for v in fitting)) for fitting in fittings]
    lines.append(line(number(z_in), number(z_out),
                      number(static_pressure(z_in)), number(static_pressure(z_out))))
    return "".join(text + "\r\n" for text in lines)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for n in range(1, SEGMENTS + 1):
        with open(os.path.join(folder, f"trub{n}.bas"), "wb") as out:
            out.write(segment_text(n).encode("cp866"))
    print(f"{SEGMENTS} segment files written to {folder}")


if __name__ == "__main__":
    main()
