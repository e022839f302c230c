#!/usr/bin/env python3
"""Writes the monster sheets into assets/Monsters: each
as rows of characters (palette lines "C=#rrggbb[aa]", a line "---", then the rows, first row on
top) and as the PNG drawn from them. Cells are 16 x 16 pixels; the characters' bodies stand on
the bottom row of their cell. Every shape gets a dark outline ('o') where it meets the clear.
  skeleton.png, ninja.png  one row facing left: standing, left foot forward, right foot forward
  bat.png      one row of three flaps: wings up, level, down
  cyclops.png  4 x 4 cells: columns facing down, up, left, right; rows the walk cycle
The slime is drawn from the pets' sheet "pet_slime" (scripts/pet-sprites.py)."""
import pathlib

from sprite_rows import grid, mirrored, side_by_side, write_sprite

OUT = pathlib.Path(__file__).resolve().parent.parent / "assets" / "Monsters"
CELL = 16

BAT_PALETTE = {"o": "#1c1426", "W": "#5a4274", "w": "#7a5c9a", "B": "#3a2a4c", "E": "#ec4040", "F": "#e8e0f0"}
BAT_BODY = [
    "......B..B......",
    "......BBBB......",
    "......BEEB......",
    "......BFFB......",
    ".......BB.......",
]
BAT_WINGS = {
    "up": [
        ".W............W.",
        ".WW..........WW.",
        "..WWw......wWW..",
        "...WWw....wWW...",
        "....WWw..wWW....",
    ],
    "level": [
        "................",
        "................",
        "WWWwww....wwwWWW",
        ".WWWWw....wWWWW.",
        "..W..W....W..W..",
    ],
    "down": [
        "................",
        "................",
        "....wWW..WWw....",
        "...wWWW..WWWw...",
        "..WWW.W..W.WWW..",
        ".WW..........WW.",
    ],
}

SKELETON_PALETTE = {"o": "#241c20", "B": "#e2decc", "b": "#b4ae9a", "E": "#1e181c", "D": "#78706a"}
SKELETON_TOP = [
    "......BBBB......",
    ".....BBBBBB.....",
    ".....EBEBBB.....",
    ".....BBBBBB.....",
    "......BDDB......",
    ".......BB.......",
    ".....BBBBBB.....",
    "....B.bBBb.B....",
    "....B.BBBB.B....",
    "......bBBb......",
    "......BBBB......",
]
NINJA_PALETTE = {"o": "#101018", "N": "#28283a", "n": "#3a3a52", "S": "#e8c4a0", "E": "#141414", "R": "#c42830"}
NINJA_TOP = [
    "......NNNN......",
    ".....NNNNNN.....",
    ".....SSSSNN.....",
    ".....EESENN.....",
    ".....NNNNNNR....",
    "......NNNNRR....",
    ".....nNNNNn.....",
    "....N.NNNN.N....",
    "....S.NNNN.S....",
    "......nNNn......",
    "......NNNN......",
]
WALK_LEGS = [
    ["......X..X......", "......X..X......", ".....XX.XX......"],
    [".....X...X......", "....X....X......", "...XX....XX....."],
    ["......X.X.......", ".....X..X.......", "....XX.XX......."],
]

CYCLOPS_PALETTE = {"o": "#2a1c14", "H": "#9a7a5e", "h": "#b8987a", "S": "#76583e", "W": "#f0ecdc",
                   "E": "#2860a0", "M": "#5a3c2c", "L": "#6a4a30", "B": "#4a3424"}
