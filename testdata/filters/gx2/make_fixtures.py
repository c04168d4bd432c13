#!/usr/bin/python3
"""Writes small GX2 pictures and the pixels each is meant to show, as binary PPM files.

Usage: make_fixtures.py OUTDIR
  repeat8.gx2 / .ppm   8 bits, one plane, colour table; rows 1-3 repeat row 0 (zero masks,
                       no changed bytes), row 4 changes two bytes
  planes4.gx2 / .ppm   4 bits in 4 planes with a colour table and a second header
"""
import struct
import sys


def ppm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for r, g, b in pixels:
            f.write(bytes((r, g, b)))


def header(block_offset, bits, width, height):
    return b"GX2" + b"\x00" + struct.pack("<HBHHHHB", block_offset, bits, width, height, 72, 72, 0)


def pack(data):
    """Runs of 3+ equal bytes as (0x80 | n, byte); the rest as literal groups (n, bytes)."""
    out = b""
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i] and j - i < 127:
            j += 1
        if j - i >= 3:
            out += bytes((0x80 | (j - i), data[i]))
            i = j
            continue
        k = i
        while k < len(data) and k - i < 127 and not (k + 2 < len(data) and data[k] == data[k + 1] == data[k + 2]):
            k += 1
        out += bytes((k - i,)) + data[i:k]
        i = k
    return out


def masked_rows(rows):
    """First row whole; later rows as change mask plus changed bytes against the row before."""
    stream = bytes(rows[0])
    for prev, row in zip(rows, rows[1:]):
        mask = bytearray((len(row) + 7) // 8)
        changed = b""
        for i, (a, b) in enumerate(zip(prev, row)):
            if a != b:
                mask[i // 8] |= 0x80 >> (i % 8)
                changed += bytes((b,))
        stream += bytes(mask) + changed
    return stream


def palette(n):
    return [((i * 37) % 256, (i * 91) % 256, (255 - i * 13) % 256) for i in range(n)]


def repeat8(out):
    width, height = 13, 5
    pal = palette(256)
    row0 = [(x * 19) % 256 for x in range(width)]
    rows = [row0] * 4 + [[200 if x in (2, 9) else row0[x] for x in range(width)]]
    block = bytes((2,)) + b"".join(bytes(c) for c in pal) + pack(masked_rows(rows))
    with open(out + "/repeat8.gx2", "wb") as f:
        f.write(header(16, 8, width, height) + block)
    ppm(out + "/repeat8.ppm", width, height, [pal[v] for row in rows for v in row])


def planes4(out):
    width, height = 11, 4
    pal = palette(16)
    values = [[(x * 3 + y * 5) % 16 for x in range(width)] for y in range(height)]
    plane_rows = []
    for k in range(4):
        for y in range(height):
            row = bytearray((width + 7) // 8)
            for x in range(width):
                if values[y][x] >> k & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            plane_rows.append(list(row))
    block = bytes((0x80 | 0x40 | 2,)) + b"".join(bytes(c) for c in pal) + bytes(16) + pack(masked_rows(plane_rows))
    with open(out + "/planes4.gx2", "wb") as f:
        f.write(header(16, 4, width, height) + block)
    ppm(out + "/planes4.ppm", width, height, [pal[v] for row in values for v in row])


if __name__ == "__main__":
    repeat8(sys.argv[1])
    planes4(sys.argv[1])
