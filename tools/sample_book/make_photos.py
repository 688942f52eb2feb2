#!/usr/bin/env python3
"""Draws a few small landscape pictures as PPM files (no image library
needed); tools/make-sample-book.sh turns them into the sample book's JPEGs."""
import math
import sys
from pathlib import Path

W, H = 640, 480

# (sky top, sky bottom, ground, sun) per picture
SCENES = [
    ((40, 90, 170), (170, 210, 240), (60, 130, 70), (255, 230, 120)),
    ((250, 140, 80), (255, 210, 150), (90, 80, 60), (255, 250, 220)),
    ((20, 30, 70), (70, 80, 140), (30, 50, 40), (240, 240, 230)),
    ((120, 170, 220), (220, 235, 250), (200, 190, 140), (255, 255, 200)),
    ((90, 120, 160), (180, 190, 200), (70, 100, 130), (250, 220, 160)),
]


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def picture(index, scene):
    top, bottom, ground, sun = scene
    sun_x, sun_y, sun_r = 140 + 90 * index, 140 + 20 * (index % 3), 40
    rows = bytearray()
    horizon = 320 + int(30 * math.sin(1 + index))
    for y in range(H):
        for x in range(W):
            hill = horizon + int(25 * math.sin(x / 70.0 + index))
            if y >= hill:
                c = mix(ground, (20, 20, 20), (y - hill) / (H - hill + 1) * 0.6)
            else:
                c = mix(top, bottom, y / hill)
                if (x - sun_x) ** 2 + (y - sun_y) ** 2 <= sun_r * sun_r:
                    c = sun
            rows += bytes(c)
    return b"P6\n%d %d\n255\n" % (W, H) + bytes(rows)


out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for i, scene in enumerate(SCENES):
    (out / ("photo%02d.ppm" % (i + 1))).write_bytes(picture(i, scene))
