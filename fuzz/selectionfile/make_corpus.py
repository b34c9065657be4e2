#!/usr/bin/env python3
# Writes the seed corpus of fuzz_selectionfile: the selection's undo files in both forms, the
# marked region data and the marked 1-bit mask bitmap. Run from this folder: python3 make_corpus.py
import struct

def region_data(rects):
    l = min(r[0] for r in rects); t = min(r[1] for r in rects)
    r_ = max(r[2] for r in rects); b = max(r[3] for r in rects)
    out = struct.pack('<8i', 32, 1, len(rects), 16 * len(rects), l, t, r_, b)
    for rect in rects:
        out += struct.pack('<4i', *rect)
    return out

def mask_bmp(width, height, inside):
    stride = ((width + 31) // 32) * 4
    rows = b''
    for y in reversed(range(height)):          # bottom-up, as BMP files store rows
        row = bytearray(stride)
        for x in range(width):
            if inside(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        rows += bytes(row)
    palette = b'\x00\x00\x00\x00\xff\xff\xff\x00'
    offset = 14 + 40 + len(palette)
    header = b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(rows), 2835, 2835, 2, 2)
    return header + info + palette + rows

open('corpus/empty.bmp', 'wb').write(b'TSELRGN\x01')
open('corpus/rects.bmp', 'wb').write(b'TSELRGN\x01' + region_data([(4, 4, 20, 12), (10, 12, 40, 30)]))
open('corpus/mask.bmp', 'wb').write(b'TSELMSK\x01' + mask_bmp(
    37, 21, lambda x, y: (x - 18) ** 2 + (y - 10) ** 2 < 90 or x % 7 == 0))
