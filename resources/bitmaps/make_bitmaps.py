#!/usr/bin/env python3
# Draws the program's own resource bitmaps as 24-bit BMP files, pixel by pixel, so they can be
# made again byte for byte: 281 the mark of text that overflows its frame (12 x 12), 645 the
# stand-in for a picture that cannot be shown (32 x 32); the date controls' glyphs: the drop
# button's arrow (7 x 10), the month calendar's four navigation glyphs (a 40 x 9 strip of 10 x 9
# cells: previous year, previous month, next month, next year) and the list's search button (16 x
# 14). A glyph's top-left pixel gives its transparent colour. panehost's 129 is the icon of a pane
# tab whose module has none (16 x 16, white shows through). 11111 stands for an embedded object of
# an HTML page (34 x 36): a puzzle piece on a light panel. 724 heads the link tip (16 x 16): two
# chain links on the tip's pale yellow.
import struct
import sys
from pathlib import Path


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    rows = b''
    for row in reversed(pixels):  # bottom-up
        line = b''.join(bytes((b, g, r)) for (r, g, b) in row)
        rows += line + b'\0' * (stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    Path(path).write_bytes(header + info + rows)


WHITE, RED, GREY, DARK, SKY, HILL = (255, 255, 255), (204, 0, 0), (192, 192, 192), (96, 96, 96), (160, 200, 240), (64, 144, 64)


def overflow_mark():
    # A red box with a down-pointing triangle: more text below.
    px = [[WHITE] * 12 for _ in range(12)]
    for i in range(12):
        px[0][i] = px[11][i] = px[i][0] = px[i][11] = RED
    for row, (a, b) in enumerate([(3, 8), (4, 7), (5, 6)]):
        for x in range(a, b + 1):
            px[4 + row][x] = RED
    return px


def broken_picture():
    # A framed landscape torn by a red cross.
    px = [[GREY] * 32 for _ in range(32)]
    for i in range(32):
        px[0][i] = px[31][i] = px[i][0] = px[i][31] = DARK
    for y in range(4, 28):
        for x in range(4, 28):
            px[y][x] = HILL if y > 18 - abs(x - 14) // 2 else SKY
    for i in range(6, 26):
        for d in (0, 1):
            px[i][i + d - 0] = RED
            px[i][31 - i - d] = RED
    return px


def pane_tab():
    # A small window: a dark frame with a sky-blue title strip, on white.
    px = [[WHITE] * 16 for _ in range(16)]
    for i in range(2, 14):
        px[2][i] = px[13][i] = px[i][2] = px[i][13] = DARK
    for y in range(3, 6):
        for x in range(3, 13):
            px[y][x] = SKY
    return px


def embedded_object():
    px = [[(236, 233, 216)] * 34 for _ in range(36)]
    blue = (72, 104, 168)
    for y in range(9, 29):
        for x in range(7, 27):
            px[y][x] = blue
    # Knobs on the top and the right, notches on the left and the bottom.
    for y in range(36):
        for x in range(34):
            if (x - 17) ** 2 + (y - 7) ** 2 <= 9 or (x - 29) ** 2 + (y - 19) ** 2 <= 9:
                px[y][x] = blue
            if (x - 7) ** 2 + (y - 19) ** 2 <= 6 or (x - 17) ** 2 + (y - 28) ** 2 <= 6:
                px[y][x] = (236, 233, 216)
    return px


MAGENTA, BLACK = (255, 0, 255), (0, 0, 0)


def drop_arrow():
    px = [[MAGENTA] * 7 for _ in range(10)]
    for row, (a, b) in enumerate([(0, 6), (1, 5), (2, 4), (3, 3)]):
        for x in range(a, b + 1):
            px[3 + row][x] = BLACK
    return px


def navigation_strip():
    px = [[MAGENTA] * 40 for _ in range(9)]

    def arrow(cell, left, offset):
        # A triangle 4 wide pointing left or right, its tip at column offset of the cell.
        for i in range(4):
            for y in range(4 - i, 5 + i):
                x = cell * 10 + (offset + i if left else offset - i)
                px[y][x] = BLACK

    arrow(0, True, 1)
    arrow(0, True, 5)
    arrow(1, True, 3)
    arrow(2, False, 6)
    arrow(3, False, 4)
    arrow(3, False, 8)
    return px


def search_glass():
    px = [[MAGENTA] * 16 for _ in range(14)]
    for y in range(14):
        for x in range(16):
            d = (x - 6) ** 2 + (y - 5) ** 2
            if 12 <= d <= 22:
                px[y][x] = BLACK
    for i in range(4):
        for d in (0, 1):
            px[9 + i][9 + i + d] = DARK
    return px


def link_glyph():
    # Two interlocked rings, each the outline of an ellipse.
    tip, blue = (255, 255, 153), (0, 0, 160)
    px = [[tip] * 16 for _ in range(16)]
    for cx in (5, 10):
        for y in range(16):
            for x in range(16):
                d = ((x - cx) / 4.4) ** 2 + ((y - 7.5) / 3.6) ** 2
                if 0.5 <= d <= 1.0:
                    px[y][x] = blue
    return px


out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
write_bmp(out / 'overflow281.bmp', overflow_mark())
write_bmp(out / 'broken645.bmp', broken_picture())
write_bmp(out / 'daydrop.bmp', drop_arrow())
write_bmp(out / 'daynav.bmp', navigation_strip())
write_bmp(out / 'search130.bmp', search_glass())
write_bmp(out / 'panetab129.bmp', pane_tab())
write_bmp(out / 'object11111.bmp', embedded_object())
write_bmp(out / 'link724.bmp', link_glyph())
