#!/usr/bin/python3
# Writes the seed streams of records2_fuzz: byte 0 picks the record, then its elements
# (tag, fixed size, tail size as u32 little-endian, the fixed part, the tail).
import struct

def element(tag, fixed, tail=b""):
    return struct.pack("<III", tag, len(fixed), len(tail)) + fixed + tail

def utf16(s):
    return s.encode("utf-16-le")

def stroke(width, points, kind=0):
    fixed = struct.pack("<iIii8x", width, 0xFF, len(points), kind)
    return element(0x11011802, fixed + b"".join(struct.pack("<ii", x, y) for x, y in points))

def page(memo, strokes):
    fixed = struct.pack("<iIIiiiiiiIIiiI12x", 1, 0xFFFFFF, 0xFF, 6, 1, 0, 5, 12, 0, len(strokes), len(memo), 300, 200, 1)
    return element(0x16000000, fixed + utf16(memo) + b"\0\0") + b"".join(strokes)

def old_page():
    fixed = struct.pack("<iIIiiiiiiI", 0, 0, 0, 3, 0, 9, 2, 4, 0, 1) + struct.pack("<I", 0) + utf16("memo") + b"\0\0"
    return element(0x16000000, fixed) + stroke(1, [(5, 5)])

def present_obj():
    fixed = struct.pack("<iiiIIIiIiiI32x", 1, 0, 0, 0x70, 0xFFFFFF, 0xFF00, 6, 0, 5, 1, 2)
    tail = struct.pack("<IIII", 0, 0xFFFFFF, 0xFF, 0xFF00)
    name = utf16("/snd/bell.wav") + b"\0\0"
    sound = struct.pack("<III", 1, 1, 0)[:4] + struct.pack("<I", 2) + name + struct.pack("<I", 4) + b"RIFF"
    return element(0x20000000, fixed, tail) + element(0x11012000, struct.pack("<I", 1) + sound)

def rec_info():
    name = utf16("Seal").ljust(42, b"\0")
    fixed = struct.pack("<Hh", 88, 3) + name + struct.pack("<BBhBBBB2xIhBBHHHH", 3, 0, 0, 0, 1, 1, 0, 0xFFFFFFFF, 240, 0x12, 0, 4, 3, 2, 1)
    tail = utf16("abc") + b"\0\0" + b"\xaa\xbb\0" + utf16("xyz")
    return element(0x11012200, fixed, tail)

def zel_op():
    fixed = struct.pack("<iiI2xhhhiiii8xh2x", 96, 96, 0x132002DA, 100, 1, 2, 0, 0, 12020, 16952, 1)
    return element(0x14000000, fixed) + element(0x11011b00, struct.pack("<I", 2), struct.pack("<iiii", 57, 57, 57, 17000))

seeds = {
    "page_memo_strokes": b"\0" + page("abc", [stroke(3, [(1, 2), (3, 4)]), stroke(2, [(0, 0), (9, 9)], 8)]),
    "page_old_layout": b"\0" + old_page(),
    "frame_current": b"\1" + element(0x11060000, struct.pack("<iiii8x", 5, 2, 1, 3)),
    "frame_old": b"\1" + element(0x11060000, struct.pack("<iii", 43, 1, 0)),
    "present_obj": b"\2" + present_obj(),
    "rec_info": b"\3" + rec_info(),
    "zel_op": b"\4" + zel_op(),
    "table_manager": b"\5" + element(0x15000000, struct.pack("<i", 7)),
}
for name, data in seeds.items():
    with open(name, "wb") as f:
        f.write(data)
