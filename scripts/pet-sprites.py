#!/usr/bin/env python3
"""Draws the pet sheets and ability labels into assets/Pets, each as rows of characters (palette
lines "C=#rrggbb[aa]", a line "---", then the rows, first row on top) and as the PNG drawn from them.

A sheet is 4 x 4 cells of 16 x 16 pixels: column c is a facing (0 down, 1 up, 2 left, 3 right),
row r an animation step. Each kind is drawn twice below, from the front and from its left side;
the back is the front with the face painted over, the right side is the left side mirrored. The
characters 'a' show only in even steps and 'z' only in odd ones (feet, wings, flames, tentacles),
and the odd steps lift the body one pixel.

A label is a small plate with the ability's name in a 3 x 5 pixel font.

Run from the repository root: python3 scripts/pet-sprites.py
"""
import pathlib

from sprite_rows import grid, mirrored, write_sprite

OUT = pathlib.Path(__file__).resolve().parent.parent / "assets" / "Pets"
CELL = 16
STEPS = 4

# ---- The kinds: palette, front, left side, and what the back paints over the face ----

KINDS = {
    "pet_dragon": {
        "palette": {"o": "#3a1410", "B": "#d8452e", "b": "#9c2a1e", "L": "#f08a4a", "c": "#f2c45a",
                    "e": "#1c1410", "w": "#ffffff", "a": "#9c2a1e", "z": "#f08a4a"},
        "back": {"e": "b", "w": "b", "c": "B"},
        "front": [
            "................",
            "................",
            "....o......o....",
            "...oLo....oLo...",
            "...oBBooooBBo...",
            "..aoBBBBBBBBoa..",
            ".aaoBweBBewBoaa.",
            "azaoBeeBBeeBoaza",
            "zz.oBBBccBBBo.zz",
            "z...oBccccBo...z",
            "....oBccccBo....",
            "....oBBccBBo....",
            ".....oBBBBo.....",
            ".....oboobo.....",
            "......o..o......",
            "................",
        ],
        "side": [
            "................",
            "................",
            "....o...........",
            "...oLo..........",
            "..oBBBoo........",
            ".oBweBBBo..a....",
            ".oBeeBBBo.aaa...",
            "oBBBBBBo.aazaa..",
            "occcBBBBoazzzz..",
            ".ooccBBBBo.z....",
            "...occBBBBo.....",
            "...oBBBBBbBo..o.",
            "....oBBBBbbBooBo",
            "....oboobo.ooo..",
            ".....o..o.......",
            "................",
        ],
    },
    "pet_owl": {
        "palette": {"o": "#2b1d16", "B": "#9a6a3a", "b": "#6b4a2e", "L": "#d8b47a", "c": "#f2c45a",
                    "e": "#1c1410", "w": "#fff2b0", "a": "#6b4a2e", "z": "#d8b47a"},
        "back": {"e": "b", "w": "B", "c": "B", "L": "B"},
        "front": [
            "................",
            "................",
            "................",
            "...oo......oo...",
            "...oBoooooooBo..",
            "...oBBBBBBBBBo..",
            "..owwwBBBBwwwo..",
            "..owewBccBwewo..",
            "..awwwBccBwwwa..",
            ".aaoBBLLLLBBoaa.",
            "azzoBLLLLLLBozza",
            "z..oBLLLLLLBo..z",
            "....oBLLLLBo....",
            ".....occcco.....",
            "......c..c......",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            ".....oo.........",
            ".....oBooooo....",
            "....oBBBBBBBo...",
            "...owwwBBBBBBo..",
            "...owewBBBBBBo..",
            "..ccwwwBBBaBBo..",
            "...oBLLBBaaaBo..",
            "...oBLLBBazzBo..",
            "...oBLLLBBzBo...",
            "....oBLLBBBo....",
            ".....occcco.....",
            "......c..c......",
            "................",
        ],
    },
    "pet_moth": {
        "palette": {"o": "#3a1410", "B": "#ff8a1e", "b": "#c8502a", "L": "#ffd24a", "c": "#fff2b0",
                    "e": "#1c1410", "w": "#ffffff", "a": "#ff5a2e", "z": "#ffd24a"},
        "back": {"e": "b", "w": "b"},
        "front": [
            "................",
            "................",
            "......o..o......",
            ".......oo.......",
            "..aaa.oBBo.aaa..",
            ".aLLaaoBBoaaLLa.",
            ".aLaaoweewoaaLa.",
            ".aaaaoBBBBoaaaa.",
            "..zzzoBLLBozzz..",
            ".zLzzoBLLBozzLz.",
            ".zzz.oBLLBo.zzz.",
            "......oBBo......",
            "......obbo......",
            ".......oo.......",
            "................",
            "................",
        ],
        "side": [
            "................",
            "................",
            "....o...........",
            ".....o..........",
            ".....oBo..aa....",
            "....oweBo.aLa...",
            "....oBBBoaaLaa..",
            ".....oBBaaaaa...",
            ".....oLBBzzzz...",
            "......oLBBzLz...",
            "......oLLBozz...",
            ".......oBBo.....",
            "........obbo....",
            ".........oo.....",
            "................",
            "................",
        ],
    },
    "pet_spirit": {
        "palette": {"o": "#4a5a78", "B": "#e8f0ff", "b": "#b8c8e8", "L": "#ffffff", "e": "#2a3450",
                    "w": "#8fb8ff", "a": "#b8c8e8", "z": "#b8c8e8"},
        "back": {"e": "B", "w": "B"},
        "front": [
            "................",
            "................",
            "................",
            ".....oooooo.....",
            "....oLLBBBBo....",
            "...oLBBBBBBBo...",
            "...oLBeeBBeeo...",
            "...oBBeeBBeeo...",
            "...oBBBBBBBBo...",
            "...oBBBwwBBBo...",
            "...oBBBBBBBBo...",
            "...obBBBBBBbo...",
            "...obbBBBBbbo...",
            "...oaoazoaozo...",
            "....o.o..o.o....",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            ".....ooooo......",
            "....oLLBBBo.....",
            "...oLBBBBBBo....",
            "...oeeBBBBBo....",
            "...oeeBBBBBBo...",
            "...oBBBBBBBBo...",
            "...owBBBBBBBbo..",
            "...oBBBBBBBbbo..",
            "....oBBBBBbbbo..",
            "....obBBBbbboo..",
            ".....oazoazoo...",
            "......o..o......",
            "................",
        ],
    },
    "pet_flame": {
        "palette": {"o": "#6a1e0e", "B": "#ff8a1e", "b": "#c8321e", "L": "#ffd24a", "c": "#fff2b0",
                    "e": "#3a1410", "w": "#ffffff", "a": "#ff8a1e", "z": "#ffd24a"},
        "back": {"e": "L", "w": "L"},
        "front": [
            "................",
            "................",
            ".......a........",
            "......aoz.......",
            "......oBo..z....",
            ".....oBLBozo....",
            "..a..oBLLBBo....",
            "..ooBBLccLBo....",
            "..oBBLccccLBo...",
            "..oBLewccweBo...",
            "..oBLeecceeBo...",
            "..oBLLccccLBo...",
            "...oBLLLLLBo....",
            "....oBBBBBo.....",
            ".....ooooo......",
            "................",
        ],
        "side": [
            "................",
            "................",
            ".........a......",
            "........zoa.....",
            "....z...oBo.....",
            "....ozoBLBo.....",
            ".....oBLLBBo....",
            "....oBLccLBBo...",
            "...oBLccccLBo...",
            "...oewcccLLBo...",
            "...oeecccLLBo...",
            "...oBLcccLBBo...",
            "....oBLLLLBo....",
            ".....oBBBBo.....",
            "......oooo......",
            "................",
        ],
    },
    "pet_axolotl": {
        "palette": {"o": "#5a2040", "B": "#ffa8c8", "b": "#e07aa0", "L": "#ffd8e8", "c": "#d8406a",
                    "e": "#1c1410", "w": "#ffffff", "a": "#e07aa0", "z": "#e07aa0"},
        "back": {"e": "B", "w": "B", "L": "B"},
        "front": [
            "................",
            "................",
            "................",
            "................",
            "..c..........c..",
            ".coc.oooooo.coc.",
            "..cooBBBBBBooc..",
            ".coBBBBBBBBBBoc.",
            "..oBweBBBBweBo..",
            "..oBeeBBBBeeBo..",
            "..oBBBLooLBBBo..",
            "...oBBLLLLBBo...",
            "...oBBBBBBBBo...",
            "..aobbBBBBbboz..",
            "..ao.oo..oo.oz..",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            "................",
            "...c.c..........",
            "..cocoooo.......",
            "...oBBBBBo......",
            "..oBBBBBBBoooo..",
            ".oBweBBBBBBBBBo.",
            ".oBeeBBBBBBBBBBo",
            ".oLLBBBBBBBBbbo.",
            "..oLLBBBBBbbbo..",
            "...oobBBBbboo...",
            "....azo.azo.....",
            "....ao..ao......",
            "................",
        ],
    },
    "pet_octopus": {
        "palette": {"o": "#2a1440", "B": "#9a5ad8", "b": "#6a3aa8", "L": "#c8a0f0", "e": "#1c1410",
                    "w": "#ffffff", "a": "#6a3aa8", "z": "#6a3aa8"},
        "back": {"e": "B", "w": "B"},
        "front": [
            "................",
            "................",
            "................",
            ".....oooooo.....",
            "....oLLBBBBo....",
            "...oLBBBBBBBo...",
            "...oLBBBBBBBo...",
            "...oBweBBweBo...",
            "...oBeeBBeeBo...",
            "...oBBBBBBBBo...",
            "....oBBBBBBo....",
            "...obBbBBbBbo...",
            "..obaobaobaobo..",
            "..oa.zo..oz.ao..",
            "...o..o..o..o...",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            "......ooooo.....",
            ".....oLBBBBo....",
            "....oLBBBBBBo...",
            "....oBBBBBBBBo..",
            "...oweBBBBBBBo..",
            "...oeeBBBBBBBo..",
            "...oBBBBBBBBo...",
            "....oBBBBBBo....",
            "...obBbBBbBbo...",
            "..obaobaobaobo..",
            "..oa.zo..oz.ao..",
            "...o..o..o..o...",
            "................",
        ],
    },
    "pet_racoon": {
        "palette": {"o": "#1e1a18", "B": "#8a8a90", "b": "#5a5a60", "L": "#d8d8dc", "k": "#2a2a30",
                    "e": "#ffffff", "w": "#1c1410", "a": "#2a2a30", "z": "#2a2a30"},
        "back": {"e": "B", "w": "B", "k": "B", "L": "B"},
        "front": [
            "................",
            "................",
            "................",
            "...oo......oo...",
            "...oBoooooooBo..",
            "...oBBBBBBBBBo..",
            "..oLkkkBBBkkkLo.",
            "..oLkewBBBwekLo.",
            "..oLLkkLLLkkLLo.",
            "...oLLLooLLLLo..",
            "....ooLLLLLoo...",
            "....oBBBBBBBo...",
            "...oBBBBBBBBBo..",
            "...obBBBBBBBbo..",
            "...oaoz...zoao..",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            "....oo..........",
            "....oBo.........",
            "...oBBBoooooo...",
            "..okkkBBBBBBBo..",
            ".oLkewBBBBBBBBo.",
            "ooLLkkBBBBBBBBko",
            ".oLLLBBBBBBBBkBo",
            "..ooLBBBBBBBBkBo",
            "....obBBBBBBbokk",
            "....obbBBBBbbo..",
            ".....azo..azo...",
            ".....ao...ao....",
            "................",
        ],
    },
    "pet_racoon_gold": {
        "palette": {"o": "#3a2410", "B": "#e8b030", "b": "#b07a18", "L": "#fff2b0", "k": "#8a5a10",
                    "e": "#ffffff", "w": "#1c1410", "a": "#8a5a10", "z": "#8a5a10"},
        "back": {"e": "B", "w": "B", "k": "B", "L": "B"},
        "front": "pet_racoon",
        "side": "pet_racoon",
    },
    "pet_slime": {
        "palette": {"o": "#1e4a20", "B": "#5fd86a", "b": "#3aa848", "L": "#b8f8b0", "e": "#1c2a1c",
                    "w": "#ffffff", "a": "#3aa848", "z": "#3aa848"},
        "back": {"e": "B", "w": "B"},
        "front": [
            "................",
            "................",
            "................",
            "................",
            "................",
            "......oooo......",
            "....ooLLBBoo....",
            "...oLLBBBBBBo...",
            "...oLBBBBBBBo...",
            "..oBBweBBweBBo..",
            "..oBBeeBBeeBBo..",
            "..oBBBBBBBBBBo..",
            "..obBBBBBBBBbo..",
            "..obbbBBBBbbbo..",
            "...oooooooooo...",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            "................",
            "................",
            ".....oooo.......",
            "....oLLBBoo.....",
            "...oLLBBBBBo....",
            "...oLBBBBBBBo...",
            "..oweBBBBBBBBo..",
            "..oeeBBBBBBBBo..",
            "..oBBBBBBBBBBo..",
            "..obBBBBBBBBbo..",
            "..obbbBBBBbbbo..",
            "...oooooooooo...",
            "................",
        ],
    },
    "pet_mouse": {
        "palette": {"o": "#2a2420", "B": "#b0a090", "b": "#807060", "L": "#f0b0b8", "c": "#e07aa0",
                    "e": "#1c1410", "w": "#ffffff", "a": "#807060", "z": "#807060"},
        "back": {"e": "B", "w": "B", "c": "B", "L": "b"},
        "front": [
            "................",
            "................",
            "................",
            "..ooo......ooo..",
            ".oLLLo....oLLLo.",
            ".oLLLBooooBLLLo.",
            "..oBBBBBBBBBBo..",
            "...oBweBBewBo...",
            "...oBeeBBeeBo...",
            "...oBBBccBBBo...",
            "....oBBBBBBo....",
            "....oBBBBBBo....",
            "...oBBBBBBBBo...",
            "...obBBBBBBbo...",
            "...oaoz..zoao...",
            "................",
        ],
        "side": [
            "................",
            "................",
            "................",
            "....ooo.........",
            "...oLLLo........",
            "...oLLLo........",
            "....oBBoooo.....",
            "..oweBBBBBBo....",
            ".ceeBBBBBBBBo...",
            "ocBBBBBBBBBBo...",
            ".ooBBBBBBBBBBo..",
            "...obBBBBBBbbo..",
            "....obbBBbbbo.cc",
            ".....azo.azo.c..",
            ".....ao..aooc...",
            "................",
        ],
    },
}

