#!/usr/bin/env python3
"""Writes the arena layouts and the arena list into assets/Arenas/.

Usage: python3 scripts/make-arenas.py [output folder]

Every layout is a square zone grid of 128 x 128 cells of 0.5 units (64 x 64 units around the
arena centre), written as 128 rows of 128 letters, top row first, one letter per ground kind (the
legend is in the file). The ground is drawn from shapes below (plaza, paths, ponds, forest edge,
rocks and pillars, the outer wall); the "World" colliders are then derived from the grid by
merging the Water and Decor cells of each kind into rectangles, so grid and colliders always
agree. Chests are listed by hand per layout and checked against the grid. The output depends only
on this file: run it again after a change and commit what it writes.
"""

import json
import math
import os
import random
import sys

SIZE = 128
CELL = 0.5
HALF = SIZE * CELL / 2  # 32 units from the centre to the grid edge
WALL_CELLS = 2          # the outer wall: the two outermost cells on every side

LEGEND = {"G": "Grass", "P": "Path", "S": "Plaza", "W": "Water", "F": "Forest", "D": "Decor"}
SOLID = ("W", "D")

PLAZA_RADIUS = 5.5
FOREST_RADIUS = 27.5


def cell_centre(col, row):
    return ((col - SIZE / 2 + 0.5) * CELL, (SIZE / 2 - row - 0.5) * CELL)


def cell_of(x, y):
    return int(math.floor(x / CELL + SIZE / 2)), int(math.floor(SIZE / 2 - y / CELL))


class Grid:
    def __init__(self):
        self.cells = [["G"] * SIZE for _ in range(SIZE)]

    def paint(self, letter, inside):
        for row in range(SIZE):
            for col in range(SIZE):
                if inside(*cell_centre(col, row)):
                    self.cells[row][col] = letter

    def at(self, x, y):
        col, row = cell_of(x, y)
        if not (0 <= col < SIZE and 0 <= row < SIZE):
            return "F"
        return self.cells[row][col]

    def rows(self):
        return ["".join(row) for row in self.cells]


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def disc(cx, cy, r):
    return ellipse(cx, cy, r, r)


def segment(ax, ay, bx, by, half_width):
    """Cells within half_width of the segment from a to b."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2

    return inside


def ring(radius, half_width):
    return lambda x, y: abs(math.hypot(x, y) - radius) <= half_width


def forest_edge(seed):
    """Forest beyond the zone's start circle, its edge wobbling by up to a unit and a half."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0, math.tau), rng.randint(3, 7), rng.uniform(0.4, 0.8)) for _ in range(3)]

    def inside(x, y):
        angle = math.atan2(y, x)
        wobble = sum(amp * math.sin(freq * angle + phase) for phase, freq, amp in waves)
        return math.hypot(x, y) >= FOREST_RADIUS + wobble

    return inside


def outer_wall(x, y):
    limit = HALF - WALL_CELLS * CELL
    return abs(x) >= limit or abs(y) >= limit


def place_decor(grid, decor):
    """Marks each decor footprint (width and height in units, centred on its position) as Decor."""
    for item in decor:
        hw, hh = item["w"] / 2, item["h"] / 2
        grid.paint("D", lambda x, y, i=item: abs(x - i["x"]) < hw and abs(y - i["y"]) < hh)


def merged_boxes(grid, letter):
    """Rectangles covering exactly the cells of one letter: runs per row, stacked while equal."""
    open_runs = {}
    boxes = []
    for row in range(SIZE + 1):
        runs = set()
        if row < SIZE:
            col = 0
            while col < SIZE:
                if grid.cells[row][col] == letter:
                    start = col
                    while col < SIZE and grid.cells[row][col] == letter:
                        col += 1
                    runs.add((start, col))
                else:
                    col += 1
        for run in list(open_runs):
            if run not in runs:
                boxes.append((run, open_runs.pop(run), row))
        for run in runs:
            open_runs.setdefault(run, row)
    colliders = []
    for (start, end), top, bottom in sorted(boxes, key=lambda b: (b[1], b[0][0])):
        width, height = (end - start) * CELL, (bottom - top) * CELL
        left, upper = (start - SIZE / 2) * CELL, (SIZE / 2 - top) * CELL
        colliders.append({"kind": LEGEND[letter], "x": left + width / 2, "y": upper - height / 2,
                          "w": width, "h": height})
    return colliders


