#!/usr/bin/env python3
# Writes the XP seed of docconvert_fuzz: a 7.0 document of two body pages with Hangul and
# Shift-JIS text, a drawing object among the anchored frames and one image, laid out from the
# XP record tables. The current-format seed is the fuzzer's own conversion of it:
#   DOCCONVERT_FUZZ_WRITE_CURRENT=current_two_pages docconvert_fuzz xp_two_pages
import os
import struct

def el(tag, fixed_size, fields=(), tail=b''):
    fixed = bytearray(fixed_size)
    for off, fmt, value in fields:
        struct.pack_into('<' + fmt, fixed, off, value)
    return struct.pack('<III', tag, fixed_size, len(tail)) + bytes(fixed) + tail

def draw_obj():
    return (el(0x11010400, 4, [(0, 'I', 200)]) +
            el(0x11010500, 20, [(0, 'I', 5), (8, 'I', 0xFFFFFF), (12, 'H', 1), (16, 'B', 2)]) +
            el(0x11010600, 32, [(4, 'I', 50), (8, 'I', 50), (20, 'I', 0xFFFFFF), (30, 'B', 2)]) +
            el(0x11010700, 12, [(0, 'I', 0x808080), (8, 'B', 2)]) +
            el(0x11010900, 76) + el(0x11010800, 28) + el(0x11010800, 28))

def page(number, nodes):
    out = el(0x11000000, 436, [(0, 'I', 11906), (4, 'I', 16838), (28, 'H', number), (30, 'H', 1), (32, 'I', 1),
                               (132, 'H', 1417), (134, 'H', 1417), (136, 'H', 1134), (138, 'H', 1134)])
    for _ in range(2):
        out += el(0x11011300, 20) + draw_obj()
    out += el(0x11020000, 4)
    out += el(0x11020000, 4, [(0, 'I', 1 if nodes else 0)])
    if nodes:
        out += el(0x11010000, 124, [(0, 'I', number), (4, 'I', number), (12, 'B', 2), (24, 'I', 1134), (28, 'I', 1417),
                                    (32, 'I', 10772), (36, 'I', 15421), (112, 'I', 1), (122, 'B', 1)])
        out += el(0x11010200, 4, [(0, 'I', 1)]) + el(0x11010100, 28, [(24, 'B', 1)])
        out += el(0x11010101, 8 * len(nodes), [f for i, (k, fl, a, c) in enumerate(nodes)
                                               for f in ((8 * i, 'B', k), (8 * i + 1, 'B', fl), (8 * i + 2, 'H', a), (8 * i + 4, 'I', c))])
    return out + el(0x11020000, 4)

def attributes():
    fonts = bytearray(128)
    fonts[23] = 129
    fonts[28:32] = '바탕'.encode('cp949')
    fonts[64 + 23] = 128
    fonts[64 + 28:64 + 37] = b'MS Mincho'
    out = el(0x11012100, 8, [(2, 'H', 1), (4, 'H', 176)], bytes(176)) + el(0x11010d00, 4)
    for _ in range(2):
        out += el(0x11010d02, 20) + draw_obj()
    out += el(0x11010e00, 8) + el(0x11010f00, 4) + el(0x11011600, 4, [(0, 'I', 2)], bytes(fonts))
    out += el(0x11011500, 100)
    out += el(0x11011200, 44, [(0, 'I', 2), (10, 'H', 200)])
    out += el(0x11011201, 40, [(6, 'H', 200)]) + el(0x11011201, 40, [(0, 'H', 1), (2, 'H', 1), (6, 'H', 200)])
    out += el(0x11011a00, 4) + el(0x11010300, 4)
    out += (el(0x11010400, 4, [(0, 'I', 200)]) + el(0x11010500, 20, [(0, 'I', 5), (12, 'H', 1), (16, 'B', 2)]) +
            el(0x11010600, 32, [(20, 'I', 0xFFFFFF), (30, 'B', 2)]) + el(0x11010700, 12, [(0, 'I', 0x808080), (8, 'B', 2)]))
    out += el(0x11011000, 4) + el(0x14000000, 48) + el(0x11011b00, 4) + el(0x15000000, 4)
    out += el(0x11011e00, 52) + el(0x11011f00, 4) + el(0x20000000, 76) + el(0x11012000, 4)
    return out

def contents():
    header = bytearray(56)
    header[:37] = b'ORVANTA Zelmirth 5.00 Document File\x07\x1a'
    struct.pack_into('<HH', header, 42, 7, 7)
    return (bytes(header) + el(0x10000000, 304, [(4, 'I', 100)]) + el(0x11011100, 4) +
            el(0x12000000, 4, [(0, 'I', 1)]) + el(0x12000000, 4, [(0, 'I', 2)]))

def stream(index, data):
    return struct.pack('<BI', index, len(data)) + data

anchored = el(0x11020000, 4, [(0, 'I', 1)]) + el(0x11010000, 124, [(0, 'I', 1), (4, 'I', 9), (12, 'B', 5), (122, 'B', 1)]) + draw_obj()
images = el(0x11011800, 4, [(0, 'I', 1)]) + el(0x11011801, 56, [(52, 'H', 3)], '가a'.encode('cp949') + b'IMAGEDATA')
seed = (b'\x00' + stream(0, contents()) + stream(1, attributes()) + stream(2, page(1, [])) +
        stream(3, page(1, [(0, 0, 0, 0xB0A1), (0, 0, 0, ord('A')), (3, 0, 0, 9), (0, 0, 1, 0x829F), (0, 2, 0, 13)])) +
        stream(4, page(2, [(0, 0, 0, 0xB3AA), (5, 4, 0, 0x263A0000), (0, 2, 0, 13)])) +
        stream(5, anchored) + stream(6, images))
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, 'xp_two_pages'), 'wb') as f:
    f.write(seed)
