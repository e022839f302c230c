"""Sprites drawn as rows of palette letters: the text the game reads (palette lines
"C=#rrggbb[aa]", a line "---", then the rows, first row on top) with the PNG drawn from it, and
the ways the art scripts lay frames into sheets. Shared by the pet, monster and camp scripts."""

from pixel_png import write_png


def mirrored(rows):
    """The rows flipped left to right."""
    return [row[::-1] for row in rows]


def side_by_side(frames):
    """Frames of one height, left to right, as one sheet's rows."""
    return ["".join(frame[y] for frame in frames) for y in range(len(frames[0]))]


def grid(columns):
    """Columns of cells, each column a list of cells top to bottom, as one sheet's rows."""
    rows = []
    for r in range(len(columns[0])):
        rows.extend(side_by_side([column[r] for column in columns]))
    return rows


def write_sprite(folder, name, rows, palette):
    """Writes folder/name.txt and folder/name.png, making the folder where it is missing."""
    folder.mkdir(parents=True, exist_ok=True)
    lines = [f"{char}={hex_text}" for char, hex_text in palette.items()] + ["---"] + rows
    (folder / f"{name}.txt").write_text("\n".join(lines) + "\n")
    write_png(folder / f"{name}.png", rows, palette)
