#!/usr/bin/python3
"""Flat 4.50 documents for the tests, written field by field from the format's tables.

make_flat45.py OUT [--variant rich|minimal|one-master|negative|protected|pages=N]
writes OUT (the file as an older writer left it: odd presence words, memory-only slots filled,
a "BM" file header, unnumbered notes) and OUT.expected (the same document as our writer must
write it back: presence words 1, ignored slots 0, the normalised records).
--check FILE walks FILE as the tables say (plain bodies): the header checksum, every page
marker and page record, every object record and the trailer, and prints "ok" or the fault.
"""
import struct
import sys

SIG = b"ORVANTA Zelmirth 4.50 Document File\x07\x1a"


def cp(s):
    return s.encode("cp949")


class Rec(bytearray):
    def __init__(self, n, fill=0):
        super().__init__(bytes([fill]) * n if fill else bytes(n))

    def u8(self, o, v):
        self[o] = v & 0xFF
        return self

    def u16(self, o, v):
        struct.pack_into("<H", self, o, v & 0xFFFF)
        return self

    def i16(self, o, v):
        struct.pack_into("<h", self, o, v)
        return self

    def u32(self, o, v):
        struct.pack_into("<I", self, o, v & 0xFFFFFFFF)
        return self

    def i32(self, o, v):
        struct.pack_into("<i", self, o, v)
        return self

    def f32(self, o, v):
        struct.pack_into("<f", self, o, v)
        return self

    def text(self, o, s, n):
        b = s if isinstance(s, bytes) else cp(s)
        self[o:o + len(b)] = b
        return self


def checksum(rec, at):
    return (sum(rec) - rec[at]) & 0xFF


