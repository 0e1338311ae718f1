#!/usr/bin/env python3
"""Draws Miv's image assets and writes them next to this script.

    miv.ico   icon of miv.exe: 16x16 and 32x32, 16 colours, with transparency,
              and the 32x32 lettering drawn again smooth in full colour with
              alpha at 48x48 and 256x256 (the latter PNG-compressed, as
              Windows reads its large images), for the Start menu, the
              taskbar and Explorer at higher scales
    miv-16.png, miv-32.png, miv-48.png, miv-256.png
              the same four images, from the same pixels and the same
              transparency: the window icon; the first two are also the
              desktop's theme icons
    hand.png  hand mouse cursor: 32x32, black and white, with transparency;
              its hot spot, (5, 0), is given where the cursor is made
    info.gif  information picture: 115x114, 256 greys and tints, one frame

Standard library only; the output is the same byte for byte on every run.
Run:  python3 assets/make_assets.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The usual 16-colour palette, in (R, G, B).
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, RED, BLUE, WHITE = 0, 1, 9, 12, 15


# ---------------------------------------------------------------- ICO

def pack_rows(rows, bpp):
    """Packs rows of palette indices bottom-up, each row padded to 4 bytes."""
    out = bytearray()
    for row in reversed(rows):
        bits = 0
        nbits = 0
        line = bytearray()
        for value in row:
            bits = (bits << bpp) | value
            nbits += bpp
            if nbits == 8:
                line.append(bits)
                bits = nbits = 0
        if nbits:
            line.append(bits << (8 - nbits))
        line.extend(b"\0" * (-len(line) % 4))
        out += line
    return bytes(out)


def bmp_entry(pixels, transparent, bpp, palette):
    """One icon image: BITMAPINFOHEADER, palette, XOR bitmap, AND mask."""
    h, w = len(pixels), len(pixels[0])
    xor = pack_rows(pixels, bpp)
    mask = pack_rows([[1 if t else 0 for t in row] for row in transparent], 1)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bpp, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + colours + xor + mask


def write_icon_file(path, images):
    """images: (w, h, colours, planes, bit count, data)."""
    offset = 6 + 16 * len(images)
    head = struct.pack("<HHH", 0, 1, len(images))
    body = b""
    for w, h, colours, planes, bpp, data in images:
        head += struct.pack("<BBBBHHII", w % 256, h % 256, colours, 0,
                            planes, bpp, len(data), offset + len(body))
        body += data
    with open(path, "wb") as f:
        f.write(head + body)


def from_grid(grid, legend, size):
    """Turns a list of strings into (pixels, transparent) of size x size.
    legend maps a character to a palette index or None (transparent)."""
    pixels = [[0] * size for _ in range(size)]
    clear = [[True] * size for _ in range(size)]
    for y, line in enumerate(grid):
        for x, ch in enumerate(line):
            value = legend[ch]
            if value is not None:
                pixels[y][x] = value
                clear[y][x] = False
    return pixels, clear


# Glyphs of the 32x32 icon: M (blue), i (red), v (dark red).
GLYPH_M = [
    "###......###",
    "####....####",
    "#####..#####",
    "############",
    "###.####.###",
    "###..##..###",
] + ["###......###"] * 14
GLYPH_I = ["###"] * 3 + ["..."] * 3 + ["###"] * 14
GLYPH_V = [
    "###....###",
    "###....###",
    "###....###",
    ".###..###.",
    ".###..###.",
    ".###..###.",
    "..######..",
    "..######..",
    "..######..",
    "...####...",
    "...####...",
    "...####...",
    "....##....",
    "....##....",
]


def lettering():
    """The 32x32 lettering "Miv" in its three layers of grid cells: the coloured
    strokes {cell: palette index}, their 1-px white outline and black shadow."""
    colour = {}
    for x0, y0, index, glyph in ((1, 6, BLUE, GLYPH_M),
                                 (15, 6, RED, GLYPH_I),
                                 (20, 12, DARK_RED, GLYPH_V)):
        for dy, line in enumerate(glyph):
            for dx, ch in enumerate(line):
                if ch == "#":
                    colour[(x0 + dx, y0 + dy)] = index
    outline = {(x + dx, y + dy) for x, y in colour
               for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    shadow = {(x + 1, y + 1) for x, y in outline}
    return colour, outline, shadow


def icon32():
    """Lettering "Miv": coloured strokes, 1-px white outline, black shadow."""
    size = 32
    colour, outline, shadow = lettering()
    pixels = [[0] * size for _ in range(size)]
    clear = [[True] * size for _ in range(size)]
    for layer in (dict.fromkeys(shadow, BLACK), dict.fromkeys(outline, WHITE),
                  colour):
        for (x, y), index in layer.items():
            pixels[y][x] = index
            clear[y][x] = False
    return pixels, clear


def icon_large(size, n=4):
    """The lettering at size x size in 8-bit RGBA rows: each grid cell a square,
    n x n samples a pixel, the strokes lighter at the top, the shadow half clear."""
    colour, outline, shadow = lettering()
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) * 32 / size
                    v = (y + (sy + 0.5) / n) * 32 / size
                    cell = (int(u), int(v))
                    if cell in colour:
                        rgb, alpha = mix(PALETTE16[colour[cell]], (255, 255, 255), 0.45 * (1 - v / 26)), 1.0
                    elif cell in outline:
                        rgb, alpha = (255, 255, 255), 1.0
                    elif cell in shadow:
                        rgb, alpha = (0, 0, 0), 0.55
                    else:
                        continue
                    for i in range(3):
                        acc[i] += max(0.0, rgb[i]) * alpha
                    acc[3] += alpha
            alpha = acc[3] / (n * n)
            rgb = tuple(round(a / acc[3]) if acc[3] else 0 for a in acc[:3])
            row.append(rgb + (round(alpha * 255),))
        rows.append(row)
    return rows


def bmp_entry_rgba(rows):
    """One 32-bit icon image: BITMAPINFOHEADER, BGRA bottom-up, and the AND
    mask that older readers use (set where the pixel is fully clear)."""
    h, w = len(rows), len(rows[0])
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask = pack_rows([[1 if pixel[3] == 0 else 0 for pixel in row] for row in rows], 1)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


# 16x16 icon: a white square with a transparent dollar sign cut out of it.
ICON16 = [
    "################",
    "################",
    "#######..#######",
    "####.........###",
    "###..........###",
    "###..##..#######",
    "###..##..#######",
    "###.........####",
    "####.........###",
    "#######..##..###",
    "#######..##..###",
    "###..........###",
    "###.........####",
    "#######..#######",
    "################",
    "################",
]

# 32x32 cursor: white hand, black outline, index finger up; tip at (5, 0).
HAND = [
    "....XXX",
    "...XoooX",
    "...XoooX",
    "...XoooX",
    "...XoooX",
    "...XoooX",
    "...XoooXXX",
    "...XoooXooXXX",
    "...XoooXooXooXXX",
    "...XoooXooXooXooX",
    "...XoooXooXooXooX",
    ".XXXoooXooXooXooX",
    "XooXoooXooXooXooX",
    "XoooooooooooooooX",
    "XoooooooooooooooX",
    ".XooooooooooooooX",
    "..XoooooooooooooX",
    "...XoooooooooooX",
    "....XooooooooooX",
    "....XooooooooooX",
    "....XXXXXXXXXXXX",
]


def make_icon_and_cursor():
    p32, t32 = icon32()
    p16, t16 = from_grid(ICON16, {"#": WHITE, ".": None}, 16)
    write_png(os.path.join(HERE, "miv-16.png"), p16, t16, PALETTE16)
    write_png(os.path.join(HERE, "miv-32.png"), p32, t32, PALETTE16)
    large = {size: icon_large(size) for size in (48, 256)}
    for size, rows in large.items():
        with open(os.path.join(HERE, f"miv-{size}.png"), "wb") as f:
            f.write(png_rgba(rows))
    write_icon_file(os.path.join(HERE, "miv.ico"), [
        (16, 16, 16, 1, 4, bmp_entry(p16, t16, 4, PALETTE16)),
        (32, 32, 16, 1, 4, bmp_entry(p32, t32, 4, PALETTE16)),
        (48, 48, 0, 1, 32, bmp_entry_rgba(large[48])),
        (256, 256, 0, 1, 32, png_rgba(large[256])),
    ])
    ph, th = from_grid(HAND, {"X": 0, "o": 1, ".": None}, 32)
    bw = [(0, 0, 0), (255, 255, 255)]
    write_png(os.path.join(HERE, "hand.png"), ph, th, bw)


# ---------------------------------------------------------------- PNG

def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def write_png(path, pixels, transparent, palette):
    """8-bit RGBA, unfiltered rows: icon themes want true alpha, not a mask."""
    rows = [[(0, 0, 0, 0) if t else palette[index] + (255,) for index, t in zip(row, clear)]
            for row, clear in zip(pixels, transparent)]
    with open(path, "wb") as f:
        f.write(png_rgba(rows))


def png_rgba(rows):
    """A PNG of rows of (R, G, B, A): 8-bit RGBA, unfiltered rows."""
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    return (b"\x89PNG\r\n\x1a\n" +
           png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
           png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
           png_chunk(b"IEND", b""))


# ---------------------------------------------------------------- GIF

GIF_W, GIF_H = 115, 114

# 200 greys, then 56 pale green tints for the banknote.
GIF_PALETTE = ([(round(i * 255 / 199),) * 3 for i in range(200)] +
               [(round(a * 0.86), round(a), round(a * 0.88))
                for a in (20 + i * 235 / 55 for i in range(56))])



def in_dollar(x, y, cx, cy):
    """A "$" of two ring arcs and a bar, centred at (cx, cy)."""
    r, t = 7.5, 4.2
    if abs(x - cx) < 1.4 and abs(y - cy) < 2 * r + t:
        return True
    # Upper ring open at its lower right, lower ring open at its upper left
    # (angles in degrees, clockwise on screen, 0 = right).
    for oy, gap_start in ((-r, 330), (r, 150)):
        dx, dy = x - cx, y - cy - oy
        angle = math.degrees(math.atan2(dy, dx))
        if abs(math.hypot(dx, dy) - r) < t / 2 and \
                (angle - gap_start) % 360 >= 120:
            return True
    return False


def in_ruble(x, y, x0, y0):
    """A ruble sign: stem, bowl and cross bar; top left of the stem (x0, y0)."""
    t, ro = 4, 8
    bx, by = x0 + t + 5, y0 + ro
    if x0 <= x < x0 + t and y0 <= y < y0 + 30:                 # stem
        return True
    if x0 - 5 <= x < x0 + 13 and y0 + 21 <= y < y0 + 24:       # cross bar
        return True
    if x >= bx:                                                # bowl, round
        return ro - t <= math.hypot(x - bx, y - by) < ro
    return x0 <= x < bx and (abs(y - y0 - t / 2) < t / 2 or
                             abs(y - (by + ro - t / 2)) < t / 2)


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def scene(x, y):
    """Colour (R, G, B floats) of the picture at point (x, y)."""
    # Grey background, lighter at the top, with a soft vignette.
    g = 215 - 80 * y / GIF_H - 0.004 * ((x - 57) ** 2 + (y - 50) ** 2)
    c = (g, g, g)
    # Banknote with its shadow.
    nx0, ny0, nx1, ny1 = 7, 10, 81, 56
    if nx0 + 3 <= x < nx1 + 3 and ny0 + 3 <= y < ny1 + 3:
        c = mix(c, (0, 0, 0), 0.35)
    if nx0 <= x < nx1 and ny0 <= y < ny1:
        t = GIF_PALETTE[200 + 46]
        c = mix(t, (255, 255, 255), 0.25 * (1 - (y - ny0) / (ny1 - ny0)))
        ink = GIF_PALETTE[200 + 22]
        inset = min(x - nx0, nx1 - x, y - ny0, ny1 - y)
        if 2.5 <= inset < 3.5:                        # frame line
            c = ink
        if ((x - 60) / 12) ** 2 + ((y - 33) / 15) ** 2 < 1:  # watermark oval
            c = mix(c, (255, 255, 255), 0.45)
        if in_ruble(x, y, 21, 18):
            c = ink
    # Silver coin with its shadow.
    cx, cy, r = 74, 77, 30
    d_shadow = math.hypot(x - cx - 3, y - cy - 3)
    if d_shadow < r:
        c = mix(c, (0, 0, 0), 0.4)
    d = math.hypot(x - cx, y - cy)
    if d < r:
        light = ((cx - x) + (cy - y)) / (2 * r)       # lit from top left
        if d > r - 4:                                 # rim
            v = 165 + 70 * light
        else:
            v = 185 - 60 * light
        c = (v, v, v)
        if in_dollar(x, y, cx + 0.8, cy + 0.8):
            c = (240, 240, 240)                        # highlight of the relief
        if in_dollar(x, y, cx, cy):
            c = (85, 85, 85)
    return c


def nearest(rgb, cache={}):
    key = tuple(round(v) for v in rgb)
    if key not in cache:
        cache[key] = min(range(256), key=lambda i: sum(
            (p - q) ** 2 for p, q in zip(GIF_PALETTE[i], key)))
    return cache[key]


def render():
    """Renders the scene with 3x3 supersampling into palette indices."""
    n = 3
    out = []
    for y in range(GIF_H):
        for x in range(GIF_W):
            acc = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    s = scene(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                    acc = [a + b for a, b in zip(acc, s)]
            out.append(nearest([min(255, max(0, a / (n * n))) for a in acc]))
    return out


def lzw_encode(indices, min_size=8):
    """GIF LZW: variable code size, clear code at start and when full."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    bits = nbits = 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        nonlocal table, next_code, size
        table = {(i,): i for i in range(clear)}
        next_code, size = end + 1, min_size + 1

    table, next_code, size = {}, 0, 0
    reset()
    emit(clear)
    prefix = (indices[0],)
    for value in indices[1:]:
        word = prefix + (value,)
        if word in table:
            prefix = word
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[word] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            reset()
        prefix = (value,)
    emit(table[prefix])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes((len(chunk),)) + chunk
    return bytes(out + b"\0")


def make_gif():
    gif = bytearray(b"GIF89a")
    # Screen: global table present, colour resolution 8 bits, 256 entries.
    gif += struct.pack("<HHBBB", GIF_W, GIF_H, 0xF7, 0, 0)
    gif += b"".join(bytes(rgb) for rgb in GIF_PALETTE)
    # NETSCAPE2.0 application extension: loop forever.
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    # The single image: whole screen, no local table, not interlaced.
    gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, GIF_W, GIF_H, 0)
    gif += b"\x08" + sub_blocks(lzw_encode(render(), 8))
    gif += b"\x3B"
    with open(os.path.join(HERE, "info.gif"), "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    make_icon_and_cursor()
    make_gif()
