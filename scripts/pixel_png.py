"""PNG files of the game's own pictures, written without a library: from rows of palette letters
(a palette maps a letter to "#rrggbb" or "#rrggbbaa"; other letters are transparent) or from rows
of raw RGBA bytes. Shared by the art scripts in this folder."""

import struct
import zlib


def colour(hex_text):
    value = hex_text.lstrip("#")
    rgba = [int(value[i:i + 2], 16) for i in range(0, len(value), 2)]
    return bytes(rgba + [255] * (4 - len(rgba)))


def png_bytes(width, height, rgba_rows):
    """A PNG of 8-bit RGBA pixels; rgba_rows holds height rows of width * 4 bytes."""
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_png(path, rows, palette):
    """Writes rows of palette letters, all of one width, as a PNG at path."""
    width = len(rows[0])
    rgba_rows = []
    for row in rows:
        assert len(row) == width, (path, row)
        rgba_rows.append(b"".join(colour(palette[char]) if char in palette else bytes(4) for char in row))
    path.write_bytes(png_bytes(width, len(rows), rgba_rows))