class Doc:
    """Builds one document's bytes; raw=True writes what older writers left in ignored slots."""

    def __init__(self, raw, variant):
        self.raw = raw
        self.variant = variant
        self.junk = 0x3000
        self.out = bytearray()
        self.frame_infos = []  # (record 60, texts)
        self.char_shapes = []
        self.fonts = []

    # a presence word: 1 in our output, any non-zero value in an older file
    def present(self, yes):
        if not yes:
            return 0
        if self.raw:
            self.junk += 0x111
            return self.junk
        return 1

    def memory(self):
        if self.raw:
            self.junk += 0x37
            return self.junk
        return 0

    def w(self, b):
        self.out += b

    # ---- objects
    def obj(self, type_, rect=(30, 40, 330, 240), more=False, payload=True, attr=1, frame_info=False, extra=None, as_type=None):
        r = Rec(63)
        r.u8(0, type_)
        for i, v in enumerate(rect):
            r.i32(1 + 4 * i, v)
        r.u8(19, 2).u8(20, 1)
        r.u16(21, 3).u16(23, 4).u16(25, 5).u16(27, 6)
        r.u8(29, 1).u8(32, 2 if (as_type or type_) in (3, 14, 15, 16) else 0).u8(33, 1)
        r.u32(34, self.present(more))
        r.u32(38, self.memory())
        optional = 2 <= type_ <= 13 or type_ == 16 or 18 <= type_ <= 20
        r.u32(42, self.present(payload) if optional else (self.present(True) if type_ in (1, 14, 15, 17) else self.memory()))
        r.u8(46, 1).u8(47, 0x25).u8(48, 2).u8(49, 1 if type_ == 3 else 0).u8(50, 8).u8(51, 2)
        r.u32(52, self.memory())
        r.u8(56, 1).u8(57, 1 if frame_info else 0)
        r.u8(59, attr)
        if self.raw:
            r[60:63] = b"\x5a\x5b\x5c"
        r.u8(58, checksum(r, 58))
        self.w(r)
        if extra:
            extra()
        if frame_info:
            inline = Rec(25)
            for i in range(21):
                inline[i] = 0x40 + i
            inline[21] = 0x61
            inline[22] = 0x62
            if self.raw:
                inline[23], inline[24] = 0x71, 0x72
            self.w(inline)
            fi = Rec(60).u16(0, 60)
            fi[4:25] = inline[0:21]
            fi[28], fi[29] = 0x61, 0x62
            fi.u16(2, 0x0203).u16(26, 0x1A1B).u16(32, 150).u8(34, 3).u8(35, 1)
            texts = [b"first", b"", b"third", b"4"]
            fi.u16(36, len(texts[0])).u16(38, len(texts[1])).u16(48, len(texts[2])).u16(50, len(texts[3]))
            for off in (40, 44, 52, 56):
                fi.u32(off, self.memory())
            self.frame_infos.append((fi, texts))

    def shape(self, geom, kind=1, pattern=0, fill=0xFF, arrows=0, radius=0, pen=(1, 2, 3), brush=(250, 251, 252), width=0.5):
        s = Rec(32)
        for i, v in enumerate(geom):
            s.i32(4 * i, v)
        s.f32(16, width).u8(20, kind).u8(21, pattern).u8(22, fill).u8(23, arrows).u16(24, radius)
        s[26:29] = bytes(pen)
        s[29:32] = bytes(brush)
        self.w(s)

    def paragraphs(self, paras, type_=2):
        for i, (cells, number) in enumerate(paras):
            p = Rec(35)
            p.u32(0, self.memory()).u32(4, self.present(i + 1 < len(paras))).u32(8, self.memory()).u32(12, self.memory())
            p.u16(16, 0x0102).u8(19, 2).i16(20, 12 if i == 0 else -1).u16(22, len(cells)).u8(24, i % 4)
            p.u16(25, 30).u8(29, 1).u8(32, 0)
            p.u16(33, number)  # kept: our writer counts from the file's numbering start again
            self.w(p)
            self.cells(cells)

    def rebased(self, number, type_):
        if not number:
            return 0
        if type_ == 18:
            return (number - self.h343 + 1) & 0xFFFF
        return (number - self.numbering_first + 1) & 0xFFFF

    def cells(self, cells):
        block = bytearray()
        after = []
        for c in cells:
            kind, code, shape = c[0], c[1], c[2]
            rest = c[3] if len(c) > 3 else None
            cell = Rec(7)
            if kind in (2, 3, 8, 10):
                cell.u8(0, kind).u32(1, self.present(True)).u16(5, shape)
            else:
                if not self.raw:
                    if kind == 4:
                        self.footnotes += 1
                        code = self.footnotes
                    elif kind == 5:
                        self.endnotes += 1
                        code = self.endnotes
                    elif kind > 10:
                        kind, code, shape = 0, 10, 0
                    else:
                        shape = self.normalised_shape(code, shape)
                cell.u8(0, kind).u16(1, code).u16(3, 0x0909).u16(5, shape)
            block += cell
            after.append((kind, rest))
        self.w(block)
        for kind, rest in after:
            if kind in (2, 3, 8, 10):
                rest()

    def normalised_shape(self, code, shape):
        if shape >= len(self.char_shapes):
            return shape
        wanted = Rec(25)
        wanted[:] = self.char_shapes[shape]
        size = struct.unpack_from("<H", wanted, 4)[0]
        font = struct.unpack_from("<H", wanted, 0)[0]
        if code == 0x20 and size & 1:
            wanted.u16(4, size - 1)
        elif 0xA1A2 <= code <= 0xACF1:
            pairs = {"바탕체": "바탕", "돋움체": "돋움", "굴림체": "굴림", "궁서체": "궁서"}
            if font < len(self.fonts) and self.fonts[font] in pairs:
                twin = pairs[self.fonts[font]]
                wanted.u16(0, self.fonts.index(twin) if twin in self.fonts else 0)
            else:
                return shape
        else:
            return shape
        for i, s in enumerate(self.char_shapes):
            if bytes(s) == bytes(wanted):
                return i
        self.char_shapes.append(bytes(wanted))
        return len(self.char_shapes) - 1

    def text_cells(self):
        """The cells of the rich body text: every kind."""
        anchored = lambda: self.obj(5, (1, 2, 301, 202), extra=lambda: self.shape((0, 0, 300, 200), radius=20))

        def note():
            n = Rec(18)
            n.u32(0, self.memory()).u16(4, 2).u32(6, self.memory()).u16(10, 3).u32(12, self.memory()).u16(16, 2)
            self.w(n)
            self.cells([(0, 0x41, 0), (0, 0x42, 0)])
            self.w(b"abc" + b"de")

        def data_block():
            d = Rec(6).u16(0, 4).u32(2, self.memory())
            self.w(d + b"mark")

        def hypertext():
            h = Rec(835).u8(0, 1)
            h.text(1, b"abc", 260).text(261, b"target", 260).text(521, b"x", 260).text(781, b"", 50)
            h.u32(831, self.memory())
            self.w(h)
            self.obj(7, (5, 6, 105, 106), extra=lambda: self.shape((5, 6, 105, 106)))

        return [(0, 0x41, 0), (0, 0x20, 1), (0, 0xB0A1, 0), (0, 0x20, 1), (0, 0xA1A4, 2), (1, 0x8000, 0),
                (2, 0, 0, anchored), (3, 0, 0, note), (4, 0x7777, 0), (4, 0x7777, 0), (5, 0x7777, 0),
                (8, 0, 0, data_block), (10, 0, 0, hypertext), (9, 0x889F, 0), (6, 1, 0), (7, 7, 0),
                (12, 0x4444, 1), (0, 0x42, 0)]

    def picture(self, name, data, width, height, effects):
        p = Rec(345).text(0, name, 256)
        p.u32(256, len(data)).i32(260, 1).u32(264, 0x55).i32(268, 10).i32(272, 20).i32(276, 30).i32(280, 40)
        p.u16(284, width).u16(286, height)
        p.u32(288, self.memory()).u32(292, self.memory())
        p.i32(296, -1 if not self.raw else 77).i32(300, 0 if not self.raw else 78)
        p.u8(304, len(effects))
        for i, e in enumerate(effects):
            p.u16(305 + 2 * i, e)
        self.w(p + data)

    def table(self):
        t = Rec(76).u32(0, self.memory()).text(4, b"table1", 32).i32(36, 4).i32(40, 2).i32(44, 2)
        for i in range(4):
            t.i32(48 + 4 * i, 5 + i)
        t.i32(64, 11).u32(68, self.memory()).i32(72, 12)
        self.w(t)
        for r in range(2):
            for c in range(2):
                cell = Rec(136).i32(0, c * 300).i32(4, r * 100).i32(8, 100).i32(12, 300)
                cell.i32(20, 0xFFFFFF if (r + c) % 2 else 0x102030)
                for k, off in enumerate((24, 40, 52, 64, 76)):
                    cell.i32(off, 0x010203 * (k + 1)).i32(off + 4, k % 3).i32(off + 8, k + 1)
                for off in (36, 88, 92, 96, 100, 104, 108):
                    cell.i32(off, off)
                for off in range(112, 128, 4):
                    cell.u32(off, self.memory())
                ext = r == 1 and c == 0
                cell.u32(128, self.present(ext)).u32(132, self.memory())
                self.w(cell)
                if ext:
                    self.w(bytes(range(103)))
                # the stored type is not that of a cell text; the reader makes it one
                stored = 2 if self.raw and r == 0 and c == 0 else 16
                self.obj(stored, (c * 300, r * 100, c * 300 + 300, r * 100 + 100), as_type=16,
                         extra=lambda: self.paragraphs([([(0, 0x61 + r * 2 + c, 0)], 0)], 16))

    def chart(self):
        X, Y, rowsB, rowsA = 2, 2, 1, 1
        c = Rec(2836)
        c.i16(32, 0).u32(8, 0)
        c.i16(380, X).i16(382, Y).i16(384, rowsB).i16(386, rowsA)
        for off in (416, 418, 420, 422, 424, 426, 428):
            c.i16(off, 1)
        for off in (454, 1048, 1642, 2236):
            c.i16(off + 104, 3).i16(off + 588, 2)
        pic = wmf_bits()
        c.u32(8, len(pic))
        for off in range(430, 454, 4):
            c.u32(off, self.memory())
        c.u32(2830, self.memory())
        self.w(c)
        self.w(bytes(range(X * Y * 8)))  # data grid
        self.w(bytes(12) + bytes(132))     # kind 0's extra
        for _ in range(2):                  # 416 and 426
            r = Rec(258).i16(0, 5)
            self.w(r + b"12345")
        r = Rec(260)
        self.w(r + struct.pack("<HH", 2, 3) + b"ab" + b"cde")  # 428: Y lengths then bytes
        label = lambda n: Rec(240).i16(0, n)
        self.w(b"".join(label(1 + i) for i in range(rowsA * Y)))   # block A
        self.w(b"".join(label(3 + i) for i in range(rowsB * X)))   # block B
        self.w(b"BBB" + b"BBBB")   # texts of block B
        self.w(b"A" + b"AA")       # then of block A
        for t, extra in enumerate((8, 22, 8, 22)):   # kind 0: all four extras
            self.w(bytes(extra))
            self.w(b"ttt")   # switch set: i16 at 104 bytes
            self.w(b"uu")    # i16 at 588 bytes
        for s in range(Y):
            r = Rec(376).i16(0, 0).i16(86, 4)
            self.w(r + b"ser" + bytes([s]))
            entries = b""
            for p in range(X):
                entries += Rec(268).i16(0, 1).i16(248, 2).i16(250, 0)
            self.w(entries)
            for p in range(X):
                self.w(b"p" + b"qq")
            self.w(bytes(X * 146))
            self.w(bytes(6))
        self.w(pic)

    def ole(self):
        stream = ole1_stream()
        o = Rec(37).u32(0, self.memory()).u8(4, 1).u32(5, len(stream))
        o.u32(21, 2540).u32(25, 2540).u16(29, 2540).u16(31, 1270)
        if self.raw:
            o[9:21] = bytes(range(1, 13))
            o.u32(33, 9)
        self.w(o + stream)

    def bitmap(self):
        dib = packed_dib(4, 3)
        b = Rec(44).u32(0, len(dib)).i32(4, 1).u32(8, 7).i32(12, 0).i32(16, 0).i32(20, 4).i32(24, 3)
        b.u16(28, 4).u16(30, 3).u32(32, self.memory()).u32(36, self.present(True)).u32(40, self.memory())
        self.w(b + dib)

    def polygon(self):
        pts = [(0, 0), (100, 0), (50, 80)]
        p = Rec(21).u32(0, self.memory()).u16(4, len(pts)).f32(6, 0.3).u8(10, 1).u8(11, 2).u8(12, 1).u8(13, 0).u8(14, 2)
        p[15:18] = b"\x10\x20\x30"
        p[18:21] = b"\x40\x50\x60"
        self.w(p + b"".join(struct.pack("<ii", x, y) for x, y in pts))

    def body_page_objects(self):
        """The main chain of the rich body page."""
        objs = []
        objs.append(lambda more: self.obj(2, (0, 0, 2000, 3000), more=more,
                                          extra=lambda: self.paragraphs([(self.text_cells(), 7), ([(0, 0x43, 0)], 0), ([], 0)])))
        objs.append(lambda more: self.obj(1, more=more, extra=lambda: (
            self.obj(5, more=True, extra=lambda: self.shape((30, 40, 330, 240), fill=3, radius=30)),
            self.obj(7, extra=lambda: self.shape((30, 40, 330, 240), kind=2, pattern=0xC3)))))
        objs.append(lambda more: self.obj(4, (10, 10, 310, 110), more=more, extra=lambda: self.shape((10, 10, 310, 110), arrows=3)))
        objs.append(lambda more: self.obj(6, more=more, extra=lambda: self.shape((30, 40, 330, 240), kind=3, pattern=5)))
        objs.append(lambda more: self.obj(8, more=more, extra=self.polygon))
        objs.append(lambda more: self.obj(9, more=more, extra=lambda: self.shape((30, 40, 330, 240))))
        objs.append(lambda more: self.obj(10, more=more, extra=lambda: self.shape((300, 0, 0, 200))))
        wmf = wmf_bits()
        objs.append(lambda more: self.obj(11, more=more, extra=lambda: self.picture(
            b"C:\\PIC\\LOGO.WMF", placeable(96, 48, self.raw) + wmf, 96, 48, [11, 23, 0x0000, 24, 300, 26, 4500, 3])))
        dib = packed_dib(4, 3)
        bm = (b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 14 + 40 + 8)) if self.raw else b""
        objs.append(lambda more: self.obj(11, more=more, extra=lambda: self.picture(b"photo.bmp", bm + dib, 4, 3, [12])))
        objs.append(lambda more: self.obj(13, more=more, frame_info=True, extra=self.bitmap))
        objs.append(lambda more: self.obj(14, more=more, extra=self.ole))
        objs.append(lambda more: self.obj(15, (0, 0, 600, 200), more=more, extra=self.table))
        objs.append(lambda more: self.obj(17, more=more, extra=self.chart))
        objs.append(lambda more: self.obj(3, more=more, frame_info=True,
                                          extra=lambda: self.paragraphs([([(0, 0x44, 0)], 0)], 3)))
        objs.append(lambda more: self.obj(18, more=more, extra=lambda: self.paragraphs([([(6, 1, 0), (0, 0x45, 0)], 9)], 18)))
        objs.append(lambda more: self.obj(20, (0, 3300, 2000, 3400), more=more,
                                          extra=lambda: self.paragraphs([([(0, 0x46, 0)], 0)], 20)))
        objs.append(lambda more: self.obj(0, more=more, payload=False))
        objs.append(lambda more: self.obj(5, more=more, payload=False))
        return objs

    # ---- the whole file
    def build(self):
        v = self.variant
        rich = v in ("rich", "one-master", "protected", "protected-plain", "form1", "form4")
        self.footnotes = self.endnotes = 0
        first, last = 1, 2
        masters = 1 if v in ("one-master", "form1", "form4") else 2
        pages = 2
        if v.startswith("pages="):
            pages = int(v[6:])
            last = first + pages - 1
            rich = False
        if v == "negative":
            first, last = 5, 3  # N = -1: the master page only
        self.numbering_first = 5
        self.h343 = 4
        h = Rec(962)
        h.text(0, b"C:\\DOC\\OLD.MRT", 260)
        h.u8(260, 9).f32(261, 210.0).f32(265, 297.0).u8(269, 1)
        h.u16(270, first).u16(272, last).u16(274, 1).u8(276, 1).u32(277, self.memory())
        h.u8(281, masters).u8(282, 1).u8(283, 2)
        for i, off in enumerate(range(284, 292)):
            h.u8(off, i % 2)
        h.u8(292, 3).u16(293, 20).u16(295, 15).u16(297, 30).u16(299, 25).u8(324, 1).u8(325, 2)
        h.text(326, b"*", 6).u8(332, 1).f32(333, 0.12).u16(337, 7).i16(339, 3).u8(341, 1).u8(342, 2).i16(343, self.h343).i16(345, 2)
        h.text(398, b"LABEL", 5)
        for i, off in enumerate((403, 407, 411, 415)):
            h.u32(off, 100 + i)
        h.text(419, b"LBL", 3)
        if v in ("protected", "protected-plain"):
            h.text(492, protected_transform(), 20)
        self.fonts = ["바탕", "돋움", "돋움체"] if rich or v == "negative" else ["바탕"]
        shapes = [Rec(25).u16(0, 0).u16(4, 10), Rec(25).u16(0, 1).u16(4, 11), Rec(25).u16(0, 2).u16(4, 10)]
        for s in shapes:
            s.u8(8, 1).u8(15, 0x11).u8(16, 0x22).u8(17, 0x33)
        self.char_shapes = [bytes(s) for s in shapes]
        para_shapes = [Rec(39).u8(0, 1), Rec(39).u8(0, 5)]
        for k, p in enumerate(para_shapes):
            for i in range(10):
                p.i16(11 + 2 * i, 100 * (i + 1) if k == 0 else [100, 200, 300, 500, 700, 900, 1100, 1300, 1500, 1700][i])
        style = Rec(125).text(0, b"Body", 20).text(20, b"B", 20).text(40, b"", 20)
        style[60:99] = para_shapes[0]
        style[99:124] = shapes[0]
        strings = [b"left", b"right"]
        block = b"".join(s + b"\0" for s in strings)
        h.u16(647, len(para_shapes)).u32(649, self.memory()).u32(655, self.memory())
        h.u8(659, 1).u32(660, self.memory()).u16(664, len(strings)).u16(666, len(block)).u8(668, 1).u32(669, self.memory())
        h.u16(673, 1).u32(675, self.memory()).i32(693, 300).i32(697, 600).u8(722, 6)
        h[729:754] = shapes[0]
        h[754:793] = para_shapes[0]
        for i in range(25):
            h[903 + i] = (i + 1) & 0xFF
        h.u32(928, self.memory()).u8(940, 0x81).u8(941, 2).i16(942, 3).u8(944, 1)
        h.u32(945, self.present(True)).u32(949, self.present(True)).u32(953, 0)
        h.u8(958, 0).u8(959, {"form1": 1, "form4": 4}.get(v, 0))

        # body: sections, then pages
        body = bytearray()
        self.out = body
        for p in para_shapes:
            self.w(p)
        shapes_at = len(body)
        self.w(b"".join(self.char_shapes))
        self.w(style)
        self.w(block)
        numbering = Rec(17).u16(8, self.numbering_first)
        self.w(numbering)
        self.w(Rec(344).u8(0, 4))
        self.w(Rec(260).text(0, b"Title", 10))
        self.w(struct.pack("<H", len(self.fonts)) + b"\x01\x02\x03\x04")
        for name in self.fonts:
            f = Rec(64).u8(2, 0x81).u8(3, 2)
            f.i32(4, -13).text(32, name, 32)
            self.w(f)
        sections_end = len(body)

        n = last - first + 1
        slots = max(0, n + 2)
        positions = [0] * slots
        base = 37 + 962 + 4 * slots
        for i in range(slots):
            if i == 1 and masters == 1:
                continue
            positions[i] = base + len(body)
            self.w(b"\xff\xff" + struct.pack("<H", i))
            self.page(i, rich)
        if self.frame_infos:
            self.w(struct.pack("<H", len(self.frame_infos)))
            for fi, texts in self.frame_infos:
                self.w(fi + b"".join(texts))
        # the cell normalisation may have grown the shape table
        if len(self.char_shapes) != len(shapes):
            body[shapes_at:shapes_at + 25 * len(shapes)] = b"".join(self.char_shapes)
            delta = len(self.char_shapes) - len(shapes)
            positions = [p + 25 * delta if p else 0 for p in positions]
            h.u16(653, len(self.char_shapes))
        else:
            h.u16(653, len(shapes))
        h.u8(957, 0)
        h.u8(957, checksum(h, 957))
        head = SIG + bytes(h) + b"".join(struct.pack("<I", p) for p in positions)
        body = bytearray(body)
        if v == "protected":
            # the body enciphered with the key byte of the password, the page markers as they are
            key = sum(b"secret") & 0xFF
            markers = set()
            for p in positions:
                if p:
                    markers.update(range(p, p + 4))
            for i in range(len(body)):
                if len(head) + i not in markers:
                    body[i] ^= mask(key, len(head) + i)
        elif v == "protected-plain":
            # an older writer left the body without the key; read with it, the first paragraph
            # shape's first byte comes out above 6
            key = sum(b"secret") & 0xFF
            assert body[0] ^ mask(key, len(head)) > 6
        return head + bytes(body)

    def page(self, i, rich):
        p = Rec(567)
        p.i16(0, 10000 + i if i < 2 else i - 1).u8(2, 9).f32(3, 210.0).f32(7, 297.0).u8(12, 2)
        for k, off in enumerate(range(13, 344)):
            p[off] = (k * 7 + i) & 0x7F
        p.u16(14, 20).u16(16, 15).u16(18, 30).u16(20, 25)
        p[22:28] = b"\x01\x00\x00\x00\x00\x00"
        master = i < 2
        main_chain = []
        second_chain = []
        attached = None
        if master:
            second_chain = [lambda more: self.obj(4, (0, 0, 2000, 0), more=more, extra=lambda: self.shape((0, 0, 2000, 0), pen=(9, 8, 7))),
                            lambda more: self.obj(7, more=more, extra=lambda: self.shape((1, 1, 9, 9)))]
            main_chain = [lambda more: self.obj(19, (0, 0, 2000, 100), more=more,
                                                extra=lambda: self.paragraphs([([(0, 0x48, 0)], 0)], 19))]
        elif rich and i == 2:
            main_chain = self.body_page_objects()
            attached = lambda: self.obj(2, (0, 2800, 2000, 3000), extra=lambda: self.paragraphs([([(0, 0x4E, 0)], 0)]))
        else:
            # a full page: 1600 characters, Hangul and Latin, in one paragraph
            full = [(0, 0xB0A1 + (k % 50), 0) if k % 3 else (0, 0x41 + k % 26, 0) for k in range(1600)]
            main_chain = [lambda more: self.obj(2, (0, 0, 2000, 3000), more=more,
                                                extra=lambda: self.paragraphs([(full, 0)]))]
        p.u32(344, self.present(bool(main_chain))).u32(348, self.present(bool(second_chain)))
        p.u32(352, 2480).u32(356, 3508).u8(448, 1).u32(450, self.present(attached is not None))
        for off in range(457, 481, 4):
            p.u32(off, self.memory())
        p.i16(481, 50).u16(522, 40).u16(530, 41).u8(517, 15).f32(518, 0.2).f32(526, 0.3)
        for k in range(4):
            p.u32(485 + 4 * k, [0, 30, 2000, 90][k]).u32(501 + 4 * k, [0, 3300, 2000, 3390][k])
        entries = 2 if rich and i == 2 else 0
        p.u16(534, entries).u32(536, self.memory())
        p.u32(558, self.present(rich and i == 2))
        p[563:567] = b"kept"
        p.u8(562, checksum(p, 562))
        self.w(p)
        if rich and i == 2:
            self.w(Rec(580).u8(0, 2))
        self.w(bytes(range(19 * entries)))
        if attached:
            attached()
        for chain in (main_chain, second_chain):
            for k, o in enumerate(chain):
                o(k + 1 < len(chain))


