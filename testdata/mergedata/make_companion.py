#!/usr/bin/python3
"""Writes a companion data file in the older layout, field by field, with Python's cp949 codec:
make_companion.py OUT TRAILING_HEX NAME TEXT [NAME TEXT ...]. Every item is a text item with
changed mark 1, choice 2 and option bits 3."""
import struct
import sys


def main():
    out, trailing = sys.argv[1], bytes.fromhex(sys.argv[2])
    pairs = sys.argv[3:]
    items = b""
    for name, text in zip(pairs[0::2], pairs[1::2]):
        raw_name = name.encode("cp949")
        data = text.encode("cp949") + b"\0"
        header = struct.pack("<HB", 29 + len(data), 1) + raw_name.ljust(21, b"\0")
        header += struct.pack("<BBBH", 0, 2, 3, len(data))
        assert len(header) == 29
        items += header + data
    signature = b"SINGLE MERGE FILE\x07\x1a\0"
    start = len(signature) + 6
    body = signature + struct.pack("<IH", start + len(items), len(pairs) // 2) + items
    with open(out, "wb") as f:
        f.write(body + trailing)


if __name__ == "__main__":
    main()
