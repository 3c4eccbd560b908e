#!/usr/bin/env python3
"""Draws the pointing hand shown over the About dialog's links: a white hand with a black
outline, the index finger up, its tip the hot spot (12, 1). Writes resources/hand.cur, one
32x32 image in the 16-colour palette. Run it again after changing the drawing and commit both
files."""
import struct
import sys
from pathlib import Path

# The standard 16-colour palette, as the icon uses it.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
SIZE = 32
HOT_SPOT = (12, 1)
# K outline, W glove, G the creases between the folded fingers, . clear.
CODES = {'.': None, 'K': 0, 'G': 8, 'W': 15}
HAND = [
    "",
    "           KKK",
    "          KWWWK",
    "          KWWWK",
    "          KWWWK",
    "          KWWWK",
    "          KWWWK",
    "          KWWWKKKK",
    "          KWWWKWWWKKKK",
    "          KWWWKWWWKWWWKKK",
    "          KWWWKWWWKWWWKWWK",
    "          KWWWGWWWGWWWGWWK",
    "   KKK    KWWWGWWWGWWWGWWK",
    "  KWWWK   KWWWWWWWWWWWWWWK",
    "  KWWWWK  KWWWWWWWWWWWWWWK",
    "   KWWWWK KWWWWWWWWWWWWWWK",
    "    KWWWWKKWWWWWWWWWWWWWWK",
    "     KWWWWWWWWWWWWWWWWWWWK",
    "     KWWWWWWWWWWWWWWWWWWWK",
    "      KWWWWWWWWWWWWWWWWWWK",
    "      KWWWWWWWWWWWWWWWWWK",
    "       KWWWWWWWWWWWWWWWWK",
    "       KWWWWWWWWWWWWWWWK",
    "        KWWWWWWWWWWWWWWK",
    "        KWWWWWWWWWWWWWWK",
    "        KKKKKKKKKKKKKKKK",
    "        KWWWWWWWWWWWWWWK",
    "        KWWWWWWWWWWWWWWK",
    "        KKKKKKKKKKKKKKKK",
]


def pixels():
    rows = [row.ljust(SIZE, '.').replace(' ', '.') for row in HAND]
    rows += ['.' * SIZE] * (SIZE - len(rows))
    assert all(len(row) == SIZE for row in rows)
    x, y = HOT_SPOT
    assert rows[y][x] == 'K', 'the hot spot must lie on the fingertip'
    return [[CODES[c] for c in row] for row in rows]


def image(grid):
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(grid):  # bottom-up, as bitmaps are stored
        nibbles = [0 if p is None else p for p in row]
        xor += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2))
        bits = 0
        for p in row:
            bits = (bits << 1) | (p is None)
        mask += bits.to_bytes(SIZE // 8, 'big')
    return header + palette + bytes(xor) + bytes(mask)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else
               Path(__file__).resolve().parent.parent / 'resources' / 'hand.cur')
    grid = pixels()
    blob = image(grid)
    # A cursor file is an icon file of type 2 whose planes and bit count fields carry the
    # hot spot.
    data = struct.pack('<HHH', 0, 2, 1)
    data += struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, HOT_SPOT[0], HOT_SPOT[1], len(blob), 6 + 16)
    out.write_bytes(data + blob)
    for row in grid:
        print(''.join('.' if p is None else 'K.......G......W'[p] for p in row))


if __name__ == '__main__':
    main()
