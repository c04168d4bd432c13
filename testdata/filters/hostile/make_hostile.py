#!/usr/bin/python3
"""Writes damaged and hostile pictures for the plug-ins' memory-limit runs.

Each file is small (or, for the two that need bulk to show their fault, at most about a
megabyte) and once made the plug-in it targets ask for far more memory than the file is worth.
Every one must now fail cleanly, well inside a 1 GiB limit.

Usage: make_hostile.py OUTDIR [--small]   (--small: only the files of a few kilobytes, which
also seed the fuzzers: testdata/fuzz/pictfilter_fuzz, wpgfilter_fuzz, gemimgfilter_fuzz)

  gx2_bitplane.gx2     1 bit in one plane, 65535 x 16384, every row after the first unchanged;
                       the stream stops after 8400 rows. Unpacking one byte a pixel held 8 times
                       the picture (over 1 GiB for these rows).
  pict_components.pict a version-2 direct pixel map of pack type 4 claiming 65535 components
                       per pixel over 32767 columns: a 2 GiB row buffer from 628 bytes.
  wpg_raster.wpg       a raster picture of 8192 x 65535 bytes described by one row and row-repeat
                       escapes: a 512 MiB picture from about 700 bytes.
  wpg_bitmaps.wpg      a vector picture holding eight such bitmaps, each once copied whole
                       into the metafile.
  gem_repeat.img       8 planes, 8192 x 65535, scan lines repeated 255 at a time: 512 MiB
                       from 17 KB.
  dxf_nested.dxf       a 20,000-vertex polyline in blocks nested six deep, six references a
                       level: about 9 GiB of metafile from 400 KB.
"""
import os
import struct
import sys


def gx2_bitplane():
    width, height, rows = 65535, 16384, 8400
    header = b"GX2" + b"\x00" + struct.pack("<HBHHHHB", 16, 1, width, height, 72, 72, 0)
    # The first row whole (one byte a pixel), then a zero mask for every later row; the runs of
    # zeros (127 at a time) run on from row to row.
    zeros = width + (rows - 1) * ((width + 7) // 8)
    stream = b"\xff\x00" * (zeros // 127) + bytes((0x80 | (zeros % 127), 0))
    return header + b"\x00" + stream


def pict_components():
    out = bytearray(512)
    out += struct.pack(">H4h", 0, 0, 0, 4, 32767)       # size, frame (4 rows)
    out += struct.pack(">HHH", 0x0011, 0x02FF, 0x0C00) + bytes(24)
    out += struct.pack(">HI", 0x009A, 0)                  # direct bits, base address
    out += struct.pack(">H4h", 0x8000 | 0x3FFF, 0, 0, 4, 32767)  # row bytes, bounds
    pixmap = struct.pack(">HHIIIHHHHIII", 0, 4, 0, 72 << 16, 72 << 16, 16, 32, 65535, 8, 0, 0, 0)
    out += pixmap
    out += struct.pack(">4h4hH", 0, 0, 4, 32767, 0, 0, 4, 32767, 0)
    out += struct.pack(">H", 2) + b"\x00\x00"             # first row: two packed bytes
    out += struct.pack(">H", 0x00FF)
    return bytes(out)


def wpg_header():
    return b"\xffWPC" + struct.pack("<IBBBBHH", 16, 1, 22, 1, 0, 0, 0)


def wpg_record(kind, data):
    n = len(data)
    if n < 0xFF:
        return bytes((kind, n)) + data
    if n < 0x8000:
        return bytes((kind, 0xFF)) + struct.pack("<H", n) + data
    return bytes((kind, 0xFF)) + struct.pack("<HH", 0x8000 | (n >> 16), n & 0xFFFF) + data


def wpg_tall_bitmap():
    width, height = 8192, 65535
    row = b"\xff\x55" * (width // 127) + bytes((0x80 | (width % 127), 0x55))
    repeats = b"\x00\xff" * ((height - 1 + 254) // 255)
    return wpg_record(11, struct.pack("<5H", width, height, 8, 300, 300) + row + repeats)


def wpg_start_and_colours():
    return wpg_record(15, struct.pack("<BBHH", 1, 0, 8192, 8192)) + wpg_record(14, struct.pack("<HH", 0, 1) + b"\x80\x80\x80")


def wpg_raster():
    return wpg_header() + wpg_start_and_colours() + wpg_tall_bitmap() + wpg_record(16, b"")


def wpg_bitmaps():
    line = wpg_record(5, struct.pack("<4h", 0, 0, 100, 100))
    return wpg_header() + wpg_start_and_colours() + line + wpg_tall_bitmap() * 8 + wpg_record(16, b"")


def gem_repeat():
    planes, width, height = 8, 8192, 65535
    out = struct.pack(">8H", 1, 8, planes, 1, 85, 85, width, height)
    line_bytes = planes * ((width + 7) // 8)
    line = b"\x7f" * (line_bytes // 127) + bytes((line_bytes % 127,))
    for _ in range((height + 254) // 255):
        out += b"\x00\x00\xff\xff" + line
    return out


def dxf_nested():
    parts = ["0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "P", "10", "0", "20", "0",
             "0", "POLYLINE", "8", "0", "66", "1"]
    for i in range(20000):
        parts += ["0", "VERTEX", "10", str(i % 100), "20", str(i % 37)]
    parts += ["0", "SEQEND", "0", "ENDBLK"]
    inner = "P"
    for level in range(1, 6):
        name = "L%d" % level
        parts += ["0", "BLOCK", "2", name, "10", "0", "20", "0"]
        for k in range(6):
            parts += ["0", "INSERT", "8", "0", "2", inner, "10", str(k), "20", "0"]
        parts += ["0", "ENDBLK"]
        inner = name
    parts += ["0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "8", "0", "2", inner,
              "10", "0", "20", "0", "0", "ENDSEC", "0", "EOF"]
    # Group codes right-aligned in three columns, as every writer puts them.
    lines = ["%3s" % v if i % 2 == 0 else v for i, v in enumerate(parts)]
    return ("\n".join(lines) + "\n").encode()


SMALL = {
    "pict_components.pict": pict_components,
    "wpg_raster.wpg": wpg_raster,
    "wpg_bitmaps.wpg": wpg_bitmaps,
    "gem_repeat.img": gem_repeat,
}
BULKY = {
    "gx2_bitplane.gx2": gx2_bitplane,
    "dxf_nested.dxf": dxf_nested,
}

if __name__ == "__main__":
    os.makedirs(sys.argv[1], exist_ok=True)
    files = dict(SMALL)
    if "--small" not in sys.argv[2:]:
        files.update(BULKY)
    for name, make in files.items():
        with open(sys.argv[1] + "/" + name, "wb") as f:
            f.write(make())
