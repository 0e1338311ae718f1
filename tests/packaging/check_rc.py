#!/usr/bin/env python3
"""check_rc.py RC_FILE ICO_FILE VERSION HOMEPAGE_ADDRESS

Compiles the generated Windows resource script with Debian's MinGW windres,
as a MinGW build of miv.exe does, and reads the compiled resources back: the
version record's numbers and texts (the Cyrillic comment survives only when
the script names its code page), its language, and the icon, which must be
the images of miv.ico: the window icon's two and the full-colour 48 and 256
pixel ones that Windows shows at higher scales. Exit 77 (skipped) where windres is missing.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

WINDRES = "x86_64-w64-mingw32-windres"
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def compile_rc(rc, out):
    command = [WINDRES, "-O", "res", "-i", rc, "-o", out]
    # windres preprocesses with the MinGW compiler; without one the host's cpp serves.
    if not shutil.which("x86_64-w64-mingw32-gcc"):
        if not shutil.which("cpp"):
            print("no C preprocessor for windres: skipped")
            sys.exit(77)
        command.insert(1, "--preprocessor=cpp")
    subprocess.run(command, check=True)


def read_id(data, pos):
    """A resource type or name: an ordinal (0xFFFF, n) or a UTF-16 string."""
    if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0]:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def resources(data):
    """{(type, name): (language, data)} of a .res file."""
    found, pos = {}, 0
    while pos < len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, at = read_id(data, pos + 8)
        name, at = read_id(data, at)
        at = (at + 3) & ~3
        language = struct.unpack_from("<H", data, at + 6)[0]
        body = data[pos + header:pos + header + size]
        if size:  # the leading empty entry of every .res
            found[(kind, name)] = (language, body)
        pos = (pos + header + size + 3) & ~3
    return found


def version_nodes(block, pos=0, path=()):
    """Walks VS_VERSIONINFO: yields (path of keys, value type, value bytes)."""
    length, value_length, text = struct.unpack_from("<HHH", block, pos)
    end = pos + length
    key_start = pos + 6
    key_end = key_start
    while struct.unpack_from("<H", block, key_end)[0]:
        key_end += 2
    key = block[key_start:key_end].decode("utf-16-le")
    at = (key_end + 2 + 3) & ~3
    size = value_length * 2 if text else value_length
    yield path + (key,), text, block[at:at + size]
    at = (at + size + 3) & ~3
    while at < end:
        child_length = struct.unpack_from("<H", block, at)[0]
        if child_length == 0:
            break
        yield from version_nodes(block, at, path + (key,))
        at = (at + child_length + 3) & ~3


def ico_images(path):
    """[(width, height, image bytes)] of an .ico file."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<HHH", data, 0)[2]
    images = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((w or 256, h or 256, data[offset:offset + size]))
    return images


# (width, height, bits per pixel) of each image of miv.ico.
ICON_IMAGES = [(16, 16, 4), (32, 32, 4), (48, 48, 32), (256, 256, 32)]


def ico_depths(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<HHH", data, 0)[2]
    return [(w or 256, h or 256, bpp) for w, h, _, _, _, bpp, _, _ in
            (struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in range(count))]


def check(rc, ico, version, homepage):
    failures = []
    if ico_depths(ico) != ICON_IMAGES:
        failures.append(f"{ico} has the images {ico_depths(ico)}, not {ICON_IMAGES}")
    with tempfile.TemporaryDirectory() as scratch:
        res = os.path.join(scratch, "miv.res")
        compile_rc(rc, res)
        with open(res, "rb") as f:
            found = resources(f.read())

    versions = [v for (kind, _), v in found.items() if kind == RT_VERSION]
    if len(versions) != 1:
        return [f"{len(versions)} version records, not one"]
    language, block = versions[0]
    if language != 0x0409:
        failures.append(f"version record in language {language:#06x}, not US English")

    nodes = list(version_nodes(block))
    fixed = nodes[0][2]
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    major, minor, patch, revision = (int(n) for n in version.split("."))
    wanted = ((major << 16) | minor, (patch << 16) | revision)
    if signature != 0xFEEF04BD:
        failures.append("no VS_FIXEDFILEINFO")
    if (file_ms, file_ls) != wanted or (product_ms, product_ls) != wanted:
        failures.append(f"numbers {file_ms:#x},{file_ls:#x} / {product_ms:#x},{product_ls:#x}, not {version}")

    text = f"{major}.{minor:02}.{revision:04}"
    strings = {path[-1]: value.decode("utf-16-le").rstrip("\0")
               for path, is_text, value in nodes
               if path[:3] == ("VS_VERSION_INFO", "StringFileInfo", "040904B0") and len(path) == 4}
    expected = {
        "Comments": "Пересчет Рублей в Доллары и Обратно. Final-Release. Visit my homepage " + homepage,
        "CompanyName": "Kir Vetrov",
        "FileDescription": "kv's Miv",
        "FileVersion": text,
        "InternalName": "Miv",
        "LegalCopyright": "Copyright © Kir Vetrov",
        "OriginalFilename": "miv.exe",
        "ProductName": "kv's Miv",
        "ProductVersion": text,
    }
    for key in sorted(expected.keys() | strings.keys()):
        if strings.get(key) != expected.get(key):
            failures.append(f"{key}: {strings.get(key)!r}, not {expected.get(key)!r}")

    translations = [value for path, _, value in nodes
                    if path == ("VS_VERSION_INFO", "VarFileInfo", "Translation")]
    if translations != [struct.pack("<HH", 0x0409, 1200)]:
        failures.append(f"Translation {translations!r}, not 0x0409, 1200")

    groups = [body for (kind, _), (_, body) in found.items() if kind == RT_GROUP_ICON]
    if len(groups) != 1:
        failures.append(f"{len(groups)} icons, not one")
    else:
        count = struct.unpack_from("<HHH", groups[0], 0)[2]
        icons = []
        for i in range(count):
            w, h, _, _, _, _, _, ident = struct.unpack_from("<BBBBHHIH", groups[0], 6 + 14 * i)
            icons.append((w or 256, h or 256, found.get((RT_ICON, ident), (0, b""))[1]))
        if sorted(icons) != sorted(ico_images(ico)):
            failures.append(f"the icon's images are not those of {ico}")
    return failures


def main():
    if not shutil.which(WINDRES):
        print(f"{WINDRES} is not installed (package binutils-mingw-w64-x86-64): skipped")
        return 77
    failures = check(*sys.argv[1:5])
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
