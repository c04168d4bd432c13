#!/usr/bin/python3
"""Writes xcolornames.inc: the X11 colour names built into xbmfilter, for pixmaps that name
colours the system's rgb.txt lacks.

The set is the X server's colour database (read here from /etc/X11/rgb.txt, as x11-common
installs it) with the names X.Org added from CSS (aqua, crimson, fuchsia, indigo, lime, olive,
silver, teal) and the Web/X11 pairs it added for the four names where CSS and X11 disagree
(gray, green, maroon, purple: plain names keep their X11 values). Names with spaces are left
out: a pixmap's colour value ends at the first space. Sorted without regard to case, as the
reader looks names up.

Usage: make_xcolornames.py [rgb.txt] > xcolornames.inc
"""
import re
import sys

ADDED = [
    ("aqua", 0, 255, 255), ("crimson", 220, 20, 60), ("fuchsia", 255, 0, 255), ("indigo", 75, 0, 130),
    ("lime", 0, 255, 0), ("olive", 128, 128, 0), ("silver", 192, 192, 192), ("teal", 0, 128, 128),
    ("WebGray", 128, 128, 128), ("WebGreen", 0, 128, 0), ("WebGrey", 128, 128, 128), ("WebMaroon", 128, 0, 0),
    ("WebPurple", 128, 0, 128), ("X11Gray", 190, 190, 190), ("X11Green", 0, 255, 0), ("X11Grey", 190, 190, 190),
    ("X11Maroon", 176, 48, 96), ("X11Purple", 160, 32, 240),
]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/etc/X11/rgb.txt"
    names = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*(\d+)\s+(\d+)\s+(\d+)\s+(\S+)\s*$", line)
            if m:
                names.setdefault(m.group(4).lower(), (m.group(4), int(m.group(1)), int(m.group(2)), int(m.group(3))))
    for name, r, g, b in ADDED:
        names.setdefault(name.lower(), (name, r, g, b))
    print("// Made by make_xcolornames.py from the X11 colour database; do not edit.")
    for key in sorted(names):
        name, r, g, b = names[key]
        print('{"%s", %d, %d, %d},' % (name, r, g, b))


if __name__ == "__main__":
    main()
