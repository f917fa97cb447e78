"""Folders of network runs as pipesurge-batch --network leaves them (RUN.json with its member
"network", ENVELOPE.csv by element), written by the tests of the pictures and the report: a
small looped network with a pump, a valve, a tank, a device and an event, and a grid of about
1 000 pipes; WATCH.csv of a node and a link of the small one."""

import csv
import json
import os

ENVELOPE_HEADER = ["element", "kind", "head_max_m", "head_max_t_s", "head_min_m", "head_min_t_s",
                   "pressure_max_kPa", "pressure_max_t_s", "pressure_min_kPa", "pressure_min_t_s"]


def write_run(folder, nodes, links, pressures, rating=2500, events=(), devices=(), warnings=None,
              file="net.inp", watch=()):
    """nodes: (id, kind, x, y); links: (id, kind, from, to, vertices); pressures: id ->
    (highest kPa, its time, lowest kPa, its time)."""
    os.makedirs(folder, exist_ok=True)
    kinds = [n[1] for n in nodes] + [l[1] for l in links]
    network = {
        "file": file,
        **{kind + "s": kinds.count(kind)
           for kind in ("junction", "reservoir", "tank", "pipe", "pump", "valve")},
        "rating_kPa": rating,
        "map": {
            "nodes": [{"id": i, "kind": k, "x": x, "y": y} for i, k, x, y in nodes],
            "links": [{"id": i, "kind": k, "from": a, "to": b, "vertices": [list(v) for v in vs]}
                      for i, k, a, b, vs in links],
        },
        "events": [dict(e) for e in events],
        "devices": [dict(d) for d in devices],
        "watch": list(watch),
    }
    record = {
        "program": "pipesurge-batch", "version": "0.1.0", "segment_folder": "",
        "engine": "moc",
        "settings": {"end_s": 20, "engine": "moc", "friction": "quasi-steady"},
        "warnings": warnings or {"count": 0},
        "network": network,
    }
    with open(os.path.join(folder, "RUN.json"), "w", encoding="utf-8") as f:
        json.dump(record, f, indent=1)
    with open(os.path.join(folder, "ENVELOPE.csv"), "w", newline="", encoding="utf-8") as f:
        table = csv.writer(f, lineterminator="\n")
        table.writerow(ENVELOPE_HEADER)
        for element, kind in [(n[0], n[1]) for n in nodes] + [(l[0], l[1]) for l in links]:
            high, high_t, low, low_t = pressures[element]
            table.writerow([element, kind, round(high / 9.81, 3), high_t, round(low / 9.81, 3),
                            low_t, high, high_t, low, low_t])
    if watch:
        # A node's head and pressure, a link's flow, every 10 ms for 20 s; J4's pressure peaks
        # at 5.1 s.
        with open(os.path.join(folder, "WATCH.csv"), "w", newline="", encoding="utf-8") as f:
            table = csv.writer(f, lineterminator="\n")
            table.writerow(["t_s", "J4.head_m", "J4.pressure_kPa", "P2.flow_m3_s"])
            for step in range(2001):
                t = step / 100
                pressure = 2600 if step == 510 else 500 + 10 * (step % 7)
                table.writerow([t, round(pressure / 9.81, 3), pressure, 0.02])
    return record


SMALL_NODES = [("J1", "junction", 20, 50), ("J2", "junction", 40, 50),
               ("J3", "junction", 40, 20), ("J4", "junction", 60, 50),
               ("J5", "junction", 20, 20), ("R1", "reservoir", 0, 50), ("T1", "tank", 80, 50)]
SMALL_LINKS = [("P1", "pipe", "J1", "J2", []), ("P2", "pipe", "J2", "J4", [(50, 60)]),
               ("P3", "pipe", "J2", "J3", []), ("P4", "pipe", "J3", "J5", []),
               ("P5", "pipe", "J5", "J1", []), ("PU1", "pump", "R1", "J1", []),
               ("V1", "valve", "J4", "T1", [])]
# P2 above the rating of 2 500 kPa, P4 at the vapour pressure.
SMALL_PRESSURES = {
    "J1": (900, 1.2, 300, 3.4), "J2": (1800, 2.5, 100, 4.1), "J3": (1200, 2.9, 20, 5.0),
    "J4": (2600, 5.1, 150, 7.2), "J5": (1000, 3.0, 50, 6.0), "R1": (200, 0, 200, 0),
    "T1": (400, 6.0, 350, 8.0), "P1": (1850, 2.4, 90, 4.2), "P2": (2650.5, 5.2, 120, 7.1),
    "P3": (1300, 2.8, 10, 5.1), "P4": (1150, 3.1, -95.7, 6.3), "P5": (1000, 3.2, 40, 6.1),
    "PU1": (900, 0.1, 200, 0.0), "V1": (2600, 5.0, 150, 7.3)}
SMALL_EVENTS = [{"element": "V1", "kind": "valve", "action": "close", "start_s": 0,
                 "duration_s": 5}]
SMALL_DEVICES = [{"name": "vessel1", "kind": "air_vessel", "at": "J3"}]
SMALL_WARNINGS = {"count": 1, "rating": {"rating_Pa": 2500000, "elements_above": ["P2", "J4", "V1"],
                                         "margin_Pa": -150500}}


def small_network(folder, coordinates=True, rating=2500, watch=("J4", "P2")):
    nodes = SMALL_NODES if coordinates else [(i, k, None, None) for i, k, _, _ in SMALL_NODES]
    return write_run(folder, nodes, SMALL_LINKS, SMALL_PRESSURES, rating, SMALL_EVENTS,
                     SMALL_DEVICES, SMALL_WARNINGS, watch=watch)


def grid_network(folder, side=23):
    """A square grid of side × side junctions fed by a reservoir at a corner: 2·side·(side−1)
    pipes (1 012 for 23) and one more to the reservoir; a valve closing at the far corner."""
    nodes, links, pressures = [], [], {}
    for row in range(side):
        for column in range(side):
            node = f"J{row}_{column}"
            nodes.append((node, "junction", 100.0 * column, 100.0 * row))
            pressures[node] = (500 + 4 * (row + column), 2 + 0.01 * column, 100 - row, 3.0)
    nodes.append(("R1", "reservoir", -100.0, 0.0))
    nodes.append(("T1", "tank", 100.0 * side, 100.0 * (side - 1)))
    pressures["R1"] = (400, 0, 400, 0)
    pressures["T1"] = (450, 9, 420, 2)
    for row in range(side):
        for column in range(side):
            if column + 1 < side:
                links.append((f"H{row}_{column}", "pipe", f"J{row}_{column}",
                              f"J{row}_{column + 1}", []))
            if row + 1 < side:
                links.append((f"V{row}_{column}", "pipe", f"J{row}_{column}",
                              f"J{row + 1}_{column}", [(100.0 * column + 20, 100.0 * row + 50)]))
    links.append(("P0", "pipe", "R1", "J0_0", []))
    links.append(("VLV", "valve", f"J{side - 1}_{side - 1}", "T1", []))
    for i, link in enumerate(links):
        pressures[link[0]] = (600 + (i * 37) % 2500, 1 + (i % 17) * 0.1, 50 - (i * 13) % 140,
                              4 + (i % 11) * 0.2)
    events = [{"element": "VLV", "kind": "valve", "action": "close", "start_s": 1,
               "duration_s": 3}]
    devices = [{"name": "vessel1", "kind": "air_vessel", "at": "J11_11"}]
    return write_run(folder, nodes, links, pressures, 2500, events, devices)
