#!/usr/bin/env python3
# Writes the sample picture of the transition preview (metafile resource 921) as a placeable
# Windows metafile: a sky, a sun and a hill on 400 x 300 units, so a transition shows movement.
import struct
import sys
from pathlib import Path


def record(function, *params):
    return struct.pack('<IH', 3 + len(params), function) + b''.join(struct.pack('<h', p) for p in params)


def brush(r, g, b):
    colour = r | g << 8 | b << 16
    return struct.pack('<IHHIH', 7, 0x02FC, 0, colour, 0)


def metafile():
    records = [
        record(0x0103, 8),            # SETMAPMODE anisotropic
        record(0x020B, 0, 0),         # SETWINDOWORG
        record(0x020C, 300, 400),     # SETWINDOWEXT
        brush(160, 200, 240), record(0x012D, 0), record(0x041B, 300, 400, 0, 0),   # sky
        brush(250, 210, 40), record(0x012D, 1), record(0x0418, 120, 330, 30, 240),  # sun
        brush(64, 144, 64), record(0x012D, 2), record(0x041B, 300, 400, 200, 0),   # hill
        record(0x01F0, 0), record(0x01F0, 1), record(0x01F0, 2),
        record(0x0000),
    ]
    body = b''.join(records)
    words = (18 + len(body)) // 2
    largest = max(len(r) for r in records) // 2
    header = struct.pack('<HHHIHIH', 1, 9, 0x300, words, 3, largest, 0)
    return header + body


def placeable(data):
    head = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 400, 300, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack('<H', head):
        checksum ^= word
    return head + struct.pack('<H', checksum) + data


if __name__ == '__main__':
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).with_name('sample921.wmf'))
    out.write_bytes(placeable(metafile()))
