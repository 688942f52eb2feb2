#!/usr/bin/env python3
"""Draws the rich-text editor's toolbar strip (five 16 x 16 images: font,
bold, italic, underline, colour) as a 24-bit bitmap whose magenta pixels are
the mask. Run once after changing the drawing; the output is committed."""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "images")

MASK = (255, 0, 255)
INK = (0, 0, 0)
W, H = 80, 16
px = [[MASK] * W for _ in range(H)]

# 7 x 9 glyphs, '#' inked.
GLYPHS = {
    "A": ["  ###  ", " ## ## ", "##   ##", "##   ##", "#######", "##   ##", "##   ##", "##   ##", "       "],
    "B": ["###### ", "##   ##", "##   ##", "###### ", "##   ##", "##   ##", "##   ##", "###### ", "       "],
    "I": ["  #####", "   ##  ", "   ##  ", "  ##   ", "  ##   ", " ##    ", " ##    ", "#####  ", "       "],
    "U": ["##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", " ##### ", "       ", "#######"],
}


def glyph(cell, ch, x0=4, y0=3, colour=INK):
    for y, row in enumerate(GLYPHS[ch]):
        for x, c in enumerate(row):
            if c == "#":
                px[y0 + y][cell * 16 + x0 + x] = colour


glyph(0, "A", 1, 2)
for x in range(9, 15):  # a smaller second letter: "change the font"
    px[12][x] = INK
glyph(1, "B")
glyph(2, "I")
glyph(3, "U")
glyph(4, "A", 4, 1)
for y in range(12, 15):
    for x in range(64 + 2, 64 + 14):
        px[y][x] = (220, 0, 0)

stride = (W * 3 + 3) // 4 * 4
data = bytearray()
for y in range(H - 1, -1, -1):
    row = bytearray()
    for r, g, b in px[y]:
        row += bytes((b, g, r))
    data += row + bytes(stride - len(row))
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 0, 0, 0, 0)
offset = 14 + len(info)
(out / "rich_text_toolbar.bmp").write_bytes(
    struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + bytes(data))