def mask(key, pos):
    x = (pos * 0x9E3779B1 + (pos >> 32) * 0x85EBCA6B) & 0xFFFFFFFF
    return (key * 0x6D + (x >> 24) + 0x11) & 0xFF


def protected_transform():
    # "secret": every byte inverted and shifted left by one (8 bits)
    return bytes(((~b) << 1) & 0xFF for b in b"secret")


def placeable(w, h, raw):
    r = Rec(22).u32(0, 0x9AC6CDD7).u16(4, 0).u16(10, w).u16(12, h).u16(14, 1000).u32(16, 0).u16(20, 0)
    if raw:
        r.u16(14, 1440).u16(20, 0x1234)
    return bytes(r)


def wmf_bits():
    """A small Windows metafile: window origin and extent, a red rectangle."""
    recs = []
    recs.append(struct.pack("<IHhh", 5, 0x020B, 0, 0))          # SetWindowOrg(y, x)
    recs.append(struct.pack("<IHhh", 5, 0x020C, 48, 96))        # SetWindowExt(h, w)
    recs.append(struct.pack("<IHHIH", 7, 0x02FC, 0, 0x0000FF, 0))  # CreateBrushIndirect
    recs.append(struct.pack("<IHH", 4, 0x012D, 0))              # SelectObject
    recs.append(struct.pack("<IHhhhh", 7, 0x041B, 40, 90, 8, 6))  # Rectangle
    recs.append(struct.pack("<IH", 3, 0))                        # EOF
    body = b"".join(recs)
    size = (18 + len(body)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, size, 1, 7, 0)
    return header + body


