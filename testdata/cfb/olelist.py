#!/usr/bin/python3
"""Lists a compound file as olefile reads it, one line per element, sorted:
  root <clsid>
  storage <path> <clsid>
  stream <path> <size> <sha256>
Paths join names with '/', other characters than printable ones as \\xNN; a null class id
prints as '-'."""
import hashlib
import sys

import olefile


def printable(name):
    return "".join(c if c.isprintable() and c != " " else "\\x%02x" % ord(c) for c in name)


def clsid(s):
    return s if s else "-"


def main(path):
    ole = olefile.OleFileIO(path)
    lines = ["root %s" % clsid(ole.root.clsid)]
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(printable(n) for n in entry)
        kind = ole.get_type(entry)
        if kind == olefile.STGTY_STREAM:
            data = ole.openstream(entry).read()
            lines.append("stream %s %d %s" % (name, ole.get_size(entry), hashlib.sha256(data).hexdigest()))
        elif kind == olefile.STGTY_STORAGE:
            lines.append("storage %s %s" % (name, clsid(ole.getclsid(entry))))
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1])
