#!/usr/bin/python3
"""Seeds of the image engine's fuzzers, written into testdata/fuzz/imagemem_fuzz and
testdata/fuzz/metawalk_fuzz. The first byte of an imagemem seed picks the name the bytes come
with (0 .png, 1 .jpg, 2 .bmp, 3 .gif, 4 .tif, 5 .wmf, 6 .emf, 7 .pcx, 8 .dat)."""
import io
import os
import struct

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
fuzz = os.path.join(here, "..", "fuzz")


def picture():
    im = Image.new("RGB", (5, 3))
    im.putdata([((x * 60) % 256, (y * 90) % 256, 128) for y in range(3) for x in range(5)])
    return im


def encoded(fmt, **kw):
    b = io.BytesIO()
    picture().save(b, format=fmt, **kw)
    return b.getvalue()


def wmf():
    rec = b""
    rec += struct.pack("<IHH", 4, 0x0104, 11)                      # SETROP2 R2_NOP
    rec += struct.pack("<IHHIH", 7, 0x02FC, 0, 0x030201, 0)         # CREATEBRUSHINDIRECT
    rec += struct.pack("<IHI", 5, 0x0201, 0x302010)                 # SETBKCOLOR
    rec += struct.pack("<IHHhhI", 8, 0x02FA, 0, 1, 0, 0x605040)     # CREATEPENINDIRECT
    rec += struct.pack("<IHHHII", 9, 0x0037, 0, 2, 0x0A0B0C, 0x0D0E0F)  # SETPALENTRIES
    rec += struct.pack("<IH", 3, 0)                                 # EOF
    head = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(rec)) // 2, 0, 9, 0)
    return head + rec


def emf():
    body = b""
    body += struct.pack("<III", 20, 12, 11)                         # SETROP2 R2_NOP
    body += struct.pack("<IIIIII", 39, 24, 1, 0, 0x112233, 0)      # CREATEBRUSHINDIRECT
    body += struct.pack("<II", 84, 8)                               # EXTTEXTOUTW (shortest)
    body += struct.pack("<III", 24, 12, 0x445566)                   # SETTEXTCOLOR
    body += struct.pack("<IIIII", 14, 20, 0, 16, 20)                # EOF
    size = 88 + len(body)
    head = struct.pack("<II4i4i", 1, 88, 0, 0, 99, 99, 0, 0, 2540, 2540)
    head += b" EMF" + struct.pack("<IIIHHIII", 0x10000, size, 6, 1, 0, 0, 0, 0)
    head += struct.pack("<4i", 1024, 768, 320, 240)
    return head + body


def write(folder, name, data):
    path = os.path.join(fuzz, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


write("imagemem_fuzz", "png", b"\x00" + encoded("PNG"))
write("imagemem_fuzz", "jpg", b"\x01" + encoded("JPEG", quality=80))
write("imagemem_fuzz", "bmp", b"\x02" + encoded("BMP"))
frames = [picture().quantize(8), picture().rotate(180).quantize(8)]
b = io.BytesIO()
frames[0].save(b, format="GIF", save_all=True, append_images=frames[1:], duration=[30, 60])
write("imagemem_fuzz", "gif", b"\x03" + b.getvalue())
write("imagemem_fuzz", "tif", b"\x04" + encoded("TIFF", compression="tiff_lzw"))
write("imagemem_fuzz", "wmf", b"\x05" + wmf())
write("imagemem_fuzz", "emf", b"\x06" + emf())
write("imagemem_fuzz", "bmp-as-dat", b"\x08" + encoded("BMP"))
write("metawalk_fuzz", "wmf", wmf())
write("metawalk_fuzz", "emf", emf())
