#!/usr/bin/env python3
"""Writes the camp sheets into assets/Camp: each as rows of characters (palette lines
"C=#rrggbb[aa]", a line "---", then the rows, first row on top) and as the PNG drawn from them.
Sheets of several frames are laid out left to right from frames of equal width."""
import pathlib

from sprite_rows import side_by_side, write_sprite

OUT = pathlib.Path(__file__).resolve().parent.parent / "assets" / "Camp"

TENT_PALETTE = {"O": "#2b1d16", "C": "#d2ad72", "c": "#a8834f", "h": "#ecd3a0", "D": "#3a2618",
                "P": "#6b4a2e", "F": "#d04a3a", "f": "#9c3026"}
TENT = [
    "..............PFF...........",
    "..............PFFf..........",
    "..............PF............",
    "..............P.............",
    ".............OPO............",
    "............OhPcO...........",
    "...........OhhDccO..........",
    "..........OhhCDDccO.........",
    ".........OhhCCDDcccO........",
    "........OhhCCCDDDcccO.......",
    ".......OhhCCCCDDDccccO......",
    "......OhhCCCCDDDDDccccO.....",
    ".....OhhCCCCCDDDDDcccccO....",
    "....OhhCCCCCCDDDDDDcccccO...",
    "...OhhCCCCCCDDDDDDDccccccO..",
    "..OhhCCCCCCCDDDDDDDcccccccO.",
    ".OhCCCCCCCCDDDDDDDDDcccccccO",
    "OOOOOOOOOOOOOOOOOOOOOOOOOOOO",
    ".P........................P.",
]

FIRE_PALETTE = {"O": "#2b1d16", "L": "#6b4a2e", "l": "#8e6440", "R": "#c8321e", "o": "#ff8a1e",
                "y": "#ffd24a", "w": "#fff2b0", "s": "#4a4a4a", "g": "#8a8a8a", "e": "#c85a1e"}
LOGS = [
    ".LLLllRRRRllLLL.",
    "LlllOLLLLLLOlllL",
    ".OOOO......OOOO.",
]
FLAMES = [
    [
        ".......R........",
        "......RoR.......",
        "......RoR..R....",
        ".....RooR.RoR...",
        "..R..RoyoRRoR...",
        "..RR.RoyyoRooR..",
        ".RoR.RoywyoRoR..",
        ".RooRRoywwyooR..",
        "..RoyRoywwyyoR..",
        "..RoyyywwwyyoR..",
        "...RoyyywyyoR...",
        "....RooyyyooR...",
    ],
    [
        "........R.......",
        "...R....RR......",
        "...RR..RoR......",
        "..RoR..RooR.R...",
        "..RooR.RoyoRoR..",
        "..RoyoRRoyoRoR..",
        "..RoyoRoyyyoooR.",
        "..RoywRoywwyyoR.",
        ".RooywyywwwyyoR.",
        ".RoyywwwwwyyoR..",
        "..RoyyywyyyoR...",
        "...RooyyyyooR...",
    ],
    [
        "......R....R....",
        "......RR...R....",
        ".....RoR..RoR...",
        "..R..RoR..RoR...",
        "..RR.RooRRooR...",
        ".RoR.RoyoRoyoR..",
        ".RooRRoyyooyoR..",
        ".RoyoRoywyyyoR..",
        "..RoyyoywwyyoR..",
        "..RoyywwwwyyoR..",
        "...RoyyywyyoR...",
        "....RooyyyooR...",
    ],
    [
        ".........R......",
        "....R...RoR.....",
        "....RR..RoR.....",
        "...RoR.RooR..R..",
        "...RooRRoyoR.RR.",
        "..RoyoRoyyoRRoR.",
        "..RoyyoyywyoRoR.",
        "..RoywyywwyooR..",
        "..RooywwwwyyoR..",
        "..RoyywwwwyyoR..",
        "...RoyyywyyoR...",
        "....RooyyyooR...",
    ],
]
# Burnt out: cold logs, ashes and a last wisp of smoke.
OUT_FRAME = [
    "................",
    "........g.......",
    ".......s........",
    "........s.......",
    ".......g........",
    "................",
    "................",
    "................",
    "................",
    "......s.g.......",
    ".....sgsgse.....",
    "....ssgsgsss....",
]

SHRINE_PALETTE = {"O": "#1e2430", "S": "#7c8798", "s": "#5a6478", "h": "#a9b4c4", "B": "#8ff0ff",
                  "b": "#4fb8d8", "d": "#2e3a4c", "m": "#3c6a4a"}
SHRINE_READY = [
    "......OOOOOO......",
    ".....OhhSSSsO.....",
    "....OhSSSSSSsO....",
    "....OhSSBBSSsO....",
    "....OhSBbbBSsO....",
    "....OhSBbbBSsO....",
    "....OhSSBBSSsO....",
    "....OhSSSSSSsO....",
    "....OhSSBSSSsO....",
    "....OhSSBSSSsO....",
    "....OhSBBBSSsO....",
    "....OhSSBSSSsO....",
    "....OhSSSSSSsO....",
    "....OhSSSSSSsO....",
    "...OOOOOOOOOOOO...",
    "..OhhSSSSSSSSssO..",
    "..OhSSSSSSSSSSsO..",
    ".OOOOOOOOOOOOOOOO.",
    "OhhSSSSSSSSSSSSssO",
    "OddddddddddddddddO",
    ".mmOOOOOOOOOOOOmm.",
]


def used(rows):
    """The ready stone gone grey: its runes dark."""
    return [row.replace("B", "d").replace("b", "s") for row in rows]


def fire_frame(flames):
    return flames + LOGS + ["." * 16]


def main():
    write_sprite(OUT, "camp_tent", TENT, TENT_PALETTE)
    fire = [fire_frame(f) for f in FLAMES] + [fire_frame(OUT_FRAME)]
    write_sprite(OUT, "camp_fire", side_by_side(fire), FIRE_PALETTE)
    write_sprite(OUT, "camp_shrine", side_by_side([SHRINE_READY, used(SHRINE_READY)]), SHRINE_PALETTE)


if __name__ == "__main__":
    main()
