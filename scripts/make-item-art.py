#!/usr/bin/env python3
"""Writes the item icons into assets/Items/<Kind>/<name>.txt, one file per slot sprite of
assets/Items/items.json, the worn pictures of every wearable into assets/Items/Worn and the
equipment window's empty-slot pictures into assets/Items/Empty.

Usage: python3 scripts/make-item-art.py [--preview sheet.png]

Every icon is 16 x 16 pixels, painted below from a few shapes (blades, flasks, shields, heads...)
in palette letters, then outlined: every empty pixel touching a painted one (also diagonally)
becomes 'O'. One shape serves several items of a kind; each item recolours it. The files use the
loot sprite format (palette lines "A=#rrggbb", a line "---", then the rows, top row first). An
item's drop sprite shares its icon unless a file of the drop's own name exists. The output depends
only on this file and items.json: run it again after a change and commit what it writes.
"""

import json
import math
import os
import sys

from pixel_png import png_bytes

SIZE = 16
OUTLINE = "#1e1512"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


class Canvas:
    def __init__(self, size=SIZE):
        self.size = size
        self.cells = [["." for _ in range(size)] for _ in range(size)]

    def px(self, x, y, letter):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.cells[y][x] = letter

    def rect(self, x0, y0, x1, y1, letter):
        for y in range(round(y0), round(y1) + 1):
            for x in range(round(x0), round(x1) + 1):
                self.px(x, y, letter)

    def disc(self, cx, cy, r, letter):
        for y in range(self.size):
            for x in range(self.size):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px(x, y, letter)

    def ellipse(self, cx, cy, rx, ry, letter):
        for y in range(self.size):
            for x in range(self.size):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.px(x, y, letter)

    def line(self, x0, y0, x1, y1, letter):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(steps + 1):
            t = i / steps if steps else 0.0
            self.px(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), letter)

    def diagonal(self, start, length, letters):
        """A band running up-right from (start x, start y): each step one pixel right and one up,
        `letters` across it from its lower-left to its upper-right side."""
        x, y = start
        for i in range(length):
            for k, letter in enumerate(letters):
                self.px(x + i + k, y - i, letter)

    def outlined(self):
        rows = [row[:] for row in self.cells]
        for y in range(self.size):
            for x in range(self.size):
                if self.cells[y][x] != ".":
                    continue
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        nx, ny = x + dx, y + dy
                        if 0 <= nx < self.size and 0 <= ny < self.size and self.cells[ny][nx] not in ".O":
                            rows[y][x] = "O"
        return ["".join(row) for row in rows]


# ---- Shapes: each paints a canvas in the letters A a H (main, shade, shine), B b (second),
# ---- C c (accent), K (dark detail), W (white).

def blade(c, length, width_letters, guard_half, grip):
    # Grip and pommel at the lower left, blade up to the right.
    gx, gy = 2 + grip, 13 - grip
    c.diagonal((gx + 1, gy - 1), length, width_letters)
    for k in range(-guard_half, guard_half + 1):
        c.px(gx + 1 + k, gy + k, "B")
    for i in range(grip):
        c.px(gx - i, gy + i + 1, "b")
    c.px(gx - grip, gy + grip + 1, "C")


def sword(c):
    blade(c, 8, "aAH", 2, 2)


def dagger(c):
    blade(c, 6, "AH", 2, 2)


def greatsword(c):
    blade(c, 8, "aAAH", 3, 2)


def vest(c):
    c.rect(4, 3, 11, 13, "A")
    c.rect(2, 3, 4, 8, "A")
    c.rect(11, 3, 13, 8, "A")
    c.rect(6, 3, 9, 5, ".")
    c.rect(7, 6, 8, 6, ".")
    c.rect(4, 9, 4, 13, "a")
    c.rect(11, 9, 11, 13, "a")
    c.rect(5, 10, 10, 10, "B")
    c.px(8, 10, "C")
    c.rect(5, 4, 5, 8, "H")


def shield(c):
    for y in range(2, 15):
        half = 6 if y < 9 else max(0, 6 - (y - 8))
        c.rect(8 - half, y, 7 + half, y, "B")
        if half > 1 and 3 <= y <= 13:
            c.rect(9 - half, y, 6 + half, y, "A")
    c.rect(7, 4, 8, 11, "C")
    c.rect(4, 6, 11, 7, "C")
    c.rect(3, 3, 3, 7, "H")


