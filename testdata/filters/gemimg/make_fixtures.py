#!/usr/bin/python3
"""Writes small GEM bit images and the pixels each is meant to show, as binary PPM files.

Usage: make_fixtures.py OUTDIR
  four_planes.img / .ppm   4 planes, 8-word header: the 16-colour palette, pattern and solid runs
  mono_records.img / .ppm  1 plane: bit strings, a 2-byte pattern repeated 3 times (6 bytes),
                           solid runs and a vertical repeat of one scan line
"""
import struct
import sys


def ppm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for r, g, b in pixels:
            f.write(bytes((r, g, b)))


def header(words, planes, pattern_len, width, height, extra=b""):
    return struct.pack(">8H", 1, words, planes, pattern_len, 85, 85, width, height) + extra


def four_planes(out):
    width, height = 12, 3
    # Plane bits chosen per pixel: value v in 0..15, plane k holds bit k of v.
    values = [[(x + 5 * y) % 16 for x in range(width)] for y in range(height)]
    body = b""
    for y in range(height):
        for k in range(4):
            bits = 0
            for x in range(width):
                if values[y][x] >> k & 1:
                    bits |= 0x8000 >> x
            line = struct.pack(">H", bits)
            if y == 1 and k == 0:
                body += b"\x00\x01" + line  # a pattern run of one 2-byte pattern
            else:
                body += b"\x80\x02" + line  # a bit string
    with open(out + "/four_planes.img", "wb") as f:
        f.write(header(8, 4, 2, width, height) + body)

    def colour(value):
        i = 15 ^ value  # the line starts all ones; set plane bits toggle
        level = 128 if i < 8 else 255
        return (level if i & 1 else 0, level if i & 2 else 0, level if i & 4 else 0)

    ppm(out + "/four_planes.ppm", width, height, [colour(values[y][x]) for y in range(height) for x in range(width)])


def mono_records(out):
    width, height = 64, 5  # 8 bytes a line
    lines = []
    body = b""
    # line 0: bit string of 8 bytes
    l0 = bytes([0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF, 0x81, 0x18])
    body += b"\x80\x08" + l0
    lines.append(l0)
    # line 1: pattern (0xC3, 0x3C) three times = 6 bytes, then a solid run of two 0xFF bytes
    body += b"\x00\x03\xC3\x3C" + b"\x82"
    lines.append(bytes([0xC3, 0x3C] * 3) + b"\xFF\xFF")
    # lines 2-3: one scan line repeated twice (vertical replication), solid zero bytes
    body += b"\x00\x00\xFF\x02" + b"\x08"
    lines += [bytes(8), bytes(8)]
    # line 4: mixed
    body += b"\x84" + b"\x80\x04\x01\x02\x03\x04"
    lines.append(b"\xFF" * 4 + b"\x01\x02\x03\x04")
    with open(out + "/mono_records.img", "wb") as f:
        f.write(header(8, 1, 2, width, height) + body)
    pixels = []
    for line in lines:
        for x in range(width):
            on = line[x // 8] >> (7 - x % 8) & 1
            pixels.append((0, 0, 0) if on else (255, 255, 255))  # a set bit is black
    ppm(out + "/mono_records.ppm", width, height, pixels)


if __name__ == "__main__":
    four_planes(sys.argv[1])
    mono_records(sys.argv[1])
