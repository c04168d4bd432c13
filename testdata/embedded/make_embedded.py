#!/usr/bin/python3
"""Writes a document with two embedded objects, from the published layouts and not through the
program: the frames' records (element 0x11010000, 124 bytes), the items' records (element
0x11011400: a 64-byte fixed part, and for a kind-1 item a tail of kind, byte count and the bits of
a classic metafile), the items' storages "Embedding 1" and "Embedding 2" in the root storage, and
the compound file itself (version 3, 512-byte sectors, a mini stream for the small streams).

    make_embedded.py BASE.mrt OUT.mrt [VARIANT]

The document's other streams are taken from BASE (any document of one page or more); its
"Anchored Frame" stream becomes the two floating frames on body page 1:
  item 1: kind 1, frame (1440, 2880)-(5760, 5760) twips, a cached metafile: a black rectangle
          filling the left half of its window and the word "MIR" in its right half;
  item 2: kind 0, frame (1440, 7200)-(5760, 10080), no tail.
Each storage holds "\\1CompObj" (user type), "\\1Ole" and a small "CONTENTS" stream.

    make_embedded.py --records DOC.mrt

prints the embedded items' records (element 0x11011400) of DOC's "Anchored Frame" stream in hex,
one a line, as the file holds them.

VARIANT: "version255" (item 1's version is 255), "tailcount" (item 1's byte count runs past its
element), "nostorage" (no "Embedding 2"); none writes the good document."""
import struct
import sys
import zlib

import olefile

# ---- records -----------------------------------------------------------------------------------


def element(tag, fixed, tail=b""):
    return struct.pack("<III", tag, len(fixed), len(tail)) + fixed + tail


def frame(frame_id, rect):
    left, top, right, bottom = rect
    fixed = bytearray(124)
    struct.pack_into("<iiiBBBB", fixed, 0, 1, frame_id, 0, 14, 0, 0, 0)  # page 1, id, owner, type 14
    struct.pack_into("<iiii", fixed, 24, *rect)                       # document rectangle
    for i, (x, y) in enumerate(((left, top), (right, top), (right, bottom), (left, bottom))):
        struct.pack_into("<ii", fixed, 72 + 8 * i, x, y)              # corner points
    struct.pack_into("<d", fixed, 104, 0.0)
    struct.pack_into("<II", fixed, 112, 0, 0)                         # flags: floating; no shape
    fixed[122] = 1                                                    # content follows
    return element(0x11010000, bytes(fixed))


