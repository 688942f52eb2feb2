#!/usr/bin/env python3
"""Draws the small monochrome images of the foundation's resources:
the move cursor (four-way arrow) and the folder-structure picture of the
construction-photo output dialog. Run once after changing a drawing; the
outputs are committed beside the resource scripts."""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "images")


def rows_1bpp(pixels, width, height, bottom_up=True):
    stride = ((width + 31) // 32) * 4
    data = bytearray()
    order = range(height - 1, -1, -1) if bottom_up else range(height)
    for y in order:
        row = bytearray(stride)
        for x in range(width):
            if pixels[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        data += row
    return bytes(data)


def move_cursor():
    n = 32
    ink = [[0] * n for _ in range(n)]  # 1 = black
    c = 15
    for i in range(4, 27):  # the cross
        ink[c][i] = ink[i][c] = 1
    for k in range(1, 5):  # arrow heads
        for d in range(-k, k + 1):
            ink[3 + k][c + d] = ink[27 - k][c + d] = 1
            ink[c + d][3 + k] = ink[c + d][27 - k] = 1
    # XOR mask: black where ink; AND mask: 0 where something is drawn.
    shape = [[1 if ink[y][x] or any(ink[yy][xx] for yy in range(max(0, y - 1), min(n, y + 2))
                                    for xx in range(max(0, x - 1), min(n, x + 2))) else 0
              for x in range(n)] for y in range(n)]
    xor = [[0 if ink[y][x] else (1 if shape[y][x] else 0) for x in range(n)] for y in range(n)]
    and_mask = [[0 if shape[y][x] else 1 for x in range(n)] for y in range(n)]
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + rows_1bpp(xor, n, n) + rows_1bpp(and_mask, n, n)
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", n, n, 2, 0, c, c, len(image), 22)
    return directory + image


def folder_picture():
    w, h = 200, 96
    ink = [[0] * w for _ in range(h)]

    def box(x0, y0, x1, y1):
        for x in range(x0, x1 + 1):
            ink[y0][x] = ink[y1][x] = 1
        for y in range(y0, y1 + 1):
            ink[y][x0] = ink[y][x1] = 1

    def folder(x, y):
        box(x, y + 3, x + 18, y + 14)
        box(x, y, x + 7, y + 3)

    def line(x0, y0, x1, y1):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            ink[y0][x] = 1
        for y in range(min(y0, y1), max(y0, y1) + 1):
            ink[y][x1] = 1

    folder(8, 6)
    for i, y in enumerate((28, 50, 72)):
        line(16, 21, 16, y + 8)
        line(16, y + 8, 40, y + 8)
        folder(40, y)
        for j in range(3):
            box(72 + j * 22, y + 2, 88 + j * 22, y + 13)
    line(16, 21, 16, 80)
    palette = struct.pack("<II", 0xFFFFFF, 0x000000)
    pixels = rows_1bpp(ink, w, h)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(pixels), 0, 0, 2, 0)
    offset = 14 + len(info) + len(palette)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + palette + pixels


out.mkdir(parents=True, exist_ok=True)
(out / "move.cur").write_bytes(move_cursor())
(out / "folder_structure.bmp").write_bytes(folder_picture())