LABELS = {
    "pet_dragon": "FIREBALL", "pet_owl": "CHEST SENSE", "pet_moth": "EMBER", "pet_spirit": "PHASE",
    "pet_flame": "WARMTH", "pet_axolotl": "REGEN", "pet_octopus": "INK", "pet_racoon": "SCAVENGE",
    "pet_racoon_gold": "TREASURE", "pet_slime": "JELLY", "pet_mouse": "SWIFT",
}
LABEL_PALETTE = {"o": "#1e140e", "P": "#3a2618", "p": "#6b4a2e", "T": "#f2e6c8"}

# 3 x 5 letters (M and W 5 wide); '#' is ink.
FONT = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"], "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."], "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"], "I": ["###", ".#.", ".#.", ".#.", "###"],
    "J": ["..#", "..#", "..#", "#.#", ".#."], "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"], "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"], "P": ["##.", "#.#", "##.", "#..", "#.."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"], "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."], "U": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."], "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "Y": ["#.#", "#.#", ".#.", ".#.", ".#."], " ": ["..", "..", "..", "..", ".."],
}


def frame(rows, step, back=None):
    """One animation step of a drawing: 'a' in even steps, 'z' in odd ones, lifted in odd steps."""
    hidden = "z" if step % 2 == 0 else "a"
    out = []
    for row in rows:
        row = row.replace(hidden, ".")
        if back:
            row = "".join(back.get(char, char) for char in row)
        out.append(row)
    if step % 2 == 1:
        out = out[1:] + ["." * CELL]
    return out


