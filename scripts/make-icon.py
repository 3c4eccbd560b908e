#!/usr/bin/env python3
"""Draws the program icon: a white arrow pointer over a blue double arrow, the pointer's
back-and-forth path. Writes resources/pendrel.ico with 16x16 and 32x32 images in the
16-colour palette. Run it again after changing the drawing and commit both files."""
import struct
import sys
from pathlib import Path

# The standard 16-colour palette (B, G, R order in the file).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, GREY, BLUE, WHITE = 0, 4, 8, 12, 15
CLEAR = None


def inside(poly, x, y):
    """Even-odd test of the point (x, y) against a polygon."""
    hit = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def fill(pixels, poly, colour, outline):
    size = len(pixels)
    mask = [[inside(poly, x + 0.5, y + 0.5) for x in range(size)] for y in range(size)]
    for y in range(size):
        for x in range(size):
            if not mask[y][x]:
                continue
            edge = any(
                not (0 <= x + dx < size and 0 <= y + dy < size and mask[y + dy][x + dx])
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            pixels[y][x] = outline if edge else colour


# The pointer, as the system draws its arrow: K outline, W body, . clear.
POINTER_LARGE = [
    "K...........",
    "KK..........",
    "KWK.........",
    "KWWK........",
    "KWWWK.......",
    "KWWWWK......",
    "KWWWWWK.....",
    "KWWWWWWK....",
    "KWWWWWWWK...",
    "KWWWWWWWWK..",
    "KWWWWWWWWWK.",
    "KWWWWWWKKKKK",
    "KWWWKWWK....",
    "KWWKKWWK....",
    "KWK..KWWK...",
    "KK...KWWK...",
    "K.....KWWK..",
    "......KWWK..",
    ".......KK...",
]
POINTER_SMALL = [
    "K........",
    "KK.......",
    "KWK......",
    "KWWK.....",
    "KWWWK....",
    "KWWWWK...",
    "KWWWWWK..",
    "KWWWWWWK.",
    "KWWWKKKKK",
    "KWKWK....",
    "KK.KWK...",
    "K...KWK..",
    ".....KK..",
]
# At 16x16 a drawn polygon comes out lumpy: the small path is drawn by hand (N navy, b blue).
PATH_SMALL = [
    "..N.........N...",
    ".NbNNNNNNNNNNbN.",
    "NbbbbbbbbbbbbbbN",
    ".NbNNNNNNNNNNbN.",
    "..N.........N...",
]
CODES = {'.': CLEAR, 'K': BLACK, 'W': WHITE, 'N': NAVY, 'b': BLUE}


def stamp(pixels, art, left, top):
    for y, row in enumerate(art):
        for x, c in enumerate(row):
            if CODES[c] is not CLEAR:
                pixels[top + y][left + x] = CODES[c]


def draw(size):
    pixels = [[CLEAR] * size for _ in range(size)]
    if size == 16:
        stamp(pixels, PATH_SMALL, 0, 11)
        stamp(pixels, POINTER_SMALL, 3, 0)
        return pixels
    # The path: a double-headed arrow across the lower part; the pointer on top of it.
    mid, head, shaft = 25.5, 6.5, 2.5
    path = [(1, mid), (8.5, mid - head), (8.5, mid - shaft), (23.5, mid - shaft),
            (23.5, mid - head), (31, mid), (23.5, mid + head), (23.5, mid + shaft),
            (8.5, mid + shaft), (8.5, mid + head)]
    fill(pixels, path, BLUE, NAVY)
    stamp(pixels, POINTER_LARGE, 8, 1)
    return pixels


def image(pixels):
    size = len(pixels)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        nibbles = [0 if p is CLEAR else p for p in row]
        xor += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor += b'\0' * (-(size // 2) % 4)
        bits = 0
        for p in row:
            bits = (bits << 1) | (p is CLEAR)
        line = bits.to_bytes(size // 8, 'big')
        mask += line + b'\0' * (-len(line) % 4)
    return header + palette + bytes(xor) + bytes(mask)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else
               Path(__file__).resolve().parent.parent / 'resources' / 'pendrel.ico')
    images = [image(draw(size)) for size in (16, 32)]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in zip((16, 32), images):
        data += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    out.write_bytes(data + b''.join(images))
    for size in (16, 32):
        for row in draw(size):
            print(''.join('.' if p is CLEAR else 'K...N.......b..W'[p] for p in row))
        print()


if __name__ == '__main__':
    main()
