#!/usr/bin/env python3
"""Paints the pictures of the loading screen into assets/Loading (the title, the two mode
pictures and the loading label) and the onboarding toasts into assets/Onboarding (each teaches
one control in a few words; a "_touch" twin where the touch controls differ). Lettering is set in our own 8-pixel font, read from the glyph
drawings in engine/text/PixelGlyphs.cpp, so the pictures match the interface text.
Run it again after changing a drawing; the PNGs it writes are committed."""
import pathlib
import re

from pixel_png import png_bytes

ROOT = pathlib.Path(__file__).resolve().parent.parent
GLYPH_SOURCE = ROOT / "engine" / "text" / "PixelGlyphs.cpp"

OUTLINE = (30, 21, 18, 255)
GOLD = (242, 196, 90, 255)
GOLD_DARK = (176, 124, 48, 255)
LIGHT = (244, 240, 232, 255)
MUTED = (127, 134, 153, 255)
RED = (224, 90, 72, 255)
BLUE = (90, 140, 224, 255)
STEEL = (200, 204, 214, 255)
WOOD = (120, 82, 50, 255)
PINE = (54, 112, 64, 255)
PINE_LIGHT = (84, 150, 84, 255)
CLEAR = (0, 0, 0, 0)


def load_glyphs():
    """The ASCII drawings of our font: rows of '#' and '.', one glyph a line of the source."""
    glyphs = {}
    pattern = re.compile(r"\{U'(\\?.)', \"([^\"]*)\"\}")
    for match in pattern.finditer(GLYPH_SOURCE.read_text(encoding="utf-8")):
        char = match.group(1)[-1]
        if char in glyphs:
            continue
        rows = match.group(2).split("/")
        width = max(len(row) for row in rows) if rows else 0
        glyphs[char] = [row.ljust(width, ".") for row in rows]
    return glyphs