def packed_dib(w, h):
    stride = (w * 3 + 3) & ~3
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0)
    rows = b""
    for y in range(h):
        row = b"".join(bytes((x * 60, y * 80, 200)) for x in range(w))
        rows += row + bytes(stride - len(row))
    return header + rows


def ole1_stream():
    """An OLE 1.0 embedded object: native data and a metafile presentation."""
    def lpstr(s):
        return struct.pack("<I", len(s) + 1) + s + b"\0"
    native = b"native-bytes-of-the-object"
    out = struct.pack("<II", 0x0501, 2) + lpstr(b"Paint.Picture") + lpstr(b"") + lpstr(b"")
    out += struct.pack("<I", len(native)) + native
    pres = wmf_bits()
    out += struct.pack("<II", 0x0501, 5) + lpstr(b"METAFILEPICT") + struct.pack("<ii", 2540, 1270)
    out += struct.pack("<I", len(pres) + 8) + struct.pack("<hhhh", 8, 2540, 1270, 0) + pres
    return out


class Walk:
    """Reads a plain-bodied flat file as the tables say, checking every page and object record."""

    def __init__(self, data):
        self.d = data
        self.pos = 0
        self.objects = 0
        self.frame_infos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.d):
            raise ValueError("short at %d" % self.pos)
        b = self.d[self.pos:self.pos + n]
        self.pos += n
        return b

    def obj(self):
        rec = bytearray(self.take(63))
        if rec[58] != checksum(rec, 58):
            raise ValueError("object checksum at %d" % (self.pos - 63))
        self.objects += 1
        t = rec[0]
        if t == 12 or t > 20:
            raise ValueError("object type %d" % t)
        u32 = lambda b, o: struct.unpack_from("<I", b, o)[0]
        optional = 2 <= t <= 13 or t == 16 or 18 <= t <= 20
        has = u32(rec, 42) != 0 if optional else t in (1, 14, 15, 17)
        if has:
            if t == 1:
                self.chain()
            elif t in (2, 3, 16, 18, 19, 20):
                self.paragraphs()
            elif t in (4, 5, 6, 7, 9, 10):
                self.take(32)
            elif t == 8:
                p = self.take(21)
                self.take(struct.unpack_from("<H", p, 4)[0] * 8)
            elif t == 11:
                p = self.take(345)
                self.take(u32(p, 256))
            elif t == 13:
                p = self.take(44)
                if u32(p, 36) not in (0xFFFF, 0xFFFFFFFF) and u32(p, 0):
                    self.take(u32(p, 0))
            elif t == 14:
                p = self.take(37)
                self.take(u32(p, 5))
            elif t == 15:
                p = self.take(76)
                rows, cols = struct.unpack_from("<ii", p, 40)
                for _ in range(rows * cols):
                    c = self.take(136)
                    if u32(c, 128):
                        self.take(103)
                    self.obj()
            elif t == 17:
                self.chart()
        if rec[57] and t in (3, 13, 16):
            self.take(25)
            self.frame_infos += 1
        return u32(rec, 34) != 0

    def chain(self):
        while self.obj():
            pass

    def paragraphs(self):
        while True:
            p = self.take(35)
            if p[24] > 3:
                raise ValueError("alignment")
            self.cells(struct.unpack_from("<H", p, 22)[0])
            if not struct.unpack_from("<I", p, 4)[0]:
                return

    def cells(self, n):
        block = self.take(7 * n)
        for i in range(n):
            kind = block[7 * i]
            if kind == 2:
                self.obj()
            elif kind == 3:
                note = self.take(18)
                self.cells(struct.unpack_from("<H", note, 4)[0])
                self.take(struct.unpack_from("<H", note, 10)[0])
                self.take(struct.unpack_from("<H", note, 16)[0])
            elif kind == 8:
                self.take(struct.unpack_from("<H", self.take(6), 0)[0])
            elif kind == 10:
                h = self.take(835)
                if h[261]:
                    self.obj()

    def chart(self):
        r = self.take(2836)
        i16 = lambda b, o: struct.unpack_from("<h", b, o)[0]
        kind, X, Y, rows_b, rows_a = i16(r, 32), i16(r, 380), i16(r, 382), i16(r, 384), i16(r, 386)
        self.take(X * Y * 8)
        extra = {0: 144, 10: 144, 12: 144, 1: 12, 11: 12, 2: 132, 4: 132, 6: 132, 8: 132, 22: 132,
                 13: 154, 14: 22, 15: 24, 17: 6, 18: 10, 19: 4}
        self.take(extra.get(kind, 0))
        for sw in (416, 426):
            if i16(r, sw):
                self.take(i16(self.take(258), 0))
        if i16(r, 428):
            self.take(260)
            lengths = struct.unpack("<%dH" % Y, self.take(2 * Y))
            self.take(sum(lengths))
        a = self.take(rows_a * Y * 240)
        b = self.take(rows_b * X * 240)
        for k in range(rows_b * X):
            self.take(i16(b, 240 * k))
        for k in range(rows_a * Y):
            self.take(i16(a, 240 * k))
        for t, (off, sw) in enumerate(zip((454, 1048, 1642, 2236), (418, 420, 422, 424))):
            e = 0
            if t == 0 and not 16 <= kind <= 19:
                e = 8
            elif t == 1:
                e = 28 if kind in (21, 22) else 22
            elif t == 3 and kind in (0, 1, 20):
                e = 22
            elif t == 2 and kind == 0:
                e = 8
            self.take(e)
            if i16(r, sw):
                self.take(i16(r, off + 104))
            self.take(i16(r, off + 588))
        for _ in range(Y):
            s = self.take(376)
            self.take(i16(s, 86))
            points = self.take(X * 268)
            for p in range(X):
                for o in (0, 248, 250):
                    self.take(i16(points, 268 * p + o))
            self.take(X * 146)
            self.take(6 if i16(s, 0) in (0, 1) else 16 if i16(s, 0) in (27, 28) else 0)
        self.take(struct.unpack_from("<I", r, 8)[0])


