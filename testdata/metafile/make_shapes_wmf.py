#!/usr/bin/env python3
"""Writes shapes.wmf: a placeable classic metafile, 2 x 1 inch at 1440 units per inch, with a red
rectangle holding a green triangle on the left and a blue ellipse on the right, drawn with a null
pen. Written byte by byte from the published record layout (no tool on this system writes WMF),
so the players are checked against a file they did not make."""
import struct
import sys

records = []


def rec(function, *params, raw=b""):
    body = struct.pack("<%dh" % len(params), *params) + raw
    assert len(body) % 2 == 0
    records.append(struct.pack("<IH", 3 + len(body) // 2, function) + body)


def brush(color):  # META_CREATEBRUSHINDIRECT: style, colour, hatch
    rec(0x02FC, raw=struct.pack("<HIH", 0, color, 0))


rec(0x020B, 0, 0)            # SETWINDOWORG y, x
rec(0x020C, 1440, 2880)      # SETWINDOWEXT y, x
rec(0x0103, 8)               # SETMAPMODE anisotropic
brush(0x0000FF)              # object 0: red
rec(0x012D, 0)               # SELECTOBJECT
rec(0x02FA, raw=struct.pack("<HhhI", 5, 0, 0, 0))   # object 1: null pen
rec(0x012D, 1)
rec(0x041B, 1340, 1340, 100, 100)                   # RECTANGLE bottom, right, top, left
rec(0x01F0, 0)               # DELETEOBJECT red
brush(0xFF0000)              # object 0 again: blue
rec(0x012D, 0)
rec(0x0418, 1340, 2780, 100, 1540)                  # ELLIPSE bottom, right, top, left
brush(0x00FF00)              # object 2: green
rec(0x012D, 2)
rec(0x0324, 3, 400, 1200, 1040, 1200, 720, 400)     # POLYGON count, points
rec(0x0000)                  # EOF

body = b"".join(records)
max_record = max(len(r) // 2 for r in records)
header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, 3, max_record, 0)
placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 2880, 1440, 1440, 0)
checksum = 0
for (w,) in struct.iter_unpack("<H", placeable):
    checksum ^= w
placeable += struct.pack("<H", checksum)

out = sys.argv[1] if len(sys.argv) > 1 else "shapes.wmf"
with open(out, "wb") as f:
    f.write(placeable + header + body)
