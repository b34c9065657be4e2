#!/usr/bin/env python3
# Writes the seed corpus of fuzz_shapes: small shapes blocks in the design-file layout.
# Run from this folder: python3 make_corpus.py
import struct

def block(shapes, points):
    out = struct.pack('<ii', len(shapes), len(points))
    for sel, kind, first, obj, mark, angle in shapes:
        out += struct.pack('<BBhBBxxd', sel, kind, first, obj, mark, angle)
    for x, y in points:
        out += struct.pack('<hh', x, y)
    return out

def rect(l, t, r, b):
    c = [(l, b), (r, b), (r, t), (l, t)]
    pts = []
    for j in range(4):
        a, e = c[j], c[(j + 1) % 4]
        m = ((a[0] + e[0]) // 2, (a[1] + e[1]) // 2)
        pts += [a, m, m]
    return pts + [c[0]]

line = [(10, 10), (10, 10), (90, 40), (90, 40)]
curve = [(0, 0), (10, 20), (20, 40), (30, 60), (-15, 75), (45, -15)]
poly = [(20, 20), (80, 20), (50, 70), (20, 20), (5, 85), (95, 5)]
open('corpus/empty.bin', 'wb').write(block([], []))
open('corpus/line.bin', 'wb').write(block([(0, 1, 0, 1, 0, 0.0)], line))
open('corpus/mixed.bin', 'wb').write(block(
    [(1, 2, 0, 0, 1, 0.0), (0, 3, 13, 3, 0, 0.5), (0, 5, 26, 2, 0, 0.0), (0, 6, 32, 0, 0, 0.0)],
    rect(10, 10, 60, 40) + rect(20, 20, 50, 30) + curve + poly))
