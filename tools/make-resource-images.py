#!/usr/bin/env python3
"""Draws the folder-structure picture of the construction-photo output
dialog (a small monochrome bitmap) and the editor's icon (an open book). Run once after changing the drawing; the
output is committed beside the resource scripts."""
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


def book_icon():
    """32x32, 32 bits per pixel: an open book, two pages on a blue cover."""
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a, rgb = 0, (0, 0, 0)
            if 3 <= y <= 28 and 1 <= x <= 30:
                a, rgb = 255, (40, 70, 150)  # cover
            if 5 <= y <= 26 and 3 <= x <= 28 and x not in (15, 16):
                a, rgb = 255, (250, 250, 245)  # pages
                if y in (9, 12, 15, 18, 21) and (5 <= x <= 13 or 18 <= x <= 26):
                    rgb = (150, 150, 160)  # lines of text
            row.append(struct.pack("<BBBB", rgb[2], rgb[1], rgb[0], a))
        rows.append(b"".join(row))
    pixels = b"".join(reversed(rows))
    mask = bytes(((size + 31) // 32) * 4 * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


out.mkdir(parents=True, exist_ok=True)
(out / "folder_structure.bmp").write_bytes(folder_picture())
(out / "pagewright.ico").write_bytes(book_icon())


# Paper and clip-art bitmaps of the page renderer. Every cell has a colour of
# its own and a marker, so that tests can tell which cell was drawn where.

def bmp24(width, height, pixel):
    """pixel(x, y) -> (r, g, b), y from the top."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54) + info + bytes(data)


def hue(i, n, light):
    import colorsys
    r, g, b = colorsys.hls_to_rgb(i / n, light, 0.6)
    return int(r * 255), int(g * 255), int(b * 255)


def shade(c, d):
    return tuple(max(0, min(255, v + d)) for v in c)


CELL = 64


def paper(kind):
    """kind 0 solid, 1 gradation, 2 paper (fibres), 3 canvas (weave)."""
    def pixel(x, y):
        cell, cx, cy = x // CELL, x % CELL, y
        base = hue(cell, 6, 0.82)
        if kind == 1:  # the renderer takes the top-left and bottom-right pixels as the ends
            t = (cx + cy) / (2 * (CELL - 1))
            a, b = hue(cell, 6, 0.9), hue(cell, 6, 0.55)
            return tuple(int(a[k] + (b[k] - a[k]) * t) for k in range(3))
        if kind == 0:
            return shade(base, -6) if (cx, cy) == (0, 0) else base
        # Textures: the cell's top row and left column are darker, so each
        # tile's corner can be found on a page.
        if cx == 0 or cy == 0:
            return shade(base, -40)
        if kind == 2:
            return shade(base, -8 if (cx * 7 + cy * 13) % 11 == 0 else 0)
        return shade(base, -10 if (cx % 4 == 0) != (cy % 4 == 0) else 0)
    return bmp24(CELL * 6, CELL, pixel)


# Clip-art categories in resource order: file name, items, item width and height.
CLIP_ART = [("arrow", 12, 80, 80), ("tag", 4, 180, 42), ("small_tag", 4, 105, 25), ("balloon", 4, 180, 180),
            ("small_balloon", 4, 100, 100), ("computer", 8, 120, 76), ("clip", 8, 25, 69), ("pin", 4, 14, 20),
            ("point", 4, 15, 15), ("camera", 4, 120, 66), ("misc", 2, 128, 128)]


def clip_art(items, w, h, category):
    """White (transparent) around an ellipse of the item's colour with a black rim."""
    def pixel(x, y):
        item, cx, cy = x // w, x % w, y
        rx, ry = (w - 2) / 2, (h - 2) / 2
        d = ((cx + 0.5 - w / 2) / rx) ** 2 + ((cy + 0.5 - h / 2) / ry) ** 2 if rx > 0 and ry > 0 else 2
        if d > 1:
            return (255, 255, 255)
        if d > 0.75:
            return (0, 0, 0)
        return hue(item + category * 0.37, items, 0.45)
    return bmp24(items * w, h, pixel)


for kind, name in enumerate(("solid", "gradation", "fibre", "canvas")):
    (out / f"paper_{name}.bmp").write_bytes(paper(kind))
for i, (name, items, w, h) in enumerate(CLIP_ART):
    (out / f"clipart_{name}.bmp").write_bytes(clip_art(items, w, h, i))


def exif_icons():
    """The photo information list's 16 x 16 icons, white as mask: 0 a dot, 1 a
    picture (file and main image), 2 a camera (shooting data), 3 an "i"
    (section headers and thumbnail rows)."""
    def pixel(x, y):
        cell, cx, cy = x // 16, x % 16, y
        if cell == 0:
            return (128, 128, 128) if (cx - 7.5) ** 2 + (cy - 7.5) ** 2 <= 9 else (255, 255, 255)
        if cell == 1:
            if not (2 <= cx <= 13 and 2 <= cy <= 13):
                return (255, 255, 255)
            if cx in (2, 13) or cy in (2, 13):
                return (0, 0, 0)
            if cy >= 9 and abs(cx - 6) <= cy - 9:
                return (40, 140, 40)
            return (150, 200, 255)
        if cell == 2:
            if (cx - 7.5) ** 2 + (cy - 8.5) ** 2 <= 6:
                return (150, 200, 255)
            if (cx - 7.5) ** 2 + (cy - 8.5) ** 2 <= 12:
                return (0, 0, 0)
            if 1 <= cx <= 14 and 4 <= cy <= 13 or 5 <= cx <= 10 and cy == 3:
                return (70, 70, 70)
            return (255, 255, 255)
        d = (cx - 7.5) ** 2 + (cy - 7.5) ** 2
        if d > 49:
            return (255, 255, 255)
        if 7 <= cx <= 8 and (cy in (3, 4) or 6 <= cy <= 12):
            return (254, 254, 254)
        return (30, 90, 200)
    return bmp24(64, 16, pixel)


(out / "exif_icons.bmp").write_bytes(exif_icons())
