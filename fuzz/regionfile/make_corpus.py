#!/usr/bin/env python3
# Writes the seed corpus of fuzz_regionfile: marked region files as the layer commands write
# them. Run from this folder: python3 make_corpus.py
import struct

MARKER = b'TSELRGN\x01'

def region_data(rects):
    if not rects:
        return b''
    l = min(r[0] for r in rects); t = min(r[1] for r in rects)
    r_ = max(r[2] for r in rects); b = max(r[3] for r in rects)
    out = struct.pack('<8i', 32, 1, len(rects), 16 * len(rects), l, t, r_, b)
    for rect in rects:
        out += struct.pack('<4i', *rect)
    return out

open('corpus/empty.rgn', 'wb').write(MARKER)
open('corpus/one.rgn', 'wb').write(MARKER + region_data([(2, 3, 40, 30)]))
open('corpus/bands.rgn', 'wb').write(MARKER + region_data(
    [(0, 0, 10, 5), (20, 0, 30, 5), (0, 5, 30, 9), (5, 9, 8, 20), (-100, 40, 400, 41)]))
