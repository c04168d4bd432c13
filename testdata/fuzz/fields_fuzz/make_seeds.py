#!/usr/bin/env python3
"""Writes the seed streams of fields_fuzz: one options byte (bit 0: bookmark array instead of
field array, bit 1: read with a document), then stored elements (tag, fixed size, tail size as
u32 little-endian, then the fixed part and the tail)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def element(tag, fixed=b"", tail=b""):
    return struct.pack("<III", tag, len(fixed), len(tail)) + fixed + tail


def u16s(text):
    return text.encode("utf-16-le")


def base(kind, fid, name="", result="", param=b"", param_len=None, second="", third=""):
    plen = param_len if param_len is not None else len(param) // 2
    area = param.ljust(2 * plen, b"\0")
    fixed = struct.pack("<IIIIHHHH", kind, fid, plen, len(result), len(name), len(second), len(third), 0)
    return element(0x11010301, fixed, u16s(name) + u16s(second) + u16s(third) + area + u16s(result))


def field_array(fields):
    return element(0x11010300, struct.pack("<I", len(fields))) + b"".join(fields)


items = ["ab", "c"]
list_tail = b"".join(struct.pack("<H", len(i) + 1) for i in items) + b"".join(u16s(i) + b"\0\0" for i in items)
hyper_texts = ["home", "", "http://example.org/", "top"]
nodes = b"".join(struct.pack("<BBHI", *n) for n in [(0, 0, 3, ord("a")), (4, 0x20, 1, 16)])

fields = [
    base(0x11010301, 0),
    base(0x1101030E, 1, "FieldList", "ab  ") + element(0x1101030E, struct.pack("<II", 2, 0), list_tail),
    base(0x11010307, 2, "Link", "home") + element(
        0x11010307, struct.pack("<IHHHHI", 2, *[len(t) for t in hyper_texts], 0), b"".join(u16s(t) for t in hyper_texts)),
    base(0x11010302, 3, "IndexItem") + element(0x11010102, struct.pack("<HHHH", 5, 0, 0, 1), u16s("apple"))
    + element(0x11010101, tail=nodes),
    base(0x11010306, 4, "TimeDate", "2024") + element(0x11010306, struct.pack("<II", 0, 24)),
    base(0x1101030C, 5, "PageRef", "3", struct.pack("<iiii", 1, 0, 0, 7), param_len=16),
    base(0x11010308, 6, "Html") + element(0x11010308, struct.pack("<HHHH", 1, 3, 1, 0), u16s("<p>x")),
]

bookmarks = element(0x11010D00, struct.pack("<HH", 7, 3)) + b"".join(
    element(0x11010D01, struct.pack("<HH", i, len(n)), u16s(n)) for i, n in [(0, "one"), (4, "_Toc4"), (6, "")])

seeds = {
    "placeholder_only": b"\x00" + field_array([fields[0]]),
    "kinds": b"\x02" + field_array(fields),
    "bookmarks": b"\x01" + bookmarks,
}
for name, data in seeds.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
