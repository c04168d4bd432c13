#!/usr/bin/env python3
# A seed of dbf_fuzz: a dBASE III table of three records (one deleted, one blank) with a Korean
# key, as the word tables are shaped. (empty_user_words.dat is an empty user word table as the
# build writes it.)
import struct
from pathlib import Path

fields = [(b'WORDKEY', b'C', 6), (b'FREQUENCY', b'N', 2)]
header_length = 32 + 32 * len(fields) + 1
record_length = 1 + sum(length for _, _, length in fields)
records = [b' ' + '가나'.encode('cp949').ljust(6) + b' 3', b'*' + b'abc'.ljust(6) + b'99', b' ' + b''.ljust(6) + b'  ']
head = struct.pack('<BBBBIHH', 3, 124, 1, 1, len(records), header_length, record_length) + b'\0' * 20
for name, kind, length in fields:
    head += name.ljust(11, b'\0') + kind + b'\0' * 4 + bytes([length, 0]) + b'\0' * 14
Path(__file__).with_name('three_words.dat').write_bytes(head + b'\r' + b''.join(records) + b'\x1a')