def check(path):
    """Checks FILE as the tables say: signature, header checksum, the sections, every page marker
    and page record, every object record of the pages (plain bodies only) and the trailer."""
    data = open(path, "rb").read()
    if data[:37] != SIG:
        return "signature"
    h = bytearray(data[37:37 + 962])
    if h[957] != checksum(h, 957):
        return "header checksum"
    if h[958] != 0:
        return "ok (compressed body: header only)"
    first, last = struct.unpack_from("<HH", h, 270)
    slots = max(0, last - first + 1 + 2)
    w = Walk(data)
    w.pos = 37 + 962 + struct.unpack_from("<I", h, 953)[0]
    table = struct.unpack("<%dI" % slots, w.take(4 * slots))
    u16 = lambda o: struct.unpack_from("<H", h, o)[0]
    u32 = lambda o: struct.unpack_from("<I", h, o)[0]
    try:
        w.take(u16(647) * 39 + u16(653) * 25 + h[659] * 125 + u16(666))
        w.take((17 if u16(673) else 0) + (344 if u32(945) else 0) + (260 if u32(949) else 0))
        fonts = struct.unpack_from("<H", w.take(6), 0)[0]
        w.take(fonts * 64)
        for i in range(slots):
            if i == 1 and h[281] == 1:
                continue
            if table[i]:
                w.pos = table[i]
            if w.take(4) != b"\xff\xff" + struct.pack("<H", i):
                return "marker %d" % i
            page = bytearray(w.take(567))
            if page[562] != checksum(page, 562):
                return "page %d checksum" % i
            pw = lambda o: struct.unpack_from("<I", page, o)[0]
            if pw(558):
                w.take(580)
            w.take(19 * struct.unpack_from("<H", page, 534)[0])
            if pw(450):
                w.obj()
            for o in (344, 348):
                if pw(o):
                    w.chain()
        if w.frame_infos:
            count = struct.unpack_from("<H", w.take(2), 0)[0]
            if count == w.frame_infos:
                for _ in range(count):
                    r = w.take(60)
                    w.take(sum(struct.unpack_from("<H", r, o)[0] for o in (36, 38, 48, 50)))
    except ValueError as e:
        return str(e)
    if w.pos != len(data):
        return "%d bytes after the end" % (len(data) - w.pos)
    return "ok"


def main():
    args = sys.argv[1:]
    if args and args[0] == "--check":
        print(check(args[1]))
        return
    out = args[0]
    variant = "rich"
    for a in args[1:]:
        if a.startswith("--variant="):
            variant = a.split("=", 1)[1]
    raw = Doc(True, variant).build()
    expected = Doc(False, variant).build()
    open(out, "wb").write(raw)
    open(out + ".expected", "wb").write(expected)


if __name__ == "__main__":
    main()