GLYPHS = load_glyphs()


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[CLEAR] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def ink(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height and self.pixels[y][x][3] > 0

    def outline(self, colour=OUTLINE):
        """Draws a one-pixel border around everything drawn so far (sides and corners)."""
        marks = []
        for y in range(self.height):
            for x in range(self.width):
                if self.ink(x, y):
                    continue
                if any(self.ink(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    marks.append((x, y))
        for x, y in marks:
            self.put(x, y, colour)

    def rows(self, left, top, rows, palette):
        for dy, row in enumerate(rows):
            for dx, char in enumerate(row):
                if char in palette:
                    self.put(left + dx, top + dy, palette[char])


def text_width(text):
    return sum(len(GLYPHS[c][0]) + 1 for c in text) - 1


def draw_text(canvas, left, top, text, colour, shade=None):
    """Sets the text with its top row at `top`; `shade` colours the lowest two rows."""
    x = left
    for char in text:
        rows = GLYPHS[char]
        for dy, row in enumerate(rows):
            for dx, cell in enumerate(row):
                if cell == "#":
                    canvas.put(x + dx, top + dy, shade if shade and dy >= 5 else colour)
        x += len(rows[0]) + 1


PINE_ROWS = [
    "...G...",
    "..GgG..",
    ".GGgGG.",
    "..GgG..",
    ".GGgGG.",
    "GGGgGGG",
    "...W...",
]

SWORD_ROWS = [
    "S.......S",
    ".S.....S.",
    "..S...S..",
    "...S.S...",
    "....S....",
    "...S.S...",
    "..W...W..",
    ".W.....W.",
]

SHIELD_ROWS = [
    "CCCCC",
    "CLCCC",
    "CLCCC",
    "CCCCC",
    ".CCC.",
    "..C..",
]


def title():
    text = "QUORVANE"
    width = text_width(text) + 2 * 9 + 4
    canvas = Canvas(width, 11)
    palette = {"G": PINE, "g": PINE_LIGHT, "W": WOOD}
    canvas.rows(1, 2, PINE_ROWS, palette)
    canvas.rows(width - 8, 2, PINE_ROWS, palette)
    draw_text(canvas, 11, 2, text, GOLD, GOLD_DARK)
    canvas.outline()
    return canvas


def mode_picture(text, icon_rows, palette):
    icon_width = len(icon_rows[0])
    width = icon_width + 4 + text_width(text) + 2
    canvas = Canvas(width, 10)
    canvas.rows(1, (10 - len(icon_rows)) // 2, icon_rows, palette)
    draw_text(canvas, icon_width + 4, 1, text, LIGHT)
    canvas.outline()
    return canvas


def team_shields():
    rows = [a + "." + b for a, b in zip(SHIELD_ROWS, [r.replace("C", "D") for r in SHIELD_ROWS])]
    return rows


def loading_label():
    text = "LOADING"
    canvas = Canvas(text_width(text) + 2, 9)
    draw_text(canvas, 1, 1, text, MUTED)
    canvas.outline()
    return canvas


PANEL = (38, 28, 25, 235)
PANEL_EDGE = (122, 92, 58, 255)
KEY_FACE = (70, 56, 48, 255)

# Each toast: its lines; "[...]" marks a key or button, drawn as a cap in gold.
TOASTS = {
    "welcome": ["Welcome to Quorvane!", "Press [F1] to see the controls"],
    "welcome_touch": ["Welcome to Quorvane!", "Tap [?] to see the controls"],
    "hint_fred": ["Visit the merchant in the tavern", "Gear and looks for your gold"],
    "tip_f1": ["[F1] lists every control"],
    "tip_f1_touch": ["[?] lists every control"],
    "tip_dodge": ["[SPACE] rolls you out of danger"],
    "tip_dodge_touch": ["[ROLL] rolls you out of danger"],
    "tip_giant": ["The cyclops stomps in a ring:", "step out before it lands"],
    "tip_pets": ["[RIGHT CLICK] a wild pet to tame it"],
    "tip_pets_touch": ["[TAP] a wild pet to tame it"],
    "tip_elite": ["Elite monsters drop a chest"],
    "tip_potions": ["[E] drinks your best potion"],
    "tip_potions_touch": ["Low on health?", "Tap the potion button"],
    "tip_zone": ["Stay inside the ring:", "the zone closes in"],
    "tip_skills": ["Level up, then spend", "skill points with [K]"],
    "tip_skills_touch": ["Level up, then spend", "skill points on the bar"],
    "tip_hits": ["Hit first, keep moving:", "the last one standing wins"],
    "hint_chest": ["[RIGHT CLICK] the chest to open it"],
    "hint_chest_touch": ["[TAP] the chest to open it"],
    "hint_pet": ["[RIGHT CLICK] the pet to tame it"],
    "hint_pet_touch": ["[TAP] the pet to tame it"],
    "hint_item": ["Picked up! Open the bag with [I]"],
    "hint_item_touch": ["Picked up! Open the bag", "with the arrow at the right edge"],
    "hint_use": ["[E] drinks your best potion"],
    "hint_use_touch": ["Double-tap a potion", "in the bag to drink it"],
    "hint_lowhp": ["Low health! Drink with [E]"],
    "hint_lowhp_touch": ["Low health! Tap the potion"],
    "hint_skill": ["Skill point! Spend it with [K]"],
    "hint_skill_touch": ["Skill point! Tap the skill bar"],
    "hint_dodge": ["Hit! [SPACE] rolls you away"],
    "hint_dodge_touch": ["Hit! [ROLL] rolls you away"],
    "hint_shrine": ["[RIGHT CLICK] the shrine", "for a blessing"],
    "hint_shrine_touch": ["[TAP] the shrine for a blessing"],
    "hint_camp": ["Rest by the camp fire:", "it heals you while unhurt"],
}


def parts(line):
    """The line as (text, is_key) pieces."""
    pieces = []
    for index, piece in enumerate(re.split(r"\[|\]", line)):
        if piece:
            pieces.append((piece, index % 2 == 1))
    return pieces


def line_width(line):
    return sum(text_width(text) + (6 if is_key else 0) for text, is_key in parts(line))


def toast(lines):
    width = max(line_width(line) for line in lines) + 12
    height = 11 * len(lines) + 6
    canvas = Canvas(width, height)
    for y in range(height):
        for x in range(width):
            edge = x in (0, width - 1) or y in (0, height - 1)
            corner = (x in (0, width - 1)) and (y in (0, height - 1))
            if not corner:
                canvas.put(x, y, PANEL_EDGE if edge else PANEL)
    for row, line in enumerate(lines):
        x = (width - line_width(line)) // 2
        top = 4 + 11 * row
        for text, is_key in parts(line):
            if is_key:
                cap = text_width(text) + 4
                for cy in range(top - 1, top + 8):
                    for cx in range(x + 1, x + 1 + cap):
                        edge = cy in (top - 1, top + 7) or cx in (x + 1, x + cap)
                        canvas.put(cx, cy, GOLD_DARK if edge else KEY_FACE)
                draw_text(canvas, x + 3, top, text, GOLD)
                x += text_width(text) + 6
            else:
                draw_text(canvas, x, top, text, LIGHT)
                x += text_width(text)
    return canvas


def write_png(path, canvas):
    path.parent.mkdir(parents=True, exist_ok=True)
    rows = [b"".join(bytes(pixel) for pixel in row) for row in canvas.pixels]
    path.write_bytes(png_bytes(canvas.width, canvas.height, rows))


def main():
    loading = ROOT / "assets" / "Loading"
    write_png(loading / "title_forest.png", title())
    write_png(loading / "mode_dm.png", mode_picture("DEATHMATCH", SWORD_ROWS, {"S": STEEL, "W": WOOD}))
    write_png(loading / "mode_tdm.png", mode_picture("TEAM DEATHMATCH", team_shields(), {"C": RED, "D": BLUE, "L": LIGHT}))
    write_png(loading / "loading.png", loading_label())
    onboarding = ROOT / "assets" / "Onboarding"
    for name, lines in TOASTS.items():
        write_png(onboarding / f"{name}.png", toast(lines))


if __name__ == "__main__":
    main()