def tower(c):
    c.rect(3, 1, 12, 14, "B")
    c.rect(4, 2, 11, 13, "A")
    c.rect(4, 2, 4, 13, "H")
    c.rect(11, 2, 11, 13, "a")
    for y in (4, 8, 12):
        c.rect(5, y, 10, y, "a")
    c.px(7, 7, "C")
    c.px(8, 7, "C")


def helm(c):
    c.ellipse(7.5, 8, 5.5, 6, "A")
    c.rect(2, 8, 13, 14, "A")
    c.rect(3, 9, 12, 9, "K")
    c.rect(7, 9, 8, 13, "a")
    c.rect(4, 4, 4, 7, "H")
    c.rect(2, 14, 13, 14, "a")


def plumed_helm(c):
    helm(c)
    c.rect(7, 0, 9, 2, "C")
    c.rect(10, 1, 11, 3, "C")


def cap(c):
    c.ellipse(7.5, 9, 6, 5, "A")
    c.rect(1, 9, 14, 14, ".")
    c.rect(1, 10, 14, 11, "B")
    c.rect(3, 6, 4, 8, "H")
    c.rect(7, 4, 8, 9, "a")


def goggles(c):
    c.rect(0, 7, 15, 8, "B")
    c.disc(4.5, 7.5, 3, "A")
    c.disc(11, 7.5, 3, "A")
    c.disc(4.5, 7.5, 1.6, "C")
    c.disc(11, 7.5, 1.6, "C")
    c.px(4, 6, "W")
    c.px(10, 6, "W")


def crown(c):
    c.rect(2, 8, 13, 12, "A")
    for x in (2, 7, 8, 13):
        c.line(x, 8, x, 3 if x in (2, 13) else 2, "A")
    c.line(3, 7, 5, 5, "A")
    c.line(12, 7, 10, 5, "A")
    c.rect(2, 12, 13, 12, "a")
    c.px(5, 10, "C")
    c.px(10, 10, "C")
    c.rect(7, 9, 8, 10, "B")
    c.rect(3, 9, 3, 10, "H")


def flask(c, radius):
    cy = 15 - radius - 1
    c.disc(7.5, cy, radius, "A")
    c.rect(6, cy - radius - 3, 9, cy - radius + 1, "B")
    c.rect(6, cy - radius - 4, 9, cy - radius - 3, "C")
    c.rect(4, int(cy) - 1, 11, int(cy) - 1, "H")
    c.ellipse(7.5, cy + radius * 0.5, radius * 0.8, radius * 0.35, "a")
    c.px(5, int(cy - radius * 0.5), "W")


def small_flask(c):
    flask(c, 4)


def big_flask(c):
    flask(c, 5.5)


def bomb(c, radius):
    cx, cy = 7, 15 - radius - 0.5
    c.disc(cx, cy, radius, "A")
    c.disc(cx - radius * 0.4, cy - radius * 0.4, radius * 0.35, "H")
    top = round(cy - radius)
    c.rect(6, top - 1, 8, top, "B")
    c.line(9, top - 1, 11, top - 3, "b")
    c.px(12, top - 4, "C")
    c.px(11, top - 5, "c")
    c.px(13, top - 3, "c")


def small_bomb(c):
    bomb(c, 4)


def big_bomb(c):
    bomb(c, 5)


def boot(c):
    c.rect(5, 2, 10, 11, "A")
    c.rect(5, 10, 14, 13, "A")
    c.rect(5, 13, 14, 13, "b")
    c.rect(5, 3, 10, 3, "B")
    c.rect(6, 4, 6, 10, "H")
    c.rect(10, 10, 14, 10, "a")


def bow(c):
    for y in range(1, 15):
        t = (y - 7.5) / 7.0
        x = round(10 - 6 * math.cos(t * math.pi / 2.2))
        c.px(x, y, "A")
        c.px(x + 1, y, "a")
    c.line(11, 1, 11, 14, "W")
    c.rect(4, 6, 5, 9, "B")
    c.px(10, 1, "C")
    c.px(10, 14, "C")


def staff(c):
    c.diagonal((2, 14), 9, "bB")
    c.disc(12, 3.5, 2.6, "A")
    c.px(11, 2, "H")
    c.px(12, 3, "W")
    c.px(9, 7, "C")
    c.px(10, 6, "C")


def axe(c):
    c.diagonal((2, 14), 11, "bB")
    c.ellipse(10.5, 4.5, 3.5, 3, "A")
    c.line(8, 2, 13, 7, "a")
    c.px(13, 2, "H")
    c.px(12, 1, "H")


