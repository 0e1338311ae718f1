#!/usr/bin/env python3
"""check_assets.py ASSETS_DIR

Draws the assets again in a scratch folder with ASSETS_DIR/make_assets.py and
compares them with the checked-in files, so that a drawing changed without
running the generator, or a theme icon that no longer matches the window
icon, is caught. PNGs are compared by their pixels: another zlib may pack
the same pixels differently.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BYTE_FOR_BYTE = ["miv.ico", "info.gif"]
PIXELS = ["miv-16.png", "miv-32.png", "miv-48.png", "miv-256.png", "hand.png"]


def png_pixels(path):
    """(IHDR, raw scan lines) of a PNG, whatever its compression."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"{path}: bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return header, zlib.decompress(idat)


def main():
    assets = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(os.path.join(assets, "make_assets.py"), scratch)
        subprocess.run([sys.executable, os.path.join(scratch, "make_assets.py")], check=True)
        for name in BYTE_FOR_BYTE + PIXELS:
            fresh, kept = os.path.join(scratch, name), os.path.join(assets, name)
            if not os.path.exists(kept):
                failures.append(f"{name}: missing from {assets}")
                continue
            if name in PIXELS:
                same = png_pixels(fresh) == png_pixels(kept)
            else:
                with open(fresh, "rb") as a, open(kept, "rb") as b:
                    same = a.read() == b.read()
            if not same:
                failures.append(f"{name}: differs from what make_assets.py draws")
    for failure in failures:
        print(failure)
    if failures:
        print("Run python3 assets/make_assets.py and check the pictures in.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
