#!/usr/bin/python3
"""Writes small version-1 WPG pictures and, for raster ones, the pixels each is meant to show.

Usage: make_fixtures.py OUTDIR
  raster8.wpg / .ppm   8-bit bitmap (type 1) with literal, run, 0xFF-run and row-repeat rows
  raster1.wpg / .ppm   1-bit bitmap whose colour map starts at index 0
  highmap.wpg          colour map starting at 250 with 10 entries, then a 8-bit bitmap using
                       indexes 250-255 (the dropped entries must not disturb anything)
  highmap.ppm
  vector.wpg           line attributes, a line, a polyline, a rectangle, a polygon, an
                       ellipse, text attributes with typeface 4432 and 9999 and two texts
"""
import struct
import sys


def ppm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for r, g, b in pixels:
            f.write(bytes((r, g, b)))


def record(kind, data):
    if len(data) < 0xFF:
        return bytes((kind, len(data))) + data
    if len(data) < 0x8000:
        return bytes((kind, 0xFF)) + struct.pack("<H", len(data)) + data
    n = len(data)
    return bytes((kind, 0xFF)) + struct.pack("<HH", (n >> 16) | 0x8000, n & 0xFFFF) + data


def header():
    return b"\xFFWPC" + struct.pack("<IBBBBHH", 16, 1, 22, 1, 0, 0, 0)


def start(width, height):
    return record(15, struct.pack("<BBHH", 1, 0, width, height))


def colour_map(first, colours):
    return record(14, struct.pack("<HH", first, len(colours)) + b"".join(bytes(c) for c in colours))


PALETTE = [((i * 47) % 256, (i * 11) % 256, (255 - i) % 256) for i in range(256)]


def raster8(out):
    width, height = 6, 5
    rows = [[1, 2, 3, 4, 5, 6], [9, 9, 9, 9, 9, 9], [255] * 6, [255] * 6, [7, 7, 8, 8, 200, 201]]
    body = b"\x06" + bytes(rows[0])          # literal
    body += b"\x86\x09"                      # run of six 9s
    body += b"\x80\x06"                      # six 0xFF
    body += b"\x00\x01"                      # repeat the row before once
    body += b"\x82\x07\x82\x08\x02\xC8\xC9"  # runs and a literal
    bitmap = record(11, struct.pack("<5H", width, height, 8, 75, 75) + body)
    data = header() + start(width * 4, height * 4) + colour_map(0, PALETTE) + bitmap + record(16, b"")
    open(out + "/raster8.wpg", "wb").write(data)
    ppm(out + "/raster8.ppm", width, height, [PALETTE[v] for row in rows for v in row])


def raster1(out):
    width, height = 12, 2
    rows = [b"\xF0\x30", b"\x0F\xC0"]
    body = b"".join(b"\x02" + r for r in rows)
    bitmap = record(11, struct.pack("<5H", width, height, 1, 75, 75) + body)
    colours = [(10, 20, 30), (240, 230, 220)]
    data = header() + start(48, 8) + colour_map(0, colours) + bitmap + record(16, b"")
    open(out + "/raster1.wpg", "wb").write(data)
    pixels = [colours[rows[y][x // 8] >> (7 - x % 8) & 1] for y in range(height) for x in range(width)]
    ppm(out + "/raster1.ppm", width, height, pixels)


def highmap(out):
    width, height = 6, 1
    colours = [(250 - i, i * 20, 100) for i in range(10)]
    values = [250, 251, 252, 253, 254, 255]
    bitmap = record(11, struct.pack("<5H", width, height, 8, 75, 75) + b"\x06" + bytes(values))
    data = header() + start(24, 4) + colour_map(250, colours) + bitmap + record(16, b"")
    open(out + "/highmap.wpg", "wb").write(data)
    ppm(out + "/highmap.ppm", width, height, [colours[v - 250] for v in values])


def vector(out):
    def pts(points):
        return struct.pack("<H", len(points)) + b"".join(struct.pack("<hh", x, y) for x, y in points)

    def text_attrs(typeface):
        return record(13, struct.pack("<HH", 30, 60) + bytes(10) + struct.pack("<HBBBBH", typeface, 0, 1, 3, 5, 0))

    body = colour_map(0, PALETTE[:16])
    body += record(2, struct.pack("<BBH", 1, 3, 2))
    body += record(1, struct.pack("<BB", 1, 4))
    body += record(5, struct.pack("<4h", 10, 10, 500, 400))
    body += record(6, pts([(0, 0), (100, 50), (200, 0)]))
    body += record(7, struct.pack("<4h", 50, 60, 100, 80))
    body += record(8, pts([(300, 300), (400, 300), (350, 380)]))
    body += record(9, struct.pack("<4h", 600, 400, 200, 100) + bytes(8))
    body += text_attrs(4432) + record(12, struct.pack("<Hhh", 5, 20, 700) + b"Hello")
    body += text_attrs(9999) + record(12, struct.pack("<Hhh", 2, 20, 600) + b"Hi")
    data = header() + start(1000, 800) + body + record(16, b"")
    open(out + "/vector.wpg", "wb").write(data)


if __name__ == "__main__":
    for make in (raster8, raster1, highmap, vector):
        make(sys.argv[1])