def hammer(c, head):
    c.diagonal((2, 14), 9, "bB")
    cx, cy = 11, 5
    for i in range(-head, head + 1):
        for j in range(-1, 2):
            c.px(cx + i + j, cy + i - j, "A")
            c.px(cx + i + j + 1, cy + i - j, "A")
    c.line(cx - head, cy - head, cx - head + 1, cy - head, "H")
    c.px(cx, cy, "C")


def war_hammer(c):
    hammer(c, 2)


def maul(c):
    hammer(c, 3)


def turret(c):
    c.rect(3, 10, 12, 14, "B")
    c.rect(3, 14, 12, 14, "b")
    c.disc(7.5, 8, 3.5, "A")
    c.rect(8, 6, 15, 7, "a")
    c.px(6, 7, "C")
    c.rect(4, 11, 4, 13, "H")


def healer(c):
    c.rect(3, 10, 12, 14, "B")
    c.rect(3, 14, 12, 14, "b")
    c.disc(7.5, 6, 4.5, "A")
    c.rect(7, 3, 8, 9, "C")
    c.rect(5, 5, 10, 6, "C")
    c.px(5, 3, "W")


def bone(c):
    c.diagonal((3, 12), 9, "AA")
    for x, y in ((2, 12), (3, 14), (12, 2), (14, 3)):
        c.disc(x, y, 1.6, "A")
    c.diagonal((4, 12), 8, "H")


def wing(c):
    c.line(2, 3, 13, 3, "B")
    for x in range(3, 14):
        depth = 4 + round(5 * math.sin((x - 3) / 10 * math.pi))
        scallop = 1 if (x - 3) % 4 in (0, 3) else 0
        c.rect(x, 4, x, 4 + depth - scallop, "A")
    c.line(3, 4, 13, 4, "a")
    for x in (6, 10):
        c.line(x, 4, x - 1, 9, "a")


def gel(c):
    c.ellipse(7.5, 10, 6.5, 4.5, "A")
    c.ellipse(7.5, 7, 4, 4, "A")
    c.ellipse(7.5, 12, 6, 2, "a")
    c.px(5, 6, "W")
    c.rect(5, 7, 6, 7, "H")


def eye(c):
    c.disc(7.5, 8, 6, "W")
    c.disc(8.5, 8, 3.2, "A")
    c.disc(8.5, 8, 1.5, "K")
    c.px(7, 6, "W")
    c.line(3, 13, 1, 15, "C")
    c.line(5, 14, 5, 15, "C")


def head(c):
    c.disc(7.5, 8.5, 5.5, "A")
    c.px(5, 8, "K")
    c.px(10, 8, "K")
    c.rect(6, 11, 9, 11, "a")


def hair_look(c):
    head(c)
    c.ellipse(7.5, 4.5, 6.5, 3.5, "B")
    c.rect(1, 5, 2, 10, "B")
    c.rect(13, 5, 14, 10, "B")
    c.px(4, 3, "C")


def bandana_look(c):
    head(c)
    c.ellipse(7.5, 4.5, 6, 3, "B")
    c.rect(2, 5, 13, 6, "B")
    c.px(6, 4, "C")
    c.px(9, 3, "C")
    c.line(13, 6, 15, 9, "b")


def bearded_look(c):
    head(c)
    c.ellipse(7.5, 4, 5.5, 2.5, "B")
    c.ellipse(7.5, 12, 5, 3.5, "B")
    c.rect(6, 10, 9, 10, "K")
    c.px(5, 8, "K")
    c.px(10, 8, "K")


def sparks(c):
    for cx, cy, r in ((5, 5, 3), (11, 10, 2), (4, 12, 1)):
        c.line(cx - r, cy, cx + r, cy, "A")
        c.line(cx, cy - r, cx, cy + r, "A")
        c.px(cx, cy, "W")
    c.px(12, 3, "H")
    c.px(9, 14, "H")


def trail(c):
    for i in range(5):
        c.disc(3 + i * 2.2, 12 - i * 2.2, 1 + i * 0.45, "a" if i < 2 else "A")
    c.disc(12, 3.5, 2.5, "H")
    c.px(12, 3, "W")


def aura(c):
    c.disc(7.5, 7.5, 7, "a")
    c.disc(7.5, 7.5, 5, ".")
    c.disc(7.5, 7.5, 3, "A")
    c.px(6, 6, "H")
    for x, y in ((1, 2), (14, 4), (2, 13), (13, 13)):
        c.px(x, y, "C")


def face(c):
    c.disc(7.5, 7.5, 6.8, "A")
    c.disc(5.5, 5.5, 2, "H")


