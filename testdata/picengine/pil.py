#!/usr/bin/python3
"""Pictures made and read by Pillow, the outside judge of the image engine's tests.

  pil.py make DIR                 writes the fixtures below into DIR
  pil.py dump FILE OUT.ppm PAGE   writes page PAGE of FILE as Pillow reads it, in RGB
  pil.py frames FILE              prints the number of frames and each frame's duration in ms
  pil.py info FILE PAGE           prints mode, size and the TIFF page name of a page

Fixtures: rgba.png (alpha), rgb16.png (16 bits a sample, written with zlib by this script),
pal.png (16-colour palette), bgra32.bmp (32-bit BMP), anim.gif (three frames), lzw.tif (LZW),
pic.pcx, photo.jpg, and bmp-named.dat (a BMP whose name hides it).
"""
import struct
import sys
import zlib

from PIL import Image


def colour(x, y):
    return ((x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (x * y * 3 + 90) % 256)


def picture(w, h):
    im = Image.new("RGB", (w, h))
    im.putdata([colour(x, y) for y in range(h) for x in range(w)])
    return im


def png16(path, w, h):
    rows = b""
    for y in range(h):
        rows += b"\x00"
        for x in range(w):
            r, g, b = colour(x, y)
            rows += struct.pack(">HHH", r * 256 + x, g * 256 + y, b * 256 + 128)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make(d):
    w, h = 23, 17
    base = picture(w, h)
    rgba = base.convert("RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((w, h)))
    rgba.save(d + "/rgba.png")
    png16(d + "/rgb16.png", w, h)
    base.quantize(16).save(d + "/pal.png")
    rgba.save(d + "/bgra32.bmp")
    base.save(d + "/bmp-named.dat", format="BMP")
    frames = [picture(w, h).quantize(32), base.rotate(90, expand=False).quantize(32), base.transpose(Image.FLIP_LEFT_RIGHT).quantize(32)]
    frames[0].save(d + "/anim.gif", save_all=True, append_images=frames[1:], duration=[70, 120, 40], loop=0)
    base.save(d + "/lzw.tif", compression="tiff_lzw")
    base.save(d + "/pic.pcx")
    picture(64, 48).save(d + "/photo.jpg", quality=92)


def main(argv):
    if argv[1] == "make":
        make(argv[2])
    elif argv[1] == "dump":
        im = Image.open(argv[2])
        im.seek(int(argv[4]))
        im.convert("RGB").save(argv[3], format="PPM")
    elif argv[1] == "frames":
        im = Image.open(argv[2])
        durations = []
        for i in range(im.n_frames):
            im.seek(i)
            durations.append(str(im.info.get("duration", 0)))
        print(im.n_frames, " ".join(durations))
    elif argv[1] == "info":
        im = Image.open(argv[2])
        im.seek(int(argv[3]))
        name = im.tag_v2.get(285, "") if hasattr(im, "tag_v2") else ""
        print(im.mode, im.size[0], im.size[1], name)
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
