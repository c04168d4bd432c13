#!/usr/bin/env python3
"""Writes text.wmf: a placeable classic metafile, 2 x 1 inch at 1440 units per inch, whose window
(0, 0)-(2880, 1440) is filled white edge to edge (so renderers that fit the drawn bounds and those
that fit the placeable box agree), a black bar on the left, and the word "MIR" in 360-unit Arial (average width 160, its natural one: renderers that make up a width for 0 disagree)
at (1400, 500) in black, through META_CREATEFONTINDIRECT and META_TEXTOUT. Written byte by byte
from the published record layout, so readers are checked against a file they did not make."""
import struct
import sys

records = []


def rec(function, *params, raw=b""):
    body = struct.pack("<%dh" % len(params), *params) + raw
    assert len(body) % 2 == 0
    records.append(struct.pack("<IH", 3 + len(body) // 2, function) + body)


rec(0x020B, 0, 0)                                   # SETWINDOWORG y, x
rec(0x020C, 1440, 2880)                             # SETWINDOWEXT y, x
rec(0x0103, 8)                                      # SETMAPMODE anisotropic
rec(0x02FA, raw=struct.pack("<HhhI", 5, 0, 0, 0))   # object 0: null pen
rec(0x012D, 0)                                      # SELECTOBJECT
rec(0x02FC, raw=struct.pack("<HIH", 0, 0xFFFFFF, 0))  # object 1: white brush
rec(0x012D, 1)
rec(0x041B, 1441, 2881, 0, 0)                       # RECTANGLE bottom, right, top, left
rec(0x02FC, raw=struct.pack("<HIH", 0, 0x000000, 0))  # object 2: black brush
rec(0x012D, 2)
rec(0x041B, 1200, 600, 240, 240)                    # RECTANGLE: the bar
face = b"Arial".ljust(32, b"\0")
# LOGFONT: height, width, escapement, orientation, weight, italic, underline, strike-out,
# charset, out precision, clip precision, quality, pitch and family, face.
rec(0x02FB, raw=struct.pack("<hhhhhBBBBBBBB", -360, 160, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + face)  # object 3
rec(0x012D, 3)
rec(0x0209, 0, 0)                                   # SETTEXTCOLOR black (colour as two words)
rec(0x0102, 1)                                      # SETBKMODE transparent
rec(0x012E, 0)                                      # SETTEXTALIGN top-left
text = b"MIR"
rec(0x0521, len(text), raw=text + b"\0" + struct.pack("<hh", 500, 1400))  # TEXTOUT count, string, y, x
rec(0x0000)                                         # EOF

body = b"".join(records)
max_record = max(len(r) // 2 for r in records)
header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, 4, max_record, 0)
placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 2880, 1440, 1440, 0)
checksum = 0
for (w,) in struct.iter_unpack("<H", placeable):
    checksum ^= w
placeable += struct.pack("<H", checksum)

out = sys.argv[1] if len(sys.argv) > 1 else "text.wmf"
with open(out, "wb") as f:
    f.write(placeable + header + body)