def item(version, number, frame_id, rect, kind, cache, count=None):
    left, top, right, bottom = rect
    width, height = right - left, bottom - top
    himetric = (width * 254 // 144, height * 254 // 144)
    fixed = struct.pack("<IIIIHH", version, number, 0, 1, 0, 2)        # aspect 1, embedded item
    fixed += struct.pack("<ii", left, top)
    fixed += struct.pack("<iiii", 0, 0, 0, 0)                         # icon size and extent
    fixed += struct.pack("<ii", width, height) + struct.pack("<ii", *himetric)
    fixed += struct.pack("<i", frame_id)
    assert len(fixed) == 64
    tail = b""
    if kind in (1, 3):
        tail = struct.pack("<II", kind, len(cache) if count is None else count) + cache
    return element(0x11011400, fixed, tail)


def metafile():
    """A classic metafile without a placeable header: window (0, 0)-(2000, 1000)."""
    records = []

    def rec(function, *params, raw=b""):
        body = struct.pack("<%dh" % len(params), *params) + raw
        records.append(struct.pack("<IH", 3 + len(body) // 2, function) + body)

    rec(0x0103, 8)                                          # SETMAPMODE anisotropic
    rec(0x020B, 0, 0)                                       # SETWINDOWORG y, x
    rec(0x020C, 1000, 2000)                                 # SETWINDOWEXT y, x
    rec(0x02FC, raw=struct.pack("<HIH", 0, 0x000000, 0))    # object 0: black brush
    rec(0x012D, 0)
    rec(0x041B, 1000, 1000, 0, 0)                           # RECTANGLE bottom, right, top, left
    face = b"Arial".ljust(32, b"\0")
    rec(0x02FB, raw=struct.pack("<hhhhhBBBBBBBB", -300, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + face)
    rec(0x012D, 1)
    rec(0x0209, 0, 0)                                       # SETTEXTCOLOR black
    rec(0x0102, 1)                                          # SETBKMODE transparent
    text = b"MIR"
    rec(0x0521, len(text), raw=text + b"\0" + struct.pack("<hh", 350, 1200))
    rec(0x0000)
    body = b"".join(records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, 2, max(len(r) // 2 for r in records), 0)
    return header + body


def encode_stream(plain):
    """A document stream: the "ZLS" header, the bytes deflated, no key."""
    payload = zlib.compress(plain)
    return b"ZLS\x1a" + struct.pack("<BBHII", 1, 1, 0, len(plain), len(payload)) + payload


def compobj(user_type):
    ansi = user_type.encode("ascii") + b"\0"
    uni = user_type.encode("utf-16-le") + b"\0\0"
    return (struct.pack("<II", 0xFFFE0001, 0x00000A03) + bytes(20)
            + struct.pack("<I", len(ansi)) + ansi
            + struct.pack("<I", 0)                         # no clipboard format
            + struct.pack("<I", 0)                         # reserved string
            + struct.pack("<I", 0x71B239F4)
            + struct.pack("<I", len(uni) // 2) + uni
            + struct.pack("<I", 0) + struct.pack("<I", 0))


def item_storage(clsid, user_type, contents):
    ole = struct.pack("<IIIII", 0x02000001, 0, 0, 0, 0)
    return {"clsid": clsid, "entries": {"\x01CompObj": compobj(user_type), "\x01Ole": ole, "CONTENTS": contents}}


# ---- compound file ---------------------------------------------------------------------------

SECTOR = 512
MINI = 64
CUTOFF = 4096
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def cfb_key(name):
    return (len(name), name.upper())


def write_cfb(root_clsid, tree):
    """tree: {"clsid": bytes16, "entries": {name: bytes | subtree}} -> the file's bytes."""
    entries = []  # [name, type, clsid, data, children ids]

    def add(name, node, kind):
        index = len(entries)
        entries.append({"name": name, "type": kind, "clsid": node.get("clsid", bytes(16)) if kind != 2 else bytes(16),
                        "data": node if kind == 2 else None, "left": NOSTREAM, "right": NOSTREAM,
                        "child": NOSTREAM, "start": END, "size": 0})
        if kind != 2:
            ids = []
            for child_name, child in node["entries"].items():
                ids.append(add(child_name, child, 2 if isinstance(child, bytes) else 1))
            ids.sort(key=lambda i: cfb_key(entries[i]["name"]))

            def balance(items):
                if not items:
                    return NOSTREAM
                mid = len(items) // 2
                entries[items[mid]]["left"] = balance(items[:mid])
                entries[items[mid]]["right"] = balance(items[mid + 1:])
                return items[mid]

            entries[index]["child"] = balance(ids)
        return index

    add("Root Entry", {"clsid": root_clsid, "entries": tree["entries"]}, 5)

    fat, sectors = [], []

    def put(data):
        count = (len(data) + SECTOR - 1) // SECTOR
        first = len(sectors)
        for i in range(count):
            sectors.append(data[i * SECTOR:(i + 1) * SECTOR].ljust(SECTOR, b"\0"))
            fat.append(first + i + 1 if i + 1 < count else END)
        return first if count else END

    mini, minifat = bytearray(), []
    for e in entries:
        if e["type"] != 2:
            continue
        data = e["data"]
        e["size"] = len(data)
        if len(data) >= CUTOFF:
            e["start"] = put(data)
        elif data:
            count = (len(data) + MINI - 1) // MINI
            first = len(minifat)
            for i in range(count):
                minifat.append(first + i + 1 if i + 1 < count else END)
            mini += data.ljust(count * MINI, b"\0")
            e["start"] = first
    entries[0]["start"] = put(bytes(mini)) if mini else END
    entries[0]["size"] = len(mini)
    minifat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_start = put(minifat_bytes.ljust(-(-len(minifat_bytes) // SECTOR) * SECTOR, b"\xff")) if minifat else END
    minifat_count = -(-len(minifat_bytes) // SECTOR)

    directory = bytearray()
    for e in entries:
        name = e["name"].encode("utf-16-le") + b"\0\0"
        d = bytearray(128)
        d[0:len(name)] = name
        struct.pack_into("<HBB", d, 64, len(name), e["type"], 1)
        struct.pack_into("<III", d, 68, e["left"], e["right"], e["child"])
        d[80:96] = e["clsid"]
        struct.pack_into("<II", d, 116, e["start"], e["size"])
        directory += d
    while len(directory) % SECTOR:
        unused = bytearray(128)
        struct.pack_into("<III", unused, 68, NOSTREAM, NOSTREAM, NOSTREAM)
        directory += unused
    dir_start = put(bytes(directory))

    # FAT sectors: each holds 128 entries, its own included.
    fat_count = 1
    while (len(fat) + fat_count + 127) // 128 > fat_count:
        fat_count += 1
    assert fat_count <= 109
    fat_start = len(sectors)
    fat += [FATSECT] * fat_count
    fat += [FREE] * (fat_count * 128 - len(fat))
    fat_bytes = b"".join(struct.pack("<I", v) for v in fat)
    for i in range(fat_count):
        sectors.append(fat_bytes[i * SECTOR:(i + 1) * SECTOR])

    header = bytearray(SECTOR)
    header[0:8] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 40, 0, fat_count, dir_start, 0, CUTOFF, minifat_start,
                     minifat_count, END, 0)
    difat = [fat_start + i for i in range(fat_count)] + [FREE] * (109 - fat_count)
    struct.pack_into("<109I", header, 76, *difat)
    return bytes(header) + b"".join(sectors)


# ---- the document --------------------------------------------------------------------------


def read_tree(ole):
    root = {"clsid": guid(ole.root.clsid) if ole.root.clsid else bytes(16), "entries": {}}
    for path in ole.listdir(streams=True, storages=False):
        node = root
        for part in path[:-1]:
            node = node["entries"].setdefault(part, {"clsid": bytes(16), "entries": {}})
        node["entries"][path[-1]] = ole.openstream(path).read()
    return root


def guid(text):
    """A GUID's text form as stored (the first three fields little-endian)."""
    h = text.replace("-", "")
    b = bytes.fromhex(h)
    return b[3::-1] + b[5:3:-1] + b[7:5:-1] + b[8:]


def decode_stream(encoded):
    assert encoded[:4] == b"ZLS\x1a" and encoded[5] == 1, "a plain deflated document stream"
    plain_length, payload_length = struct.unpack_from("<II", encoded, 8)
    plain = zlib.decompress(encoded[16:16 + payload_length])
    assert len(plain) == plain_length
    return plain


def print_records(path):
    plain = decode_stream(olefile.OleFileIO(path).openstream("Anchored Frame").read())
    off = 0
    while off + 12 <= len(plain):
        tag, fixed, tail = struct.unpack_from("<III", plain, off)
        end = off + 12 + fixed + tail
        if tag == 0x11011400:
            print(plain[off:end].hex())
        off = end


def main():
    if sys.argv[1] == "--records":
        print_records(sys.argv[2])
        return
    base, out = sys.argv[1], sys.argv[2]
    variant = sys.argv[3] if len(sys.argv) > 3 else ""
    ole = olefile.OleFileIO(base)
    tree = read_tree(ole)
    root_clsid = tree["clsid"]

    wmf = metafile()
    rect1, rect2 = (1440, 2880, 5760, 5760), (1440, 7200, 5760, 10080)
    count = len(wmf) + 1000 if variant == "tailcount" else None
    frames = element(0x11020000, struct.pack("<i", 2))
    frames += frame(9001, rect1) + item(255 if variant == "version255" else 256, 1, 9001, rect1, 1, wmf, count)
    frames += frame(9002, rect2) + item(256, 2, 9002, rect2, 0, b"")
    tree["entries"]["Anchored Frame"] = encode_stream(frames)
    tree["entries"]["Embedding 1"] = item_storage(guid("0003000A-0000-0000-C000-000000000046"), "Mirth Test Drawing",
                                                  b"first object's own data\n")
    if variant != "nostorage":
        tree["entries"]["Embedding 2"] = item_storage(guid("00020906-0000-0000-C000-000000000046"),
                                                      "Mirth Test Sheet", bytes(range(256)) * 20)
    with open(out, "wb") as f:
        f.write(write_cfb(root_clsid, tree))


if __name__ == "__main__":
    main()
