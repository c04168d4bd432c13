#!/usr/bin/python3
# Writes the seeds of records1_fuzz: one small valid record set of each kind, byte 0 choosing it.
import struct

def el(tag, fixed, tail=b""):
    return struct.pack("<III", tag, len(fixed), len(tail)) + fixed + tail

def u16s(s):
    return s.encode("utf-16-le")

def write(name, kind, body):
    with open(name, "wb") as f:
        f.write(bytes([kind]) + body)

# Image store: a DIB item, a WMF behind a holder, kept file bytes.
dib = struct.pack("<IiiHHIIiiII", 40, 2, 1, 1, 24, 0, 8, 0, 0, 0, 0) + bytes(8)
def item(key, flags, kind, data, name="", holder=b"", objtype=0):
    fixed = struct.pack("<iIIQQiiIIIIHH", key, flags, 0, 0, 0, 1, 1, kind, len(data), objtype, 0, len(name), 0)
    return el(0x11011801, fixed, u16s(name) + holder + data)
holder = struct.pack("<IHhhhhHIHH", 0x9AC6CDD7, 0, 0, 0, 30, 40, 1440, 0, 0, 0) + struct.pack("<II", 0, 32)
write("images.bin", 0, el(0x11011800, struct.pack("<I", 3)) + item(1, 2, 40, dib, "scan")
      + item(2, 2, 32, b"\x01\x02\x03\x04", "", holder, 9) + item(3, 1, 0, b"\xff\xd8\xff", "a.jpg"))

# Bullet table: one definition of two levels.
def level(kind, symbol, prefix, suffix, cont):
    texts = [prefix, suffix, "", "바탕", "Batang"]
    fixed = struct.pack("<hhhHBBBBIIII", 0, 340, 0, symbol, kind, cont, 1, 0, len(texts[0]), len(texts[1]), 0, 0xE001F)
    att = bytearray(40)
    struct.pack_into("<HH", att, 6, 200, 200)
    struct.pack_into("<I", att, 32, 0xFFFFFF)
    fixed += bytes(att) + struct.pack("<HH", len(texts[3]), len(texts[4]))
    return el(0x11011002, fixed, b"".join(u16s(t) for t in texts))
write("bullets.bin", 1, el(0x11011000, struct.pack("<I", 1)) + el(0x11011001, struct.pack("<BBBBI", 0, 2, 11, 0, 0))
      + level(0, 0, "", ".", 0) + level(127, 0x25A0, "(", ")", 1))

# Form grid: 2 columns, 2 rows.
fixed = struct.pack("<iiiiiiHHBBHBBBBBBBBIIiiiiHH", 16838, 11906, 2721, 1871, 2778, 1871, 2, 2, 0, 40, 0x3C,
                    1, 1, 11, 6, 2, 2, 0, 0, 0xFF, 0xFF, 566, 566, 226, 850, 3, 3)
write("formgrid.bin", 2, el(0x13000000, fixed, struct.pack("<6I", 0, 500, 1000, 226, 1019, 1812)))

# Attachments: one stored, one never stored.
def attach(size, name, stream):
    return el(0x11011101, struct.pack("<iiHH", size, 1, 2 * len(name), 2 * len(stream)), u16s(name) + u16s(stream))
write("attach.bin", 3, el(0x11011100, struct.pack("<HH", 2, 0)) + attach(5, "/tmp/a.txt", "File1")
      + attach(-1, "/tmp/b.txt", "File2"))

# Book binding: two paths, mode 2.
paths = ["/docs/a.mrt", "/docs/책.mrt"]
write("bookbind.bin", 4, el(0x11010F00, struct.pack("<HBB", len(paths), 2, 0),
                            b"".join(struct.pack("<H", len(p)) for p in paths) + b"".join(u16s(p) for p in paths)))
