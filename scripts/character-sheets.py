#!/usr/bin/env python3
"""Draws the character sheets into assets/Characters as rows of characters.

Every part sheet is a strip of 64 x 64 frames facing left: CharHead one frame, CharBody,
CharLegsLeft and CharLegsRight two idle frames then four walk frames. The looks other than the
original live in assets/Characters/<look>/<prefix>.txt with the same layout. The face sits at
column 24, row 16 of the head, drawn in skin (248, 204, 139) with the default eyes and mouth in
the rectangles the appearance code erases: (1, 6, 2, 3), (8, 6, 3, 3) and (4, 12, 4, 1).

Run from the repository root: python3 scripts/character-sheets.py
"""
import os

FRAME = 64
HEAD_X, HEAD_TOP = 24, 16
IDLE, WALK = 2, 4

BASE_PALETTE = {
    'o': '#2a1e14',  # outline
    's': '#f8cc8b',  # skin: the face is painted only on this exact colour
    'S': '#d9a46a',  # skin in shadow
    'e': '#1c1410',  # default eyes
    'm': '#8e2b2b',  # default mouth
    'c': '#3d6fb6',  # shirt
    'C': '#2c5190',  # shirt in shadow
    'b': '#6b4226',  # belt
    'B': '#f2c45a',  # buckle
    'p': '#4a3b5c',  # trousers
    'P': '#372b46',  # trousers in shadow
    'f': '#5a3a20',  # boots
}

LOOKS = {
    'original':     {'h': '#6b4226', 'H': '#4e2f1a'},
    'brown_hair':   {'h': '#9a6a3a', 'H': '#75502b'},
    'blond_fringe': {'h': '#f2c45a', 'H': '#c9982e'},
    'bandana':      {'h': '#3a2a1e', 'H': '#2a1e14', 'r': '#c0392b', 'R': '#8e2b2b'},
    'bearded':      {'h': '#5a3a20', 'H': '#3f2816'},
    'redhead':      {'h': '#c8502a', 'H': '#9a3a1c'},
}


def blank(frames):
    return [['.'] * (FRAME * frames) for _ in range(FRAME)]


def put(grid, x, y, ch):
    if 0 <= y < len(grid) and 0 <= x < len(grid[0]):
        grid[y][x] = ch


def rect(grid, x, y, w, h, ch):
    for yy in range(y, y + h):
        for xx in range(x, x + w):
            put(grid, xx, yy, ch)


def outline(grid):
    """Dark pixels around everything drawn (4-neighbours), never over it."""
    h, w = len(grid), len(grid[0])
    add = []
    for y in range(h):
        for x in range(w):
            if grid[y][x] != '.':
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                xx, yy = x + dx, y + dy
                if 0 <= xx < w and 0 <= yy < h and grid[yy][xx] not in '.o':
                    add.append((x, y))
                    break
    for x, y in add:
        grid[y][x] = 'o'


def face(x, y):
    """Texture column and row of a face pixel."""
    return HEAD_X + x, HEAD_TOP + y


def head(look):
    g = blank(1)
    # Skull: skin face on the left (the character faces left), hair over the top and the back.
    rect(g, 23, 17, 15, 13, 's')
    rect(g, 24, 30, 12, 1, 's')
    rect(g, 22, 9, 19, 8, 'h')
    rect(g, 23, 8, 16, 1, 'h')
    rect(g, 38, 17, 3, 9, 'h')
    rect(g, 37, 26, 3, 2, 'H')
    rect(g, 39, 11, 2, 14, 'H')
    rect(g, 36, 20, 2, 4, 'S')  # ear
    rect(g, 23, 27, 2, 2, 'S')  # chin shadow stays unpainted
    # Default eyes and mouth, exactly in the erased rectangles.
    for fx, fy, fw, fh in ((1, 6, 2, 3), (8, 6, 3, 3), (4, 12, 4, 1)):
        x, y = face(fx, fy)
        rect(g, x, y, fw, fh, 'm' if fh == 1 else 'e')
    if look == 'blond_fringe':
        rect(g, 23, 17, 9, 2, 'h')
        rect(g, 23, 19, 4, 1, 'h')
    if look == 'bandana':
        rect(g, 22, 12, 19, 3, 'r')
        rect(g, 41, 13, 2, 4, 'R')
    if look == 'bearded':
        rect(g, 23, 25, 14, 5, 'h')
        rect(g, 25, 30, 10, 2, 'H')
        x, y = face(4, 12)
        rect(g, x, y, 4, 1, 'm')
    if look == 'redhead':
        rect(g, 38, 26, 3, 5, 'h')
    outline(g)
    return g


def body():
    g = blank(IDLE + WALK)
    arm_swing = [0, 0, 1, 0, -1, 0]  # per frame: the front arm's offset in pixels
    breath = [0, 1, 0, 1, 0, 1]
    for frame in range(IDLE + WALK):
        ox = frame * FRAME
        top = 32 + breath[frame]
        rect(g, ox + 25, top, 12, 10 - breath[frame], 'c')
        rect(g, ox + 33, top, 4, 10 - breath[frame], 'C')
        rect(g, ox + 25, 41, 12, 2, 'b')
        rect(g, ox + 27, 41, 2, 2, 'B')
        swing = arm_swing[frame]
        rect(g, ox + 23 + swing, top + 1, 2, 7, 'c')
        rect(g, ox + 23 + swing, top + 8, 2, 2, 's')
    outline(g)
    return g


def leg(is_left):
    g = blank(IDLE + WALK)
    # Walking: the legs step opposite ways.
    steps = [0, 0, -2, 0, 2, 0]
    lifts = [0, 0, 0, 1, 0, 1]
    for frame in range(IDLE + WALK):
        ox = frame * FRAME
        step = steps[frame] if is_left else -steps[frame]
        lift = lifts[frame] if is_left == (frame % 4 == 3) else 0
        x = ox + (26 if is_left else 31) + step
        shade = 'p' if is_left else 'P'
        rect(g, x, 43, 5, 6 - lift, shade)
        rect(g, x - 1, 49 - lift, 6, 2, 'f')
    outline(g)
    return g


def write(path, grid, palette):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    used = sorted({ch for row in grid for ch in row if ch != '.'})
    with open(path, 'w') as out:
        out.write('# Drawn by scripts/character-sheets.py; 64 x 64 frames facing left.\n')
        for ch in used:
            out.write(f'{ch}={palette[ch]}\n')
        out.write('---\n')
        for row in grid:
            out.write(''.join(row) + '\n')


def main():
    root = os.path.join('assets', 'Characters')
    base = dict(BASE_PALETTE, **LOOKS['original'])
    write(os.path.join(root, 'CharHead.txt'), head('original'), base)
    write(os.path.join(root, 'CharBody.txt'), body(), base)
    write(os.path.join(root, 'CharLegsLeft.txt'), leg(True), base)
    write(os.path.join(root, 'CharLegsRight.txt'), leg(False), base)
    for look, colours in LOOKS.items():
        if look == 'original':
            continue
        write(os.path.join(root, look, 'CharHead.txt'), head(look), dict(BASE_PALETTE, **colours))


if __name__ == '__main__':
    main()