def happy_face(c):
    face(c)
    c.rect(5, 5, 5, 6, "K")
    c.rect(10, 5, 10, 6, "K")
    c.line(4, 9, 6, 11, "K")
    c.line(7, 11, 8, 11, "K")
    c.line(9, 11, 11, 9, "K")


def angry_face(c):
    face(c)
    c.line(3, 4, 6, 5, "K")
    c.line(12, 4, 9, 5, "K")
    c.px(5, 6, "K")
    c.px(10, 6, "K")
    c.line(5, 11, 6, 10, "K")
    c.line(7, 10, 8, 10, "K")
    c.line(9, 10, 10, 11, "K")


def shades(c):
    face(c)
    c.rect(2, 5, 13, 5, "K")
    c.rect(3, 6, 6, 7, "K")
    c.rect(9, 6, 12, 7, "K")
    c.px(4, 6, "W")
    c.px(10, 6, "W")
    c.line(5, 10, 10, 10, "K")


def wink(c):
    face(c)
    c.rect(5, 5, 5, 6, "K")
    c.line(9, 6, 11, 6, "K")
    c.line(4, 9, 6, 11, "K")
    c.line(7, 11, 8, 11, "K")
    c.line(9, 11, 11, 9, "K")


def shocked_face(c):
    face(c)
    c.disc(5, 5.5, 1.2, "W")
    c.disc(10, 5.5, 1.2, "W")
    c.px(5, 5, "K")
    c.px(10, 5, "K")
    c.ellipse(7.5, 10.5, 1.6, 2, "K")


def scar(c):
    face(c)
    c.rect(5, 5, 5, 6, "K")
    c.rect(10, 5, 10, 6, "K")
    c.line(6, 10, 9, 10, "K")
    c.line(9, 2, 12, 8, "C")
    for x, y in ((9, 4), (10, 6), (11, 7)):
        c.px(x + 1, y - 1, "C")


SHAPES = {name: fn for name, fn in globals().items() if callable(fn) and name not in (
    "Canvas", "blade", "flask", "bomb", "hammer", "head", "face", "main", "png", "palette_of",
    "write_preview")}

# ---- Colours: (main, shade, shine) and further letters per item.

METALS = {
    "bronze": ("#c58b45", "#8a5a2c", "#ecc488"),
    "iron": ("#aab4be", "#6f7a86", "#e6ecf2"),
    "venom": ("#6dc24a", "#3d7a2a", "#b8ec8e"),
    "frost": ("#8fd6f2", "#4c93c0", "#e4f8ff"),
    "gold": ("#f2c45a", "#b8862d", "#fff1b8"),
    "ember": ("#ef6b3a", "#a83a22", "#ffc08a"),
    "leather": ("#9a6438", "#6b4226", "#c8925e"),
    "wood": ("#a8743e", "#74502a", "#d4a468"),
    "dark": ("#5a5470", "#38334a", "#8c86a6"),
    "red": ("#d8453e", "#9a2a26", "#f49a8e"),
    "blue": ("#4a78d8", "#2c4a9a", "#9cc0f8"),
    "green": ("#58b048", "#347a2c", "#a8e48e"),
    "purple": ("#9a5ad0", "#643a94", "#d0a8f2"),
    "bone": ("#e6dcc2", "#b0a488", "#fffaf0"),
    "skin": ("#f0c094", "#c8906a", "#ffe0c0"),
    "slime": ("#72d872", "#3e9a48", "#c8f8c0"),
}

GRIP = {"B": "#c8a040", "b": "#5a3a22", "C": "#c8a040"}

