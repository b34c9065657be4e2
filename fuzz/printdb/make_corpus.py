#!/usr/bin/env python3
# Writes the seed corpus of fuzz_printdb: small merge databases in the file layout.
# Run from this folder: python3 make_corpus.py
import os
import struct

def counted(b):
    return struct.pack('<i', len(b)) + b

def database(fields, records, version=1.2):
    out = struct.pack('<i', 9) + b'Zelvarine' + struct.pack('<d', version)
    out += struct.pack('<i', len(fields) - 1)
    for name, kind in fields:
        out += counted(name) + bytes([kind])
    out += struct.pack('<i', len(records))
    for record in records:
        for value in record:
            out += counted(value)
    return out

os.makedirs('corpus', exist_ok=True)
open('corpus/one_field.pdb', 'wb').write(database([(b'Name', 0)], []))
open('corpus/people.pdb', 'wb').write(database(
    [(b'Name', 0), (b'City', 0), (b'Photo', 1)],
    [[b'Ann', b'Oslo', b'ann.jpg'], [b'bob', b'Rome', b''], [b'\xc6\xf3\xea', b'\xd0\x9c', b'x.png'],
     [b'Ann', b'', b'../up.jpg']]))
open('corpus/old_version.pdb', 'wb').write(database([(b'', 0), (b'A', 1)], [[b'1', b'2']], version=1.0))
