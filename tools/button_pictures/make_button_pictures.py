#!/usr/bin/env python3
"""Draws the designer's standard button pictures and writes them as 4-bit DIBs.

Usage: make_button_pictures.py OUTPUT_FOLDER

Writes <id>.dib for every picture (info header, 16-entry colour table, bits;
no file header) and VekBitmaps.qrc listing them. A set with base b holds the
pictures b + 1 (normal), b + 2 (pressed), b + 3 (focused) and b + 4 (disabled).

The drawing is plain Python on purpose: the same script gives the same bytes
on any machine, so a test can check the committed pictures against it.
"""

import os
import struct
import sys

SIZE = 150
BITS = 4

# The usual 16-colour table, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, GREEN, FACE, SHADOW, WHITE = 0, 2, 7, 8, 15

NORMAL, PRESSED, FOCUSED, DISABLED = range(4)


class Canvas:
    def __init__(self, colour):
        self.px = [[colour] * SIZE for _ in range(SIZE)]

    def put(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the pixels x0..x1-1, y0..y1-1."""
        for y in range(max(0, y0), min(SIZE, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(SIZE, x1)):
                row[x] = colour

    def segment(self, a, b, width, colour):
        """A stroke with round ends: every pixel whose centre lies within
        width / 2 of the segment a-b."""
        (ax, ay), (bx, by) = a, b
        r = width / 2.0
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        for y in range(int(min(ay, by) - r) - 1, int(max(ay, by) + r) + 2):
            for x in range(int(min(ax, bx) - r) - 1, int(max(ax, bx) + r) + 2):
                cx, cy = x + 0.5, y + 0.5
                t = 0.0 if length2 == 0 else ((cx - ax) * dx + (cy - ay) * dy) / length2
                t = min(1.0, max(0.0, t))
                ex, ey = ax + t * dx - cx, ay + t * dy - cy
                if ex * ex + ey * ey <= r * r:
                    self.put(x, y, colour)

    def polyline(self, points, width, colour):
        for a, b in zip(points, points[1:]):
            self.segment(a, b, width, colour)

    def disc(self, centre, radius, colour):
        self.segment(centre, centre, 2 * radius, colour)

    def polygon(self, points, colour):
        """Fills the pixels whose centres lie inside the polygon (even-odd)."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            cy = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    crossings.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(int(left), int(right) + 1):
                    if left <= x + 0.5 < right:
                        self.put(x, y, colour)


# ---- symbols: each draws itself moved by (dx, dy) ----

def tick(c, dx, dy, colour):
    c.polyline([(38 + dx, 56 + dy), (62 + dx, 82 + dy), (112 + dx, 30 + dy)], 14, colour)


def cross(c, dx, dy, colour):
    c.segment((46 + dx, 28 + dy), (104 + dx, 86 + dy), 14, colour)
    c.segment((104 + dx, 28 + dy), (46 + dx, 86 + dy), 14, colour)


def man(c, dx, dy, colour):
    c.disc((75 + dx, 27 + dy), 9, colour)
    c.rect(66 + dx, 39 + dy, 85 + dx, 67 + dy, colour)
    c.segment((64 + dx, 42 + dy), (57 + dx, 66 + dy), 7, colour)
    c.segment((86 + dx, 42 + dy), (93 + dx, 66 + dy), 7, colour)
    c.segment((70 + dx, 64 + dy), (68 + dx, 92 + dy), 9, colour)
    c.segment((80 + dx, 64 + dy), (82 + dx, 92 + dy), 9, colour)


def woman(c, dx, dy, colour):
    c.disc((75 + dx, 27 + dy), 9, colour)
    c.polygon([(68 + dx, 38 + dy), (82 + dx, 38 + dy), (96 + dx, 76 + dy), (54 + dx, 76 + dy)], colour)
    c.segment((66 + dx, 42 + dy), (57 + dx, 64 + dy), 6, colour)
    c.segment((84 + dx, 42 + dy), (93 + dx, 64 + dy), 6, colour)
    c.segment((69 + dx, 74 + dy), (69 + dx, 92 + dy), 6, colour)
    c.segment((81 + dx, 74 + dy), (81 + dx, 92 + dy), 6, colour)


# ---- captions: capitals drawn as strokes in a unit box (0, 0) top left to (1, 1) ----

LETTERS = {
    "Y": [[(0, 0), (0.5, 0.5), (1, 0)], [(0.5, 0.5), (0.5, 1)]],
    "E": [[(1, 0), (0, 0), (0, 1), (1, 1)], [(0, 0.5), (0.8, 0.5)]],
    "S": [[(1, 0), (0, 0), (0, 0.5), (1, 0.5), (1, 1), (0, 1)]],
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "O": [[(0.3, 0), (0.7, 0), (1, 0.25), (1, 0.75), (0.7, 1), (0.3, 1), (0, 0.75), (0, 0.25), (0.3, 0)]],
    "M": [[(0, 1), (0, 0), (0.5, 0.55), (1, 0), (1, 1)]],
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.22, 0.62), (0.78, 0.62)]],
    "L": [[(0, 0), (0, 1), (1, 1)]],
    "F": [[(1, 0), (0, 0), (0, 1)], [(0, 0.5), (0.8, 0.5)]],
}
LETTER_W, LETTER_H, LETTER_GAP, STROKE = 14, 22, 6, 4
CAPTION_TOP = 103
UNDERLINE_Y = 132


