#!/usr/bin/python3
"""Writes small PICT pictures and the pixels each is meant to show, as binary PPM files.

Usage: make_fixtures.py OUTDIR
  v1_bitmap      version 1, one unpacked 1-bit bit map: set bits are black
  two_bands      version 2, two packed 8-bit pixel maps one above the other
  dpi300         version 2, a 300-dpi pixel map whose frame is in 72-dpi units
  direct_alpha   version 2, a 32-bit direct pixel map with an alpha plane (pack type 4)
  with_vectors   version 2, a region, a polygon and long text before an 8-bit pixel map
"""
import struct
import sys


def ppm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for r, g, b in pixels:
            f.write(bytes((r, g, b)))


def rect(t, l, b, r):
    return struct.pack(">4h", t, l, b, r)


def packbits(data):
    out = b""
    for i in range(0, len(data), 100):
        chunk = data[i:i + 100]
        out += bytes((len(chunk) - 1,)) + chunk
    return out


def packed_row(data, row_bytes):
    body = packbits(data)
    return (struct.pack(">H", len(body)) if row_bytes > 250 else bytes((len(body),))) + body


def v2_start(width, height):
    return (bytes(512) + struct.pack(">H", 0) + rect(0, 0, height, width) + b"\x00\x11\x02\xFF"
            + b"\x0C\x00" + bytes(24) + b"\x00\x1E")


def pixmap(bounds, row_bytes, bits, res=72, pack_type=0, pixel_type=0, cmp_count=1, cmp_size=None):
    return (struct.pack(">H", row_bytes | 0x8000) + rect(*bounds)
            + struct.pack(">HHIIIHHHHIII", 0, pack_type, 0, res << 16, res << 16, pixel_type, bits,
                          cmp_count, cmp_size if cmp_size else bits, 0, 0, 0))


def colour_table(colours):
    out = struct.pack(">IHH", 0, 0, len(colours) - 1)
    for i, (r, g, b) in enumerate(colours):
        out += struct.pack(">4H", i, r * 257, g * 257, b * 257)
    return out


PALETTE = [(255, 255, 255), (200, 30, 40), (10, 120, 250), (0, 0, 0)]


def indexed_map(bounds, values, width):
    """An 8-bit packed pixel map opcode with its rows; width is even and at least 8."""
    top, left, bottom, right = bounds
    out = b"\x00\x98" + pixmap(bounds, width, 8) + colour_table(PALETTE)
    out += rect(*bounds) + rect(*bounds) + b"\x00\x00"
    rows = b"".join(packed_row(bytes(row), width) for row in values)
    out += rows
    if len(rows) % 2:
        out += b"\x00"
    return out


def v1_bitmap(out):
    width, height = 20, 3  # 4 row bytes: stored unpacked
    rows = [bytes([0xF0, 0x0F, 0xA5, 0x00]), bytes([0x00, 0xFF, 0x5A, 0x00]), bytes([0x81, 0x18, 0xC3, 0x00])]
    data = (bytes(512) + struct.pack(">H", 0) + rect(0, 0, height, width) + b"\x11\x01"
            + b"\x90" + struct.pack(">H", 4) + rect(0, 0, height, width) + rect(0, 0, height, width)
            + rect(0, 0, height, width) + b"\x00\x00" + b"".join(rows) + b"\xFF")
    open(out + "/v1_bitmap.pict", "wb").write(data)
    pixels = [(0, 0, 0) if rows[y][x // 8] >> (7 - x % 8) & 1 else (255, 255, 255)
              for y in range(height) for x in range(width)]
    ppm(out + "/v1_bitmap.ppm", width, height, pixels)


def two_bands(out):
    width = 10
    top = [[(x + y) % 4 for x in range(width)] for y in range(4)]
    bottom = [[(3 * x + y) % 4 for x in range(width)] for y in range(3)]
    data = v2_start(width, 7) + indexed_map((0, 0, 4, width), top, width) + indexed_map((4, 0, 7, width), bottom, width)
    open(out + "/two_bands.pict", "wb").write(data + b"\x00\xFF")
    ppm(out + "/two_bands.ppm", width, 7, [PALETTE[v] for row in top + bottom for v in row])


def dpi300(out):
    width, height = 12, 42  # 42 rows at 300 dpi; the frame says 10 at 72 dpi
    values = [[(x * y) % 4 for x in range(width)] for y in range(height)]
    bounds = (0, 0, height, width)
    data = v2_start(3, 10)
    data += b"\x00\x98" + pixmap(bounds, width, 8, res=300) + colour_table(PALETTE)
    data += rect(*bounds) + rect(0, 0, 10, 3) + b"\x00\x00"
    rows = b"".join(packed_row(bytes(row), width) for row in values)
    data += rows + (b"\x00" if len(rows) % 2 else b"")
    open(out + "/dpi300.pict", "wb").write(data + b"\x00\xFF")
    ppm(out + "/dpi300.ppm", width, height, [PALETTE[v] for row in values for v in row])


def direct_alpha(out):
    width, height = 10, 3
    colours = [[((x * 25) % 256, (y * 80) % 256, (x * y * 9) % 256) for x in range(width)] for y in range(height)]
    bounds = (0, 0, height, width)
    data = v2_start(width, height) + b"\x00\x9A" + struct.pack(">I", 0)
    data += pixmap(bounds, width * 4, 32, pack_type=4, pixel_type=16, cmp_count=4, cmp_size=8)
    data += rect(*bounds) + rect(*bounds) + b"\x00\x00"
    rows = b""
    for row in colours:
        planes = bytes([0x7F] * width) + bytes(c[0] for c in row) + bytes(c[1] for c in row) + bytes(c[2] for c in row)
        rows += packed_row(planes, width * 4)
    data += rows + (b"\x00" if len(rows) % 2 else b"")
    open(out + "/direct_alpha.pict", "wb").write(data + b"\x00\xFF")
    ppm(out + "/direct_alpha.ppm", width, height, [c for row in colours for c in row])


def with_vectors(out):
    width = 8
    values = [[(x + 2 * y) % 4 for x in range(width)] for y in range(2)]
    data = v2_start(width, 2)
    data += b"\x00\x01" + struct.pack(">H", 14) + rect(0, 0, 2, width) + b"\x00\x01\x00\x02"  # non-rectangular clip
    data += b"\x00\x70" + struct.pack(">H", 18) + rect(0, 0, 2, width) + struct.pack(">4h", 0, 0, 1, 1)  # polygon
    data += b"\x00\x28" + struct.pack(">hh", 1, 1) + b"\x05Hello"  # long text, 10 bytes
    data += indexed_map((0, 0, 2, width), values, width)
    open(out + "/with_vectors.pict", "wb").write(data + b"\x00\xFF")
    ppm(out + "/with_vectors.ppm", width, 2, [PALETTE[v] for row in values for v in row])


if __name__ == "__main__":
    for make in (v1_bitmap, two_bands, dpi300, direct_alpha, with_vectors):
        make(sys.argv[1])
