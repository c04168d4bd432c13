#!/usr/bin/env python3
"""Writes the seed streams of line_fuzz: one options byte, then stored elements
(tag, fixed size, tail size as u32 little-endian, then the fixed part and the tail)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def element(tag, fixed=b"", tail=b""):
    return struct.pack("<III", tag, len(fixed), len(tail)) + fixed + tail


def line(nodes, flags=0x00C0, has_nodes=True):
    rec = struct.pack("<iiiIHHHHBBH", 1440, 200, 40, flags, 0, 1, 0, 0, 1 if has_nodes else 0, 0, 0)
    out = element(0x11010100, rec)
    if has_nodes:
        out += element(0x11010101, tail=b"".join(struct.pack("<BBHI", *n) for n in nodes))
    return out


def line_list(lines):
    return element(0x11010200, struct.pack("<i", len(lines))) + b"".join(lines)


text = [(0, 0, 0, ord(c)) for c in "hello"] + [(0, 0, 0, 10)]
seeds = {
    "empty_list": b"\x00" + line_list([]),
    "two_lines": b"\x01" + line_list([line(text), line([], has_nodes=False)]),
    "object_and_code_nodes": b"\x03" + line_list([line([(5, 4, 0, 0xB0A10000), (5, 4, 0, 0x12340000), (4, 1, 0, 3),
                                                (4, 2, 0, 4), (8, 0, 0, 65), (9, 1, 0, 66), (1, 1, 0, 2),
                                                (0, 0, 0, 0x8000AC00)])]),
}
for name, data in seeds.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