CYCLOPS_TOP = {
    "down": [
        "................",
        "......hhhh......",
        ".....hHHHHh.....",
        "....hHWWWWHh....",
        "....HWWEEWWH....",
        "....HWWEEWWH....",
        "....HHWWWWHH....",
        ".....HMMMMH.....",
        "...hHHHHHHHHh...",
        "..hHHHHHHHHHHh..",
        "..HH.HHBBHH.HH..",
        "..SS.HHHHHH.SS..",
        ".....LLLLLL.....",
    ],
    "up": [
        "................",
        "......hhhh......",
        ".....hHHHHh.....",
        "....hHHHHHHh....",
        "....HHHHHHHH....",
        "....HHHHHHHH....",
        "....HHHHHHHH....",
        ".....SHHHHS.....",
        "...hHHHHHHHHh...",
        "..hHHHHSSHHHHh..",
        "..HH.HHSSHH.HH..",
        "..SS.HHHHHH.SS..",
        ".....LLLLLL.....",
    ],
    "left": [
        "................",
        "......hhhh......",
        ".....hHHHHh.....",
        "....hWWWHHHh....",
        "....WEEWWHHH....",
        "....WEEWWHHH....",
        "....HWWWHHHH....",
        ".....MMHHHH.....",
        ".....hHHHHHh....",
        "....hHHHHHHHh...",
        "....HSHHHHHHH...",
        "....SS.HHHHH....",
        ".....LLLLLL.....",
    ],
}
CYCLOPS_LEGS = [
    [".....HHH.HHH....", ".....HHH.HHH....", "....BBBB.BBBB..."],
    [".....HHH..HHH...", "....HHH...HHH...", "....BBB....BBB.."],
    [".....HHH.HHH....", ".....HHH.HHH....", "....BBBB.BBBB..."],
    ["....HHH..HHH....", "...HHH...HHH....", "..BBB....BBB...."],
]


def place(rows, bottom_gap=0):
    """Centres the rows in a cell, standing `bottom_gap` rows above its bottom."""
    width = max(len(row) for row in rows)
    left = (CELL - width) // 2
    padded = ["." * left + row.ljust(width, ".") + "." * (CELL - width - left) for row in rows]
    top = CELL - len(padded) - bottom_gap
    return ["." * CELL] * top + padded + ["." * CELL] * bottom_gap


def outline(cell):
    grid = [list(row) for row in cell]
    for y, row in enumerate(cell):
        for x, char in enumerate(row):
            if char != ".":
                continue
            near = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
            if any(0 <= nx < CELL and 0 <= ny < CELL and cell[ny][nx] not in ".o" for nx, ny in near):
                grid[y][x] = "o"
    return ["".join(row) for row in grid]


def bat_frame(wings):
    rows = [list("." * CELL) for _ in range(CELL)]
    top = 5
    for y, row in enumerate(wings):
        for x, char in enumerate(row):
            if char != ".":
                rows[top + y][x] = char
    for y, row in enumerate(BAT_BODY):
        for x, char in enumerate(row):
            if char != ".":
                rows[top + 1 + y][x] = char
    return outline(["".join(row) for row in rows][1:] + ["." * CELL])


def walker_frames(top, leg):
    return [outline(place(top + [row.replace("X", leg) for row in legs], 1)) for legs in WALK_LEGS]


def cyclops_cell(facing, step):
    top = CYCLOPS_TOP["left" if facing == "right" else facing]
    legs = CYCLOPS_LEGS[step]
    rows = top + legs
    if facing == "left":
        rows = top + mirrored(legs)
    if facing == "right":
        rows = mirrored(top + mirrored(legs))
    return outline(place(rows))


FACINGS = ["down", "up", "left", "right"]


def main():
    for name, top, leg, palette in (("skeleton", SKELETON_TOP, "B", SKELETON_PALETTE),
                                    ("ninja", NINJA_TOP, "N", NINJA_PALETTE)):
        write_sprite(OUT, name, side_by_side(walker_frames(top, leg)), palette)
    bat = [bat_frame(BAT_WINGS[w]) for w in ("up", "level", "down")]
    write_sprite(OUT, "bat", side_by_side(bat), BAT_PALETTE)
    write_sprite(OUT, "cyclops", grid([[cyclops_cell(f, s) for s in range(4)] for f in FACINGS]), CYCLOPS_PALETTE)


if __name__ == "__main__":
    main()
