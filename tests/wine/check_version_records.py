#!/usr/bin/env python3
"""check_version_records.py MIV_EXE INSTALLER

Reads the version records that Windows shows in a file's properties from the
built miv.exe and the installer, and checks that the installer carries
miv.exe's: the same numbers and the same texts, but for OriginalFilename,
which names each file itself; and that neither lacks a text of the record.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging"))
from check_rc import RT_VERSION, version_nodes  # noqa: E402

TEXTS = ["Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
         "OriginalFilename", "ProductName", "ProductVersion"]


def version_block(path):
    """The RT_VERSION resource of a PE file, from its resource section."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path} is not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    resources = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = []
    for i in range(sections):
        size, address, raw_size, raw = struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8)
        table.append((address, max(size, raw_size), raw))

    def offset(rva):
        for address, size, raw in table:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"{path}: RVA {rva:#x} is in no section")

    root = offset(resources)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, root + directory + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", data, root + directory + 16 + 8 * i)

    for kind, types in entries(0):
        if kind == RT_VERSION:
            _, names = next(entries(types & 0x7FFFFFFF))
            _, languages = next(entries(names & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, root + languages)
            return data[offset(rva):offset(rva) + size]
    raise ValueError(f"{path} has no version record")


def record(path):
    nodes = list(version_nodes(version_block(path)))
    numbers = struct.unpack_from("<6I", nodes[0][2])[2:6]
    texts = {}
    for keys, _, value in nodes:
        if len(keys) == 4 and keys[1] == "StringFileInfo":
            texts[keys[3]] = (keys[2].lower(), value.decode("utf-16-le").rstrip("\0"))
    return numbers, texts


def main():
    miv, installer = sys.argv[1:3]
    failures = []
    miv_numbers, miv_texts = record(miv)
    numbers, texts = record(installer)
    if numbers != miv_numbers:
        failures.append(f"the installer's version numbers {numbers} are not miv.exe's {miv_numbers}")
    for name in TEXTS:
        if name not in miv_texts:
            failures.append(f"miv.exe's record has no {name}")
        wanted = miv_texts.get(name)
        if name == "OriginalFilename":
            wanted = wanted and (wanted[0], os.path.basename(installer))
        if texts.get(name) != wanted:
            failures.append(f"the installer's {name} is {texts.get(name)!r}, not {wanted!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
