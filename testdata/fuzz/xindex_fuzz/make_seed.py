#!/usr/bin/env python3
# The seed index of xindex_fuzz: two tags (KEY, N) over the fuzzer's three-record data file
# ("bb", "a", "bb"; N 7 each; six changes), in the index layout of framework/xbase/xbase.h.
import struct
from pathlib import Path

records = [b'bb  ', b'a   ', b'bb  ']
count, change = 3, 6
tags = [(b'T_KEY', b'KEY', 4, [r for _, r in sorted((k, i) for i, k in enumerate(records))], records),
        (b'T_N', b'N', 3, [0, 1, 2], [b'  7'] * 3)]
head = b'MIRXIDX\x01' + struct.pack('<IIII', len(tags), count, change, 0)
entries = b''
for name, field, length, order, keys in tags:
    head += name.ljust(12, b'\0') + field.ljust(12, b'\0') + struct.pack('<HHI', length, 0, 0)
    for r in order:
        entries += keys[r] + struct.pack('<I', r)
Path(__file__).with_name('two_tags.idx').write_bytes(head + entries)