ITEMS = {
    1001: ("vest", "leather", {"B": "#5a3a22", "C": "#c8a040"}),
    1002: ("vest", "iron", {"B": "#6b4226", "C": "#aab4be"}),
    1003: ("vest", "iron", {"A": "#c8d0da", "B": "#3a5aa8", "C": "#f2c45a"}),
    1004: ("vest", "venom", {"A": "#5a8a4a", "B": "#2e4a26", "C": "#e6dcc2"}),
    1101: ("vest", "ember", {"B": "#f2c45a", "C": "#fff1b8"}),
    2001: ("sword", "bronze", GRIP),
    2002: ("sword", "iron", GRIP),
    2003: ("dagger", "venom", {"B": "#5a5470", "b": "#38334a", "C": "#6dc24a"}),
    2004: ("sword", "frost", {"B": "#4c93c0", "b": "#38334a", "C": "#e4f8ff"}),
    2101: ("sword", "gold", {"B": "#ef6b3a", "b": "#74502a", "C": "#fff1b8"}),
    3001: ("shield", "wood", {"B": "#74502a", "C": "#c58b45"}),
    3002: ("shield", "iron", {"B": "#6f7a86", "C": "#d8453e"}),
    3003: ("tower", "iron", {"B": "#5a5470", "C": "#f2c45a"}),
    3004: ("shield", "blue", {"B": "#aab4be", "C": "#8fd6f2"}),
    3101: ("shield", "gold", {"B": "#b8862d", "C": "#ef6b3a"}),
    4001: ("cap", "leather", {"B": "#5a3a22"}),
    4002: ("helm", "iron", {"K": "#2a2430"}),
    4003: ("goggles", "bronze", {"B": "#6b4226", "C": "#8fd6f2"}),
    4004: ("plumed_helm", "iron", {"A": "#c8d0da", "K": "#1e1a2a", "C": "#d8453e"}),
    4101: ("crown", "gold", {"B": "#d8453e", "C": "#4a78d8"}),
    5001: ("small_flask", "red", {"B": "#e6ecf2", "C": "#9a6438"}),
    5002: ("big_flask", "red", {"B": "#e6ecf2", "C": "#9a6438"}),
    5003: ("big_flask", "blue", {"B": "#e6ecf2", "C": "#9a6438"}),
    5004: ("big_flask", "gold", {"B": "#e6ecf2", "C": "#9a6438"}),
    6001: ("small_bomb", "dark", {"B": "#6f7a86", "b": "#c58b45", "C": "#f2c45a", "c": "#ef6b3a"}),
    6002: ("big_bomb", "dark", {"B": "#6f7a86", "b": "#c58b45", "C": "#f2c45a", "c": "#ef6b3a"}),
    7001: ("boot", "bronze", {"B": "#6b4226", "b": "#5a3a22"}),
    7002: ("boot", "leather", {"B": "#c8925e", "b": "#3a2618"}),
    7003: ("boot", "blue", {"B": "#e6ecf2", "b": "#2c2a3a"}),
    7004: ("boot", "iron", {"B": "#5a5470", "b": "#38334a"}),
    7101: ("boot", "frost", {"B": "#ffffff", "b": "#4c93c0"}),
    8001: ("bow", "wood", {"B": "#6b4226", "C": "#c8925e"}),
    8002: ("bow", "leather", {"B": "#3a5a2a", "C": "#aab4be"}),
    8003: ("bow", "dark", {"B": "#6b4226", "C": "#c8a040"}),
    8004: ("bow", "frost", {"B": "#4c93c0", "C": "#e4f8ff"}),
    8101: ("bow", "ember", {"B": "#f2c45a", "C": "#fff1b8"}),
    9001: ("healer", "green", {"B": "#6f7a86", "b": "#38334a", "C": "#ffffff"}),
    9002: ("turret", "iron", {"B": "#74502a", "b": "#4a321c", "C": "#d8453e"}),
    10001: ("staff", "blue", {"B": "#a8743e", "b": "#74502a", "C": "#c8a040"}),
    10002: ("staff", "green", {"B": "#8a5a2c", "b": "#5a3a22", "C": "#58b048"}),
    10003: ("staff", "venom", {"B": "#5a5470", "b": "#38334a", "C": "#6dc24a"}),
    10004: ("staff", "purple", {"B": "#6f7a86", "b": "#38334a", "C": "#f2c45a"}),
    10101: ("staff", "gold", {"B": "#e6dcc2", "b": "#b0a488", "C": "#ef6b3a"}),
    11001: ("axe", "iron", {"B": "#a8743e", "b": "#74502a"}),
    11002: ("war_hammer", "iron", {"B": "#8a5a2c", "b": "#5a3a22", "C": "#5a5470"}),
    11003: ("greatsword", "iron", GRIP),
    11004: ("greatsword", "ember", {"B": "#38334a", "b": "#5a3a22", "C": "#f2c45a"}),
    11101: ("maul", "dark", {"B": "#b8862d", "b": "#5a3a22", "C": "#f2c45a"}),
    12001: ("bone", "bone", {}),
    12002: ("wing", "dark", {"B": "#38334a"}),
    12003: ("gel", "slime", {}),
    12004: ("eye", "ember", {"K": "#1e1512", "C": "#d8453e"}),
    13002: ("hair_look", "skin", {"B": "#f2d66a", "C": "#fff1b8", "K": "#2a1e14"}),
    13003: ("bandana_look", "skin", {"B": "#d8453e", "b": "#9a2a26", "C": "#ffffff", "K": "#2a1e14"}),
    13004: ("bearded_look", "skin", {"B": "#6b4226", "K": "#2a1e14"}),
    13005: ("hair_look", "skin", {"B": "#c8502a", "C": "#ef8a5a", "K": "#2a1e14"}),
    13101: ("sparks", "gold", {}),
    13102: ("trail", "ember", {}),
    13103: ("trail", "frost", {}),
    13104: ("aura", "purple", {"C": "#5a5470"}),
    13201: ("happy_face", "gold", {"K": "#2a1e14"}),
    13202: ("angry_face", "red", {"K": "#2a1e14"}),
    13203: ("shades", "gold", {"K": "#1e1512", "W": "#8fd6f2"}),
    13204: ("wink", "gold", {"K": "#2a1e14"}),
    13205: ("shocked_face", "gold", {"K": "#2a1e14", "W": "#ffffff"}),
    13206: ("scar", "skin", {"K": "#2a1e14", "C": "#9a2a26"}),
}


