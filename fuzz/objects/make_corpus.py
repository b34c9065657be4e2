#!/usr/bin/env python3
# Writes the seed corpus of fuzz_objects: a kind byte, a shape byte, then an object record in the
# design-file layout. Run from this folder: python3 make_corpus.py
import struct

def counted(b):
    return struct.pack('<i', len(b)) + b

def text_record(blocks=True, mode=0, colour=0xFF, size=12, align=-1, font=b'Arial', db=0, text=b'Hello'):
    out = struct.pack('<B', 1)
    if blocks:
        out += struct.pack('<iiBBhiI', -1, 12, 1, 0, 3, 45, 0x808080)
        out += struct.pack('<iiiIi', -2, 12, 1, 0x00FF00, 0)
        out += struct.pack('<ii', -3, mode)
    out += struct.pack('<Iii', colour, size, align) + counted(font) + struct.pack('<B', db) + counted(text)
    return out

seeds = {
    'contour.bin': bytes([0, 1]) + struct.pack('<hh', -1, 300),
    'line.bin': bytes([1, 0]) + struct.pack('<IiB', 0xFF, 3, 1),
    'text_rect.bin': bytes([2, 1]) + text_record(align=0, text=b'one two three\r\nfour'),
    'text_ellipse.bin': bytes([2, 2]) + text_record(mode=1, text=b'around the ellipse'),
    'text_line.bin': bytes([2, 0]) + text_record(blocks=False, text=b'along a line'),
    'text_db.bin': bytes([5, 4]) + text_record(db=1, text=b'City/:/Oslo'),
}
for name, data in seeds.items():
    open('corpus/' + name, 'wb').write(data)

# A calendar: an empty picture record (as the picture object writes it) and a few parameter lines.
picture = struct.pack('<h', 0) + struct.pack('<iiBxxxiI', -1, 12, 0, 0, 0) + struct.pack('<iii', -2, 0, 0) \
    + struct.pack('<iB', -3, 0) + struct.pack('<IiB', 0, 1, 0) + struct.pack('<IBB', 0xFFFFFF, 1, 0) + counted(b'')
lines = [b'm_origH_MM=6500', b'm_origW_MM=10000', b'angle=0', b'calendaryear=2030', b'h2_30=1', b'monthholidaybgcolor=255']
open('corpus/calendar.bin', 'wb').write(bytes([5, 1]) + picture + struct.pack('<i', len(lines)) + b''.join(counted(l) for l in lines))
