#!/usr/bin/python3
"""Writes eucjptable.inc: the JIS X 0208 cells of EUC-JP as UTF-16, read from glibc's iconv.

Usage: /usr/bin/python3 make_eucjptable.py > eucjptable.inc
Row 1 cell 32 (bytes A1 C0) is U+005C as the reader has always read it; glibc gives U+FF3C.
"""
import ctypes
import ctypes.util

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def convert(cd, data):
    inbuf = ctypes.create_string_buffer(data, len(data))
    outbuf = ctypes.create_string_buffer(16)
    inp = ctypes.c_char_p(ctypes.addressof(inbuf))
    outp = ctypes.c_char_p(ctypes.addressof(outbuf))
    inleft = ctypes.c_size_t(len(data))
    outleft = ctypes.c_size_t(16)
    libc.iconv(cd, None, None, None, None)
    r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
    if r == ctypes.c_size_t(-1).value or inleft.value:
        return None
    out = outbuf.raw[:16 - outleft.value]
    if len(out) != 2:
        return None
    return int.from_bytes(out, "little")


def main():
    cd = libc.iconv_open(b"UTF-16LE", b"EUC-JP")
    if cd == ctypes.c_void_p(-1).value:
        raise SystemExit("iconv has no EUC-JP")
    cells = []
    for row in range(94):
        for cell in range(94):
            code = convert(cd, bytes([0xA1 + row, 0xA1 + cell]))
            cells.append(code or 0)
    libc.iconv_close(cd)
    cells[0 * 94 + 31] = 0x005C
    print("// JIS X 0208 as EUC-JP reads it: 94 rows of 94 cells, row 1 cell 1 first, 0 for an empty")
    print("// cell. Made by make_eucjptable.py from glibc's iconv (A1 C0 as U+005C); do not edit.")
    print("// %d filled cells." % sum(1 for c in cells if c))
    print("constexpr char16_t kEucJpTable[94 * 94] = {")
    for i in range(0, len(cells), 12):
        print("    " + " ".join("0x%04X," % c for c in cells[i:i + 12]))
    print("};")


main()