# ---- Worn pictures: painted where they sit on the 64 x 64 character frame (facing left, head at
# ---- rows 8-30, body 32-42, feet 49-50), then cut to what they cover. The pivot line puts them
# ---- back in place: the character's pivot for armour, helmets, shields and boots, the held weapon's
# ---- turning point (the weapon's hand position under the character) for weapons.

FRAME = 64
CHARACTER_PIVOT = (32.0, FRAME * (1.0 - 0.2))
WEAPON_PIVOT = (CHARACTER_PIVOT[0] - 0.15 * 32, CHARACTER_PIVOT[1] + 0.05 * 32)


def worn_armor(c):
    c.rect(24, 32, 37, 41, "A")
    c.rect(34, 32, 37, 41, "a")
    c.rect(26, 32, 30, 32, "a")
    c.rect(25, 33, 25, 39, "H")
    c.rect(24, 41, 37, 41, "B")
    c.rect(27, 41, 28, 41, "C")
    c.rect(22, 32, 25, 35, "A")
    c.rect(22, 35, 25, 35, "a")
    c.px(23, 33, "H")
    c.rect(23, 36, 24, 38, "A")


def worn_cap(c):
    c.rect(22, 9, 40, 15, "A")
    c.rect(24, 8, 38, 8, "A")
    c.rect(22, 14, 40, 14, "B")
    c.rect(18, 15, 24, 16, "a")
    c.rect(24, 10, 30, 10, "H")


def worn_helm(c):
    c.rect(24, 6, 38, 7, "A")
    c.rect(22, 8, 40, 19, "A")
    c.rect(37, 19, 40, 26, "a")
    c.rect(23, 19, 23, 24, "a")
    c.rect(25, 9, 31, 9, "H")
    for x in (26, 30, 34, 38):
        c.px(x, 18, "K")


def worn_plumed_helm(c):
    worn_helm(c)
    c.rect(29, 1, 32, 5, "C")
    c.rect(32, 2, 36, 4, "C")


def worn_goggles(c):
    c.rect(22, 14, 40, 15, "B")
    for x0 in (23, 29):
        c.rect(x0, 12, x0 + 4, 16, "A")
        c.rect(x0 + 1, 13, x0 + 3, 15, "C")
        c.px(x0 + 1, 13, "H")


def worn_crown(c):
    c.rect(24, 4, 38, 8, "A")
    for x0, top in ((24, 1), (30, 0), (37, 1)):
        c.rect(x0, top, x0 + (2 if x0 == 30 else 1), 3, "A")
    c.rect(25, 5, 37, 5, "H")
    for x, letter in ((28, "B"), (31, "C"), (34, "B")):
        c.px(x, 7, letter)


def worn_shield(c):
    for y in range(31, 46):
        half = 5 if y < 39 else max(0, 5 - (y - 38))
        c.rect(21 - half, y, 21 + half, y, "B")
        if half > 1 and 32 <= y <= 44:
            c.rect(22 - half, y, 20 + half, y, "A")
    c.rect(21, 33, 21, 41, "C")
    c.rect(18, 36, 24, 36, "C")
    c.rect(17, 32, 17, 37, "H")


def worn_tower(c):
    c.rect(15, 29, 27, 47, "B")
    c.rect(16, 30, 26, 46, "A")
    c.rect(20, 33, 22, 43, "C")
    c.rect(17, 37, 25, 38, "C")
    c.rect(16, 30, 16, 40, "H")


def worn_boot(c, x0):
    c.rect(x0, 46, x0 + 5, 50, "A")
    c.rect(x0, 46, x0 + 5, 46, "B")
    c.rect(x0 - 1, 49, x0 - 1, 50, "A")
    c.rect(x0 - 1, 50, x0 + 5, 50, "b")
    c.rect(x0 + 1, 47, x0 + 1, 48, "H")


