#!/usr/bin/env python3
"""zip-folder.py FOLDER TOP ZIP

Packs FOLDER's files into ZIP under the folder name TOP, the same bytes from
the same files wherever and whenever it runs: the names in sorted order, every
entry dated SOURCE_DATE_EPOCH (in UTC, or 1980-01-01 without it), no owners,
no owners and no modes.
"""

import os
import sys
import time
import zipfile


def main():
    folder, top, out = sys.argv[1:4]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    files = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        files += [os.path.join(root, name) for name in names]
    with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path in sorted(files, key=lambda p: os.path.relpath(p, folder).split(os.sep)):
            entry = zipfile.ZipInfo(top + "/" + os.path.relpath(path, folder).replace(os.sep, "/"), stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # no Unix modes, as Windows' own zips
            with open(path, "rb") as file:
                archive.writestr(entry, file.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