def sheet_rows(kind):
    front = kind["front"] if isinstance(kind["front"], list) else KINDS[kind["front"]]["front"]
    side = kind["side"] if isinstance(kind["side"], list) else KINDS[kind["side"]]["side"]
    for rows in (front, side):
        assert len(rows) == CELL and all(len(row) == CELL for row in rows), rows
    facings = [front, front, side, mirrored(side)]
    backs = [None, kind["back"], None, None]
    return grid([[frame(facings[c], r, backs[c]) for r in range(STEPS)] for c in range(len(facings))])


def label_rows(text):
    glyphs = [FONT[char] for char in text]
    ink = [".".join(glyph[y] for glyph in glyphs) for y in range(5)]
    width = len(ink[0]) + 6
    rows = ["." + "o" * (width - 2) + "."]
    rows.append("o" + "p" * (width - 2) + "o")
    rows.append("op" + "P" * (width - 4) + "po")
    for line in ink:
        rows.append("opP" + line.replace("#", "T").replace(".", "P") + "Ppo")
    rows.append("op" + "P" * (width - 4) + "po")
    rows.append("o" + "p" * (width - 2) + "o")
    rows.append("." + "o" * (width - 2) + ".")
    return rows


def main():
    for sheet, kind in KINDS.items():
        write_sprite(OUT, sheet, sheet_rows(kind), kind["palette"])
        write_sprite(OUT, f"ability_{sheet}", label_rows(LABELS[sheet]), LABEL_PALETTE)


if __name__ == "__main__":
    main()