def caption(c, text, underline, dx, dy, colour):
    width = len(text) * LETTER_W + (len(text) - 1) * LETTER_GAP
    left = (SIZE - width) // 2 + dx
    top = CAPTION_TOP + dy
    for i, letter in enumerate(text):
        x0 = left + i * (LETTER_W + LETTER_GAP)
        for stroke in LETTERS[letter]:
            c.polyline([(x0 + u * LETTER_W, top + v * LETTER_H) for u, v in stroke], STROKE, colour)
    if underline:
        c.segment((left, UNDERLINE_Y + dy), (left + LETTER_W, UNDERLINE_Y + dy), 3, colour)


# ---- the face ----

def raised(c):
    c.rect(0, 0, SIZE, 3, WHITE)
    c.rect(0, 0, 3, SIZE, WHITE)
    c.rect(0, SIZE - 4, SIZE, SIZE, SHADOW)
    c.rect(SIZE - 4, 0, SIZE, SIZE, SHADOW)
    c.rect(0, SIZE - 1, SIZE, SIZE, BLACK)
    c.rect(SIZE - 1, 0, SIZE, SIZE, BLACK)


def sunken(c):
    c.rect(0, 0, SIZE, SIZE, BLACK)
    c.rect(2, 2, SIZE - 2, SIZE - 2, SHADOW)
    c.rect(5, 5, SIZE - 2, SIZE - 2, FACE)


def focus_frame(c):
    inset = 9
    for i in range(inset, SIZE - inset, 2):
        for x, y in ((i, inset), (i, SIZE - 1 - inset), (inset, i), (SIZE - 1 - inset, i)):
            c.put(x, y, BLACK)


def draw(symbol, text, underline, state):
    c = Canvas(FACE)

    def glyphs(dx, dy, colour):
        symbol(c, dx, dy, colour)
        caption(c, text, underline, dx, dy, colour)

    if state == PRESSED:
        sunken(c)
        glyphs(2, 2, GREEN)
    elif state == FOCUSED:
        raised(c)
        focus_frame(c)
        glyphs(0, 0, GREEN)
    elif state == DISABLED:
        raised(c)
        # Etched: a highlight below and right of the grey glyphs.
        glyphs(1, 1, WHITE)
        glyphs(0, 0, SHADOW)
    else:
        raised(c)
        glyphs(0, 0, BLACK)
    return c


def dib_bytes(canvas):
    stride = (SIZE * BITS + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, BITS, 0, stride * SIZE, 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        row = canvas.px[y]
        packed = bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2))
        rows.append(packed + b"\0" * (stride - len(packed)))
    return header + table + b"".join(rows)


SETS = [
    (4010, tick, "YES", True),
    (4015, tick, "YES", False),
    (4020, cross, "NO", True),
    (4025, cross, "NO", False),
    (4030, man, "MALE", True),
    (4035, man, "MALE", False),
    (4040, woman, "FEMALE", True),
    (4045, woman, "FEMALE", False),
]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    names = []
    for base, symbol, text, underline in SETS:
        for state in (NORMAL, PRESSED, FOCUSED, DISABLED):
            name = "%u.dib" % (base + state + 1)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(dib_bytes(draw(symbol, text, underline, state)))
            names.append(name)
    with open(os.path.join(folder, "VekBitmaps.qrc"), "w", newline="\n") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/vekbitmaps\">\n")
        for name in names:
            f.write("    <file>%s</file>\n" % name)
        f.write("</qresource>\n</RCC>\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