# Weapons are held forward from the hand at (23, 40), rising up and away from the head.
HAND = (23, 40)


def worn_shaft(c, length, letters, below=3):
    """A band from below the hand up and forward (one pixel left and one up a step)."""
    hx, hy = HAND
    for i in range(-below, length + 1):
        for k, letter in enumerate(letters):
            c.px(hx - i + k, hy - i, letter)
    return hx - length, hy - length


def worn_blade(c, length, letters, guard_half, grip):
    gx, gy = HAND[0] - 1, HAND[1] - 1
    for i in range(1, length + 1):
        for k, letter in enumerate(letters):
            c.px(gx - i + k, gy - i, letter)
    c.px(gx - length, gy - length - 1, letters[0])
    for k in range(-guard_half, guard_half + 1):
        c.px(gx + k, gy - k, "B")
    for i in range(1, grip + 1):
        c.px(gx + i, gy + i, "b")
    c.px(gx + grip + 1, gy + grip + 1, "C")


def worn_sword(c):
    worn_blade(c, 10, "aAH", 2, 3)


def worn_dagger(c):
    worn_blade(c, 6, "AH", 2, 2)


def worn_greatsword(c):
    worn_blade(c, 14, "aAAH", 3, 4)


def worn_bow(c):
    for y in range(28, 54):
        t = (y - 40.5) / 12.5
        x = round(19 + 4 * t * t)
        c.px(x, y, "A")
        c.px(x + 1, y, "a")
    c.rect(24, 28, 24, 53, "W")
    c.rect(19, 39, 20, 42, "B")
    c.px(23, 28, "C")
    c.px(23, 53, "C")


def worn_staff(c):
    tx, ty = worn_shaft(c, 14, "bB")
    c.disc(tx - 0.5, ty - 1.5, 2.8, "A")
    c.px(tx - 1, ty - 3, "H")
    c.px(tx - 1, ty - 2, "W")
    c.px(tx + 2, ty + 2, "C")
    c.px(tx + 3, ty + 2, "C")


def worn_axe(c):
    tx, ty = worn_shaft(c, 12, "bB")
    c.ellipse(tx - 1.5, ty - 0.5, 3, 3.5, "A")
    c.line(tx - 4, ty - 3, tx - 4, ty + 2, "a")
    c.px(tx - 2, ty - 3, "H")


def worn_hammer_head(c, tx, ty, half, depth):
    for k in range(-half, half + 1):
        for j in range(-depth, depth + 1):
            c.px(tx + k + j, ty - k + j, "C" if k == 0 else "A")
            c.px(tx + k + j + 1, ty - k + j, "C" if k == 0 else "A")
    c.px(tx - half, ty + half, "H")


def worn_war_hammer(c):
    tx, ty = worn_shaft(c, 11, "bB")
    worn_hammer_head(c, tx, ty, 3, 1)


def worn_maul(c):
    tx, ty = worn_shaft(c, 11, "bB")
    worn_hammer_head(c, tx, ty, 4, 2)


WORN = {
    "vest": worn_armor, "cap": worn_cap, "helm": worn_helm, "plumed_helm": worn_plumed_helm,
    "goggles": worn_goggles, "crown": worn_crown, "shield": worn_shield, "tower": worn_tower,
    "sword": worn_sword, "dagger": worn_dagger, "greatsword": worn_greatsword, "bow": worn_bow,
    "staff": worn_staff, "axe": worn_axe, "war_hammer": worn_war_hammer, "maul": worn_maul,
}


def frame_outlined(paint):
    """The frame painted by `paint`, outlined on its four sides like the character sheets."""
    canvas = Canvas(FRAME)
    paint(canvas)
    rows = [row[:] for row in canvas.cells]
    for y in range(FRAME):
        for x in range(FRAME):
            if canvas.cells[y][x] != ".":
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < FRAME and 0 <= ny < FRAME and canvas.cells[ny][nx] != ".":
                    rows[y][x] = "O"
                    break
    return rows


def worn_text(paint, pivot, palette):
    """The painted part cut to its bounds, with the pivot line that puts it back in the frame."""
    rows = frame_outlined(paint)
    painted = [(x, y) for y, row in enumerate(rows) for x, letter in enumerate(row) if letter != "."]
    x0, x1 = min(x for x, _ in painted), max(x for x, _ in painted)
    y0, y1 = min(y for _, y in painted), max(y for _, y in painted)
    width, height = x1 - x0 + 1, y1 - y0 + 1
    cut = ["".join(row[x0:x1 + 1]) for row in rows[y0:y1 + 1]]
    pivot_line = f"pivot={(pivot[0] - x0) / width:.6f},{(y1 + 1 - pivot[1]) / height:.6f}"
    text = icon_text(cut, palette)
    return text.replace("---\n", pivot_line + "\n---\n", 1)


