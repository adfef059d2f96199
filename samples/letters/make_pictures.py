#!/usr/bin/env python3
"""Draws the sample's pictures as BMP files beside this script:

  chart.bmp  the lower Tamsey River from Verrin Bay to the forks, 16 colours
  fort.bmp   the plan of Fort Anselm, black and white (shown in the window's colours)

The files are committed; run this again only to change them. Plain Python, no libraries:
a few raster primitives and a BMP writer.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def line(self, a, b, c, width=1, dash=0):
        (x0, y0), (x1, y1) = a, b
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(int(n) + 1):
            if dash and (i // dash) % 2:
                continue
            x, y = x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n
            if width <= 1:
                self.dot(round(x), round(y), c)
            else:
                self.disc(x, y, width / 2, c)

    def path(self, points, c, width=1, dash=0):
        for a, b in zip(points, points[1:]):
            self.line(a, b, c, width, dash)

    def polygon(self, points, c):
        # Even-odd fill along each row through pixel centres.
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for l, r in zip(xs[::2], xs[1::2]):
                for x in range(math.ceil(l - 0.5), math.floor(r - 0.5) + 1):
                    self.dot(x, y, c)

    def rect(self, l, t, r, b, c, fill=False):
        if fill:
            for y in range(t, b + 1):
                for x in range(l, r + 1):
                    self.dot(x, y, c)
        else:
            self.path([(l, t), (r, t), (r, b), (l, b), (l, t)], c)


def write_bmp(name, canvas, palette, bits):
    row = (bits * canvas.w + 31) // 32 * 4
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):  # bottom row first
        line = bytearray(row)
        for x, v in enumerate(canvas.px[y]):
            if bits == 1:
                line[x // 8] |= v << (7 - x % 8)
            else:
                line[x // 2] |= v << (4 if x % 2 == 0 else 0)
        data += line
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, bits, 0, len(data), 3780, 3780, len(palette), 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + table + data)


def chart():
    # Palette indices.
    SEA, LAND, RIVER, FORT, INK, FOREST, MARSH, PAPER = range(8)
    palette = [(112, 160, 208), (236, 226, 196), (64, 112, 184), (176, 32, 32), (48, 40, 32),
               (120, 156, 96), (170, 190, 150), (250, 246, 232)]
    c = Canvas(256, 160, LAND)
    # Verrin Bay along the bottom left, a bite out of the coast.
    c.polygon([(0, 110), (30, 104), (62, 112), (84, 128), (92, 159), (0, 159)], SEA)
    # Woods and marsh.
    for x, y, r in [(150, 40, 9), (166, 52, 7), (200, 120, 10), (214, 132, 8), (118, 140, 7), (40, 40, 9), (56, 30, 7)]:
        c.disc(x, y, r, FOREST)
    c.polygon([(96, 110), (120, 100), (134, 112), (112, 124)], MARSH)
    # The river from its mouth at the fort up to the forks, widening below.
    river = [(70, 118), (90, 104), (104, 86), (128, 78), (150, 68), (176, 70), (196, 58), (210, 40)]
    for i, (a, b) in enumerate(zip(river, river[1:])):
        c.line(a, b, RIVER, width=6 - i * 0.5)
    # The forks: the north branch the larger.
    c.path([(210, 40), (222, 18), (230, 4)], RIVER, width=3)
    c.path([(210, 40), (236, 44), (254, 40)], RIVER, width=2)
    # The Great Portage beside the rapids, dashed.
    c.path([(140, 84), (156, 84), (172, 78)], INK, width=1, dash=3)
    for x in (146, 152, 158):  # rapids
        c.line((x, 68), (x + 3, 76), PAPER)
    # Fort Anselm at the river mouth.
    c.rect(62, 112, 72, 122, FORT, fill=True)
    c.rect(61, 111, 73, 123, INK)
    # A north arrow and a frame.
    c.path([(18, 30), (18, 10)], INK)
    c.polygon([(14, 16), (18, 8), (22, 16)], INK)
    c.rect(0, 0, 255, 159, INK)
    write_bmp("chart.bmp", c, palette, 4)


def fort():
    c = Canvas(160, 120, 1)  # 1 white, 0 black
    l, t, r, b = 30, 20, 130, 100
    c.rect(l, t, r, b, 0)
    c.rect(l + 1, t + 1, r - 1, b - 1, 0)
    for x, y in [(l, t), (r, t), (l, b), (r, b)]:  # the four bastions
        c.polygon([(x, y - 10), (x + 10, y), (x, y + 10), (x - 10, y)], 0)
    c.rect(62, 30, 98, 50, 0)      # the factor's house
    c.rect(64, 32, 96, 48, 0)
    c.rect(40, 60, 58, 92, 0)      # the men's houses
    c.line((40, 76), (58, 76), 0)
    c.rect(104, 60, 122, 78, 0)    # the store
    c.line((104, 60), (122, 78), 0)
    c.line((122, 60), (104, 78), 0)
    c.rect(104, 84, 122, 94, 0)    # the carpenters' shop
    c.rect(74, 98, 86, 103, 1, fill=True)  # the gate
    c.line((74, 100), (86, 100), 0)
    c.path([(80, 104), (80, 116)], 0)  # the path to the landing
    write_bmp("fort.bmp", c, [(0, 0, 0), (255, 255, 255)], 1)


if __name__ == "__main__":
    chart()
    fort()
