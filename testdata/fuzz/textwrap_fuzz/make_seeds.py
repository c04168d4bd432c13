#!/usr/bin/env python3
"""Writes the seed streams of textwrap_fuzz: one wrap record element (tag, fixed size, tail size
as u32 little-endian, then the record count and the 24-byte records)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def element(tag, fixed=b"", tail=b""):
    return struct.pack("<III", tag, len(fixed), len(tail)) + fixed + tail


def records(recs, count=None):
    tail = b"".join(struct.pack("<IiiiiBBBB", *r) for r in recs)
    return element(0x11011700, struct.pack("<I", len(recs) if count is None else count), tail)


seeds = {
    "empty": records([]),
    "three_sides": records([(1, 100, 200, 300, 400, 1, 0, 0, 0), (2, 250, 0, 900, 50, 2, 1, 0, 0),
                            (3, -50, -50, 0, 0, 3, 0, 3, 0)]),
    "overlapping_and_inverted": records([(4, 0, 0, 500, 10, 1, 0, 0, 0), (5, 400, 0, 800, 10, 1, 0, 0, 0),
                                         (6, 900, 0, 700, 10, 1, 0, 0, 0)]),
    "count_past_records": records([(7, 1, 2, 3, 4, 1, 0, 0, 0)], count=2),
}
for name, data in seeds.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