def worn_pictures(item, shape):
    """(sprite name, painter, pivot) for every worn sprite the item names."""
    if shape == "boot":
        left = (item["spriteLeft"], lambda c: worn_boot(c, 25), CHARACTER_PIVOT)
        right = (item["spriteRight"], lambda c: worn_boot(c, 30), CHARACTER_PIVOT)
        return [left, right]
    if shape not in WORN:
        return []
    pivot = WEAPON_PIVOT if item["type"] == "Weapon" else CHARACTER_PIVOT
    names = [item.get(key, "") for key in ("spriteLeft", "spriteRight", "spriteLeftAttack", "spriteRightAttack")]
    return [(name, WORN[shape], pivot) for name in names if name]


# ---- Empty equipment slots: the kind's icon shape as a dim silhouette, without outline.

EMPTY_SLOTS = {"helmet": "helm", "armor": "vest", "boots": "boot", "weapon": "sword", "shield": "shield"}
EMPTY_COLOUR = "#4a3c34"


def empty_slot_text(shape):
    canvas = Canvas()
    SHAPES[shape](canvas)
    rows = ["".join("S" if letter != "." else "." for letter in row) for row in canvas.cells]
    return icon_text(rows, {"S": EMPTY_COLOUR})


def write_text(sprite_name, text):
    path = os.path.join(ROOT, "Items", *sprite_name.split("/")) + ".txt"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def palette_of(metal, extra):
    main, shade, shine = METALS[metal]
    palette = {"A": main, "a": shade, "H": shine, "W": "#ffffff", "K": "#2a1e14",
               "B": "#6b4226", "b": "#4a321c", "C": "#f2c45a", "c": "#ef6b3a"}
    palette.update(extra)
    palette["O"] = OUTLINE
    return palette


def icon_rows(shape):
    canvas = Canvas()
    SHAPES[shape](canvas)
    return canvas.outlined()


def icon_text(rows, palette):
    used = sorted({letter for row in rows for letter in row if letter != "."})
    lines = [f"{letter}={palette[letter]}" for letter in used]
    return "\n".join(lines + ["---"] + rows) + "\n"


def png(path, width, height, pixels):
    rows = [bytes(v for rgba in pixels[y * width:(y + 1) * width] for v in rgba) for y in range(height)]
    with open(path, "wb") as out:
        out.write(png_bytes(width, height, rows))


def write_preview(path, icons):
    scale, columns, gap = 4, 11, 2
    cell = SIZE * scale + gap
    rows_count = (len(icons) + columns - 1) // columns
    width, height = columns * cell, rows_count * cell
    pixels = [(238, 232, 220, 255)] * (width * height)
    for index, (rows, palette) in enumerate(icons):
        ox, oy = (index % columns) * cell, (index // columns) * cell
        for y, row in enumerate(rows):
            for x, letter in enumerate(row):
                if letter == ".":
                    continue
                hexcode = palette[letter].lstrip("#")
                rgba = tuple(int(hexcode[i:i + 2], 16) for i in (0, 2, 4)) + (255,)
                for sy in range(scale):
                    base = (oy + y * scale + sy) * width + ox + x * scale
                    pixels[base:base + scale] = [rgba] * scale
    png(path, width, height, pixels)


def main():
    preview = sys.argv[sys.argv.index("--preview") + 1] if "--preview" in sys.argv else None
    with open(os.path.join(ROOT, "Items", "items.json"), encoding="utf-8") as source:
        items = json.load(source)["items"]
    icons = []
    for item in items:
        shape, metal, extra = ITEMS[item["ItemID"]]
        rows = icon_rows(shape)
        palette = palette_of(metal, extra)
        path = os.path.join(ROOT, *item["SlotSprite"].split("/")) + ".txt"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(icon_text(rows, palette))
        icons.append((rows, palette))
        for sprite_name, paint, pivot in worn_pictures(item, shape):
            write_text(sprite_name, worn_text(paint, pivot, palette))
    for kind, shape in EMPTY_SLOTS.items():
        write_text(f"Empty/{kind}", empty_slot_text(shape))
    if preview:
        write_preview(preview, icons)


if __name__ == "__main__":
    main()
