#!/usr/bin/env python3
"""Draws the program icon: a white arrow pointer over a blue double arrow, the pointer's
back-and-forth path.

Writes resources/pendrel.ico (the Windows icon: 16x16 and 32x32 images in the 16-colour
palette) and, for the desktop's hicolor theme on Linux, resources/linux/icons/pendrel-N.png
for N = 16, 32, 48 and 256. The 16 and 32 pixel PNGs are the icon's own images; the larger
ones draw the same two shapes as the 32 pixel image, scaled, with smoothed edges. Run it again
after changing the drawing and commit what it writes.

Usage: make-icon.py [ICO [PNG_FOLDER]]
"""
import struct
import sys
import zlib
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


# The 32x32 picture's path: a double-headed arrow across the lower part.
_MID, _HEAD, _SHAFT = 25.5, 6.5, 2.5
PATH = [(1, _MID), (8.5, _MID - _HEAD), (8.5, _MID - _SHAFT), (23.5, _MID - _SHAFT),
        (23.5, _MID - _HEAD), (31, _MID), (23.5, _MID + _HEAD), (23.5, _MID + _SHAFT),
        (8.5, _MID + _SHAFT), (8.5, _MID + _HEAD)]
POINTER_LEFT, POINTER_TOP = 8, 1


def draw(size):
    pixels = [[CLEAR] * size for _ in range(size)]
    if size == 16:
        stamp(pixels, PATH_SMALL, 0, 11)
        stamp(pixels, POINTER_SMALL, 3, 0)
        return pixels
    fill(pixels, PATH, BLUE, NAVY)
    stamp(pixels, POINTER_LARGE, POINTER_LEFT, POINTER_TOP)
    return pixels


# ---------------------------------------------------------------------------------------
# Larger sizes for the desktop: the 32x32 picture's shapes drawn smooth at any size.

# POINTER_LARGE's outline as a polygon, along the middle of its pixel stairs: the tip, the
# diagonal, the bar under the body, the tail slanting down to the right and back up its left
# side to the notch, then the lower left edge back to the straight left side.
POINTER_OUTLINE = [(0, 0), (0.6, 0), (12, 11.4), (12, 12), (7.5, 12), (10.5, 18), (9.6, 19),
                   (7, 19), (4.17, 13.33), (0, 17.5)]
# What a scaled drawing is made of, topmost first: shape, body colour, outline colour, in the
# 32x32 picture's units; the outline is one unit (one pixel at 32x32) wide inside the shape.
SHAPES = [
    ([(x + POINTER_LEFT, y + POINTER_TOP) for x, y in POINTER_OUTLINE], WHITE, BLACK),
    (PATH, BLUE, NAVY),
]
SUBSAMPLES = 4  # per axis, for the pixels that an edge crosses


def edge_distance(poly, x, y):
    """The distance of (x, y) from the polygon's nearest edge."""
    best = float('inf')
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, ((x - x1 - t * dx) ** 2 + (y - y1 - t * dy) ** 2) ** 0.5)
    return best


def colour_at(x, y):
    """The palette colour of the point (x, y) in the 32x32 picture's units, or CLEAR."""
    for poly, body, outline in SHAPES:
        if inside(poly, x, y):
            return outline if edge_distance(poly, x, y) < 1 else body
    return CLEAR


def near_an_edge(x, y, reach):
    """Whether a colour changes within `reach` of (x, y): an outer edge or an outline's
    inner edge, one unit further in."""
    return any(abs(edge_distance(poly, x, y) - offset) < reach
               for poly, _, _ in SHAPES for offset in (0, 1))


def draw_smooth(size):
    """The picture at `size` pixels as rows of (r, g, b, a): one sample per pixel where the
    colour is the same all over it, SUBSAMPLES squared where an edge crosses it."""
    unit = 32 / size  # picture units per pixel
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            cx, cy = (px + 0.5) * unit, (py + 0.5) * unit
            if near_an_edge(cx, cy, unit * 0.75):
                step = unit / SUBSAMPLES
                samples = [colour_at(px * unit + (i + 0.5) * step, py * unit + (j + 0.5) * step)
                           for j in range(SUBSAMPLES) for i in range(SUBSAMPLES)]
            else:
                samples = [colour_at(cx, cy)]
            painted = [PALETTE[c] for c in samples if c is not CLEAR]
            if not painted:
                row.append((0, 0, 0, 0))
                continue
            # Straight (not premultiplied) colour: the mean of the painted samples only.
            mean = tuple(round(sum(c[k] for c in painted) / len(painted)) for k in range(3))
            row.append(mean + (round(255 * len(painted) / len(samples)),))
        rows.append(row)
    return rows


def palette_rgba(pixels):
    return [[(0, 0, 0, 0) if p is CLEAR else PALETTE[p] + (255,) for p in row]
            for row in pixels]


def png(rows):
    """An RGBA PNG of the rows, written the same way every time."""
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data)))
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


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
    resources = Path(__file__).resolve().parent.parent / 'resources'
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else resources / 'pendrel.ico'
    png_folder = Path(sys.argv[2]) if len(sys.argv) > 2 else resources / 'linux' / 'icons'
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

    png_folder.mkdir(parents=True, exist_ok=True)
    for size in (16, 32, 48, 256):
        rows = palette_rgba(draw(size)) if size <= 32 else draw_smooth(size)
        (png_folder / f'pendrel-{size}.png').write_bytes(png(rows))
        print(png_folder / f'pendrel-{size}.png')


if __name__ == '__main__':
    main()
