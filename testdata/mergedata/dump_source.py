#!/usr/bin/python3
"""Prints every value of a merge data source as JSON lines [record, column, kind, text], read by
dbfread (tables) or Python's csv module (delimited texts), for comparing with the program's
converter. kind is "num" for numbers, "text" otherwise; empty cells are empty texts."""
import codecs
import csv
import json
import sys


def dump_dbf(path, encoding):
    import dbfread
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors="strict")
    for r, rec in enumerate(table, 1):
        for name, value in rec.items():
            if value is None:
                kind, text = "text", ""
            elif isinstance(value, (int, float)):
                kind, text = "num", repr(value)
            elif hasattr(value, "strftime"):
                kind, text = "text", value.strftime("%Y%m%d")
            else:
                kind, text = "text", str(value)
            print(json.dumps([r, name, kind, text], ensure_ascii=False))


def dump_text(path, encoding, delimiter):
    with open(path, encoding=encoding, newline="") as f:
        rows = list(csv.reader(f, delimiter=delimiter))
    header = rows[0]
    for r, row in enumerate(rows[1:], 1):
        for i, name in enumerate(header):
            print(json.dumps([r, name, "text", row[i] if i < len(row) else ""], ensure_ascii=False))


if __name__ == "__main__":
    sys.stdout = codecs.getwriter("utf-8")(sys.stdout.buffer)
    path, encoding = sys.argv[1], sys.argv[2]
    if path.lower().endswith(".dbf"):
        dump_dbf(path, encoding)
    else:
        dump_text(path, encoding, "\t" if path.lower().endswith(".tsv") else ",")