def loot(*rows):
    return [{"itemID": i, "minQuantity": lo, "maxQuantity": hi, "dropChance": p} for i, lo, hi, p in rows]


def chest(x, y, rows, open_range=2.0, max_drops=0, active=True, scale=1.0):
    return {"x": x, "y": y, "scale": scale, "active": active, "openRange": open_range, "maxDrops": max_drops,
            "loot": rows}


POTIONS = loot((5001, 1, 2, 0.8), (5002, 1, 1, 0.35), (5003, 1, 1, 0.2), (5004, 1, 1, 0.2))
GEAR = loot((1001, 1, 1, 0.4), (3001, 1, 1, 0.4), (4001, 1, 1, 0.4), (7001, 1, 1, 0.4), (1002, 1, 1, 0.15),
            (7002, 1, 1, 0.15))
WEAPONS = loot((2002, 1, 1, 0.3), (8001, 1, 1, 0.35), (10001, 1, 1, 0.35), (11001, 1, 1, 0.3), (2003, 1, 1, 0.08))
BOMBS = loot((6001, 1, 3, 0.7), (6002, 1, 1, 0.15), (5001, 1, 1, 0.5))
GREAT = loot((1003, 1, 1, 0.5), (3003, 1, 1, 0.5), (4003, 1, 1, 0.5), (7003, 1, 1, 0.5), (2004, 1, 1, 0.2),
             (5002, 1, 2, 1.0))


def meadow():
    """Green meadow: a paved plaza, four paths to the forest, two ponds, rocks and four pillars."""
    grid = Grid()
    grid.paint("F", forest_edge(11))
    for ax, ay, bx, by in ((0, 0, 0, 27), (0, 0, 0, -27), (0, 0, 27, 0), (0, 0, -27, 0)):
        grid.paint("P", segment(ax, ay, bx, by, 0.9))
    grid.paint("S", disc(0, 0, PLAZA_RADIUS))
    grid.paint("W", ellipse(-14.5, 13.0, 4.0, 2.6))
    grid.paint("W", ellipse(15.0, -13.0, 3.2, 3.2))
    grid.paint("W", ellipse(-12.0, -17.5, 2.4, 1.6))
    decor = [{"kind": "pillar", "x": x, "y": y, "w": 1.0, "h": 1.0}
             for x, y in ((7.0, 7.0), (-7.0, 7.0), (7.0, -7.0), (-7.0, -7.0))]
    decor += [{"kind": "rock", "x": x, "y": y, "w": w, "h": h} for x, y, w, h in (
        (-20.0, 4.0, 1.5, 1.0), (19.5, 8.5, 1.0, 1.0), (9.5, 19.0, 1.5, 1.5), (-8.5, -21.0, 1.0, 1.0),
        (21.0, -3.5, 1.5, 1.0), (-4.5, 16.5, 1.0, 1.0), (12.0, -21.5, 1.0, 1.5), (-22.5, -9.0, 1.0, 1.0))]
    place_decor(grid, decor)
    grid.paint("D", outer_wall)
    chests = [
        chest(4.0, 15.0, POTIONS),
        chest(-16.0, -3.0, GEAR, max_drops=2),
        chest(17.0, 3.5, WEAPONS, max_drops=1),
        chest(-3.5, -14.5, BOMBS),
        chest(-19.0, 17.5, GEAR, open_range=2.5, max_drops=2),
        chest(13.0, 14.0, POTIONS, active=False),
        chest(6.0, -18.0, WEAPONS, max_drops=1, active=False),
        chest(10.0, 4.0, GREAT, open_range=3.0, max_drops=4, scale=3.0),
    ]
    return grid, decor, chests


