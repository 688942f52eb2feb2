#!/usr/bin/env python3
"""Draws the navigation bar's button strip (resource 30068) and makes the
page-turn sound ("FLIPSOUND"). Run once after changing the drawing; the output
is committed beside the resource scripts."""
import math
import random
import struct
import sys
import wave
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "images")

BAR = (207, 211, 215)
PRESSED = (170, 176, 184)


def button_strip():
    """108 x 36, 24 bits: faces first, previous, next, last, close (18 x 18)
    at x 0..72, hide (8 x 8) at 90; pressed faces one face height lower."""
    w, h = 108, 36
    px = [[BAR] * w for _ in range(h)]

    def face(x0, y0, size, kind, pressed):
        ink = (20, 24, 30) if pressed else (40, 48, 60)
        edge = (110, 116, 124) if pressed else (150, 156, 164)
        for y in range(size):
            for x in range(size):
                border = x in (0, size - 1) or y in (0, size - 1)
                px[y0 + y][x0 + x] = edge if border else (PRESSED if pressed else BAR)

        def triangle(apex, points_left):
            for dy in range(-4, 5):
                for k in range(abs(dy), 5):
                    px[y0 + 9 + dy][x0 + (apex + k if points_left else apex - k)] = ink

        def bar(x):
            for dy in range(-4, 5):
                px[y0 + 9 + dy][x0 + x] = px[y0 + 9 + dy][x0 + x + 1] = ink

        if kind == "first":
            bar(4)
            triangle(7, True)
        elif kind == "previous":
            triangle(7, True)
        elif kind == "next":
            triangle(11, False)
        elif kind == "last":
            triangle(10, False)
            bar(12)
        elif kind == "close":
            for i in range(-4, 5):
                for x in (9 + i, 8 + i, 9 - i, 8 - i):
                    px[y0 + 9 + i][x0 + x] = ink
        elif kind == "hide":
            for x in range(2, 6):
                px[y0 + 4][x0 + x] = px[y0 + 5][x0 + x] = ink

    for pressed in (0, 1):
        for i, kind in enumerate(["first", "previous", "next", "last", "close"]):
            face(18 * i, 18 * pressed, 18, kind, pressed)
        face(90, 8 * pressed, 8, "hide", pressed)
    stride = (w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = b"".join(bytes((p[2], p[1], p[0])) for p in px[y])
        data += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54) + info + bytes(data)


def flip_sound(path):
    """0.2 s of softly shaped noise, 22050 Hz mono 16-bit."""
    random.seed(7)
    rate = 22050
    n = int(rate * 0.2)
    frames = bytearray()
    level = 0.0
    for i in range(n):
        envelope = math.sin(math.pi * i / n) ** 2
        level = 0.7 * level + 0.3 * random.uniform(-1, 1)
        frames += struct.pack("<h", int(level * envelope * 9000))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


(out / "nav_buttons.bmp").write_bytes(button_strip())
flip_sound(out / "flip.wav")
