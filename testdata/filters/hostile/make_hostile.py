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
  tiff_tile.tif        a picture 8192 x 16 in one tile of 8192 x 16384 bytes: 128 MiB tile and
                       band buffers from 260 bytes.
  eps_g4.eps           a DOS EPS whose TIFF preview is a blank Group 4 picture of 16384 x 10800
                       (a bit a row): a 507 MiB screen picture from 10 KB.
  gif_screen.gif       a GIF89a of 180 one-pixel frames on a screen of 5700 x 5700: 124 MiB a
                       frame from 4.6 KB.
  gif_frames.gif       200 one-pixel frames on a screen of 2048 x 2048: each frame a picture of
                       12 MiB, 2.4 GiB in all, from 5 KB (loads, with fewer frames).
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


def tiff_entries(entries):
    """A little-endian TIFF directory at offset 8 from (tag, type, value) entries; the data
    offsets the entries name follow the directory."""
    out = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(entries))
    for tag, kind, value in sorted(entries):
        out += struct.pack("<HHII", tag, kind, 1, value) if kind == 4 else struct.pack("<HHIHH", tag, kind, 1, value, 0)
    return out + struct.pack("<I", 0)


def tiff_tile():
    width, height, tile_w, tile_h = 8192, 16, 8192, 16384
    data_at = 8 + 2 + 12 * 12 + 4
    head = tiff_entries([(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1),
                         (277, 3, 1), (284, 3, 1), (322, 4, tile_w), (323, 4, tile_h), (324, 4, data_at),
                         (325, 4, 64), (339, 3, 1)])
    assert len(head) == data_at
    return head + bytes(64)


def g4_blank(rows):
    """Group 4 rows that are white like the row above: one V0 code ("1") a row, then EOFB."""
    bits = "1" * rows + "000000000001" * 2
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def eps_g4():
    width, height = 16384, 10800
    strip = g4_blank(height)
    data_at = 8 + 2 + 10 * 12 + 4
    tiff = tiff_entries([(256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 4), (262, 3, 0),
                         (273, 4, data_at), (277, 3, 1), (278, 4, height), (279, 4, len(strip)), (284, 3, 1)])
    assert len(tiff) == data_at
    tiff += strip
    postscript = ("%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d %d\n" % (width, height)).encode()
    postscript += b"%% a blank page, kept long like a real one\n" * 200 + b"showpage\n%%EOF\n"
    head_size = 30
    return (struct.pack(">I", 0xC5D0D3C6) +
            struct.pack("<6IH", head_size, len(postscript), 0, 0, head_size + len(postscript), len(tiff), 0xFFFF) +
            postscript + tiff)


def gif_frames(side, count):
    out = b"GIF89a" + struct.pack("<HHBBB", side, side, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    # One pixel of colour 1: clear (4), 1, end (5) in three-bit codes, first code in the low bits.
    pixel = bytes((0x4C, 0x01)) + b"\x00"
    for i in range(count):
        out += b"\x21\xf9\x04\x00\x05\x00\x00\x00"
        out += b"\x2c" + struct.pack("<HHHHB", i % side, i % side, 1, 1, 0) + b"\x02\x02" + pixel
    return out + b"\x3b"


def gif_screen():
    return gif_frames(5700, 180)


def gif_frames_many():
    return gif_frames(2048, 200)


SMALL = {
    "pict_components.pict": pict_components,
    "wpg_raster.wpg": wpg_raster,
    "wpg_bitmaps.wpg": wpg_bitmaps,
    "gem_repeat.img": gem_repeat,
    "tiff_tile.tif": tiff_tile,
    "eps_g4.eps": eps_g4,
    "gif_screen.gif": gif_screen,
    "gif_frames.gif": gif_frames_many,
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
