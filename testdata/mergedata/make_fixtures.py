#!/usr/bin/python3
"""Writes the merge data sources from people.csv: dBASE III tables in code page 949 (language
driver 0x79) and in UTF-8 (no driver byte), and delimited texts in UTF-8, UTF-16 and code page
949. The tables are written byte by byte from the dBASE III layout; run it again only when
people.csv changes. The code-page table also carries one deleted record, which readers skip."""
import csv
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# name, type, length, decimals
FIELDS = [("NAME", "C", 20, 0), ("주소", "C", 30, 0), ("AGE", "N", 3, 0), ("PRICE", "N", 8, 2),
          ("BORN", "D", 8, 0), ("NOTE", "C", 30, 0)]


def read_rows():
    with open(os.path.join(HERE, "people.csv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def cell(value, ftype, length, encoding):
    if ftype == "C":
        data = value.encode(encoding)
        if len(data) > length:
            sys.exit("value too long for its field: %r" % value)
        return data.ljust(length, b" ")
    data = value.encode("ascii")
    return data.rjust(length, b" ") if ftype == "N" else data.ljust(length, b" ")


def write_dbf(path, encoding, driver, deleted_copy):
    _, rows = read_rows()
    records = [(b" ", r) for r in rows]
    if deleted_copy:
        records.insert(1, (b"*", ["삭제됨", "", "1", "1.00", "", "deleted"]))
    header_len = 32 + 32 * len(FIELDS) + 1
    record_len = 1 + sum(f[2] for f in FIELDS)
    out = bytearray()
    # version, last update (yy mm dd), record count, header and record lengths, reserved.
    out += struct.pack("<B3BIHH", 0x03, 124, 3, 1, len(records), header_len, record_len)
    out += bytes(17) + bytes([driver]) + bytes(2)
    for name, ftype, length, dec in FIELDS:
        raw = name.encode(encoding)
        if len(raw) > 10:
            sys.exit("field name too long: " + name)
        out += raw.ljust(11, b"\0") + ftype.encode() + bytes(4) + bytes([length, dec]) + bytes(14)
    out += b"\r"
    for mark, row in records:
        out += mark
        for (name, ftype, length, dec), value in zip(FIELDS, row):
            out += cell(value, ftype, length, encoding)
    out += b"\x1a"
    assert len(out) == header_len + record_len * len(records) + 1
    with open(path, "wb") as f:
        f.write(out)


def write_text(path, encoding, delimiter, bom):
    header, rows = read_rows()
    with open(path, "w", encoding=encoding, newline="") as f:
        if bom:
            f.write("\ufeff")
        w = csv.writer(f, delimiter=delimiter, lineterminator="\r\n")
        w.writerow(header)
        w.writerows(rows)


def main():
    write_dbf(os.path.join(HERE, "people_cp949.dbf"), "cp949", 0x79, True)
    write_dbf(os.path.join(HERE, "people_utf8.dbf"), "utf-8", 0x00, False)
    write_text(os.path.join(HERE, "people_utf8.csv"), "utf-8", ",", False)
    write_text(os.path.join(HERE, "people_utf16.tsv"), "utf-16-le", "\t", True)
    write_text(os.path.join(HERE, "people_cp949.csv"), "cp949", ",", False)


if __name__ == "__main__":
    main()