def mirefen():
    """Marsh: a ring road around the plaza with diagonal spokes, many pools and mossy stones."""
    grid = Grid()
    grid.paint("F", forest_edge(23))
    grid.paint("P", ring(15.0, 0.9))
    for angle in (45, 135, 225, 315):
        rad = math.radians(angle)
        grid.paint("P", segment(0, 0, 26 * math.cos(rad), 26 * math.sin(rad), 0.9))
    grid.paint("S", disc(0, 0, PLAZA_RADIUS))
    for cx, cy, rx, ry in ((0.0, 20.5, 3.5, 2.0), (0.0, -20.5, 3.0, 2.0), (20.5, 0.0, 2.0, 3.5),
                           (-20.5, 0.0, 2.2, 3.0), (9.0, 4.0, 1.6, 1.3), (-9.5, -3.5, 1.8, 1.2),
                           (-5.0, 10.0, 1.4, 1.4)):
        grid.paint("W", ellipse(cx, cy, rx, ry))
    decor = [{"kind": "rock", "x": x, "y": y, "w": w, "h": h} for x, y, w, h in (
        (6.5, -9.5, 1.0, 1.0), (-17.0, 8.0, 1.5, 1.0), (16.5, -8.0, 1.0, 1.5), (-8.0, -18.0, 1.5, 1.0),
        (10.0, 18.5, 1.0, 1.0), (-22.0, 14.0, 1.0, 1.0), (22.5, 12.5, 1.5, 1.0))]
    decor += [{"kind": "pillar", "x": x, "y": y, "w": 1.0, "h": 1.0} for x, y in ((0.0, 8.0), (0.0, -8.0))]
    place_decor(grid, decor)
    grid.paint("D", outer_wall)
    chests = [
        chest(12.5, 8.5, POTIONS),
        chest(-12.0, 9.5, WEAPONS, max_drops=1),
        chest(-13.0, -9.0, GEAR, max_drops=2),
        chest(11.5, -10.5, BOMBS),
        chest(0.0, 14.8, GEAR, open_range=2.5, max_drops=2, active=False),
        chest(21.0, -17.0, POTIONS, active=False),
        chest(-10.5, -7.5, GREAT, open_range=3.0, max_drops=4, scale=3.0),
    ]
    return grid, decor, chests


LAYOUTS = {"meadow": meadow, "mirefen": mirefen}

# Match id = index. Two rows of four, 100 units apart, the nearest 200 units from the tavern.
ARENAS = [{"layout": "meadow" if i % 2 == 0 else "mirefen", "center": [200.0 + 100.0 * (i % 4), -100.0 * (i // 4)]}
          for i in range(8)]


def check(name, grid, chests):
    for c in chests:
        ground = grid.at(c["x"], c["y"])
        if ground not in ("G", "P"):
            raise SystemExit(f"{name}: chest at ({c['x']}, {c['y']}) stands on {LEGEND[ground]}")
        reach = 0.75 * c["scale"]
        for dx in (-reach, 0.0, reach):
            for dy in (-reach, 0.0, reach):
                if grid.at(c["x"] + dx, c["y"] + dy) in SOLID:
                    raise SystemExit(f"{name}: chest at ({c['x']}, {c['y']}) touches a collider")
    great = [c for c in chests if c["scale"] >= 3]
    if len(great) != 1 or not 8 <= math.hypot(great[0]["x"], great[0]["y"]) <= 14:
        raise SystemExit(f"{name}: wants one great chest 8 to 14 from the centre")


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, build in LAYOUTS.items():
        grid, decor, chests = build()
        check(name, grid, chests)
        colliders = merged_boxes(grid, "W") + merged_boxes(grid, "D")
        layout = {"name": name, "size": SIZE, "cellSize": CELL, "legend": LEGEND, "rows": grid.rows(),
                  "colliders": colliders, "decor": decor, "chests": chests}
        with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as out:
            json.dump(layout, out, indent=1)
            out.write("\n")
    with open(os.path.join(folder, "arenas.json"), "w", encoding="utf-8") as out:
        json.dump({"arenas": [dict(matchId=i, **a) for i, a in enumerate(ARENAS)]}, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    write(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "Arenas"))
