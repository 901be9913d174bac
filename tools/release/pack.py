#!/usr/bin/env python3
"""Packs a release folder into a .zip or a .tar.gz, byte for byte the same
from the same files wherever and whenever it runs.

  pack.py FOLDER ARCHIVE EPOCH

FOLDER's files (no subfolders) go in, under FOLDER's name, in name order,
each with the time EPOCH (seconds; the last commit's), owner 0, and mode 755
for the programs and libraries or 644 for the rest. Before the pack, FOLDER's
SHA256SUMS is written with the other files' sums, in `sha256sum -c` form.
"""
import gzip
import hashlib
import io
import os
import sys
import tarfile
import time
import zipfile

PROGRAMS = (".exe", ".CDX", ".so", "devhost")


def mode_of(name):
    return 0o755 if name.endswith(PROGRAMS) else 0o644


def files_of(folder):
    names = sorted(os.listdir(folder))
    for name in names:
        if not os.path.isfile(os.path.join(folder, name)):
            raise SystemExit(f"pack: {folder}/{name} is not a file")
    return names


def write_sums(folder):
    lines = []
    for name in files_of(folder):
        if name == "SHA256SUMS":
            continue
        with open(os.path.join(folder, name), "rb") as f:
            lines.append(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    with open(os.path.join(folder, "SHA256SUMS"), "w", newline="\n") as sums:
        sums.writelines(lines)


def pack_zip(folder, archive, epoch):
    # A zip keeps local time in two-second steps, from 1980 on.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    top = os.path.basename(folder)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name in files_of(folder):
            info = zipfile.ZipInfo(f"{top}/{name}", date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so the mode below is read
            info.external_attr = (0o100000 | mode_of(name)) << 16
            with open(os.path.join(folder, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)


def pack_tar_gz(folder, archive, epoch):
    top = os.path.basename(folder)
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as t:
        entries = [(top, None)] + [(f"{top}/{n}", n) for n in files_of(folder)]
        for member, name in entries:
            info = tarfile.TarInfo(member)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if name is None:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                t.addfile(info)
                continue
            path = os.path.join(folder, name)
            info.size = os.path.getsize(path)
            info.mode = mode_of(name)
            with open(path, "rb") as f:
                t.addfile(info, f)
    with open(archive, "wb") as out:
        # No name and no time in the gzip header.
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0,
                           compresslevel=9) as z:
            z.write(data.getvalue())


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    folder, archive, epoch = argv[0].rstrip("/"), argv[1], int(argv[2])
    write_sums(folder)
    partial = archive + ".partial"
    if archive.endswith(".zip"):
        pack_zip(folder, partial, epoch)
    elif archive.endswith(".tar.gz"):
        pack_tar_gz(folder, partial, epoch)
    else:
        raise SystemExit(f"pack: {archive}: neither .zip nor .tar.gz")
    os.replace(partial, archive)


if __name__ == "__main__":
    main(sys.argv[1:])
