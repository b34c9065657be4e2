#!/usr/bin/env python3
# Writes the seed corpus of fuzz_imageobject: a region byte, then a picture record.
# Run from this folder: python3 make_corpus.py
import os
import struct

def counted(b):
    return struct.pack('<i', len(b)) + b

def record(name, gradient=True, pan=True, outline=True, colour=0x00FFFFFF, stretch=1, from_db=0):
    out = struct.pack('<h', 3)
    if gradient:
        out += struct.pack('<iiB3xiI', -1, 12, 1, 45, 0x00FF0000)
    if pan:
        out += struct.pack('<iii', -2, -10, -20)
    if outline:
        out += struct.pack('<iBIiB', -3, 1, 0x000000FF, 2, 0)
    out += struct.pack('<IBB', colour, stretch, from_db) + counted(name)
    return out

os.makedirs('corpus', exist_ok=True)
open('corpus/full.bin', 'wb').write(bytes([2]) + record(b'Card_rose.jpg'))
open('corpus/plain.bin', 'wb').write(bytes([3]) + record(b'', gradient=False, pan=False, outline=False, stretch=0))
open('corpus/database.bin', 'wb').write(bytes([4]) + record(b'Photo/:/Card_ann.jpg', from_db=1, stretch=2))
open('corpus/folder.bin', 'wb').write(bytes([0]) + record(b'C:\\Pictures\\readyforms\\x.emf', outline=False))
