#!/usr/bin/env python3
"""The third-party notices of a release, from what its binaries link.

What a binary links comes from two places the build leaves behind: its link
map (-Wl,-Map: the archive members the linker took and the shared libraries
it loaded), and compiled_in_libraries.txt, the header-only libraries and data
that the build records where a target takes them (bevel_compiles_in). Each
one is matched against tools/release/notices.tsv; one that no row names is an
error, so that nothing linked goes out without its notice.

  notices.py linked --build-dir B --map M [--map M2 ...]
      the libraries, one "key<TAB>where" line each
  notices.py write --build-dir B --map M ... -o THIRD-PARTY-NOTICES.txt
      the notices of those libraries, with their licence texts
  notices.py check --build-dir B --map M ... --notices FILE
      fails unless FILE gives a notice for each of them
"""
import argparse
import fnmatch
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "notices.tsv")
COMPILED_IN = "compiled_in_libraries.txt"


class Problem(Exception):
    pass


def read_table(path=TABLE):
    rows = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                raise Problem(f"{path}:{number}: {len(fields)} columns, not 4")
            if fields[0] == "key":
                continue
            key, title, linked, licence = fields
            rows.append({
                "key": key,
                "title": title,
                "linked": [] if linked == "-" else linked.split(","),
                "licence": [] if licence == "-" else licence.split(","),
            })
    return rows


ARCHIVE_MEMBER = re.compile(r"^(\S+\.a)\([^)]*\)")
LOADED = re.compile(r"^LOAD (\S+\.so(\.[0-9.]+)?)$")


def map_inputs(map_path):
    """The archives and shared libraries a GNU ld link map shows taken."""
    if not os.path.isfile(map_path):
        raise Problem(f"no link map at {map_path}")
    found = set()
    in_members = False
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                in_members = True
                continue
            if in_members and (line.startswith("Discarded input sections") or
                               line.startswith("Allocating common symbols") or
                               line.startswith("Memory Configuration")):
                in_members = False
            if in_members:
                member = ARCHIVE_MEMBER.match(line)
                if member:
                    found.add(member.group(1))
            loaded = LOADED.match(line)
            if loaded:
                found.add(loaded.group(1))
    if not found:
        raise Problem(f"{map_path} shows no archive and no shared library: "
                      "not a link map?")
    return found


OWN_ARCHIVE = re.compile(r"^lib(bevel|devhost)_[A-Za-z0-9_]+\.a$")


def is_own(path, build_dir):
    """An archive of this project's own libraries (bevel_*, devhost_*), in
    the build folder (the map names it relative to that folder or in it).
    Anything else the build made, such as the Windows libraries it
    cross-builds into build/windows/deps, is a library like any other."""
    if not OWN_ARCHIVE.match(os.path.basename(path)):
        return False
    if not os.path.isabs(path):
        return True
    build = os.path.realpath(build_dir)
    return os.path.commonpath([os.path.realpath(path), build]) == build


def linked_libraries(rows, build_dir, maps):
    """{key: [where...]}; raises Problem naming what no row covers."""
    keys = {row["key"] for row in rows}
    libraries = {}
    unknown = []
    for map_path in maps:
        binary = os.path.basename(map_path)
        for path in sorted(map_inputs(map_path)):
            normal = os.path.normpath(path)
            row = next((r for r in rows
                        if any(fnmatch.fnmatch(normal, p) for p in r["linked"])),
                       None)
            if row is None and is_own(path, build_dir):
                continue
            if row is None:
                unknown.append(f"{normal} (in {binary})")
                continue
            libraries.setdefault(row["key"], []).append(
                f"{os.path.basename(normal)} in {binary}")
    compiled_in = os.path.join(build_dir, COMPILED_IN)
    if not os.path.isfile(compiled_in):
        raise Problem(f"no {COMPILED_IN} in {build_dir}: not a configured "
                      "build folder?")
    with open(compiled_in, encoding="utf-8") as lines:
        for line in lines:
            fields = line.split()
            if len(fields) != 2:
                continue
            key, target = fields
            if key not in keys:
                unknown.append(f"{key} (compiled into {target})")
                continue
            libraries.setdefault(key, []).append(f"compiled into {target}")
    if unknown:
        raise Problem("linked, but no notice in tools/release/notices.tsv "
                      "names it: " + "; ".join(unknown))
    return libraries


def licence_text(source):
    path, _, markers = source.partition("@@")
    if not os.path.isfile(path):
        raise Problem(f"licence text {path} is missing (its Debian package "
                      "is not installed?)")
    with open(path, encoding="utf-8", errors="replace") as licence_file:
        lines = licence_file.read().splitlines()
    if markers:
        first, _, end = markers.partition("@@")
        start = next((i for i, l in enumerate(lines) if first in l), None)
        if start is None:
            raise Problem(f"{path} has no line with {first!r}")
        stop = next((i for i in range(start + 1, len(lines))
                     if end and end in lines[i]), len(lines))
        lines = lines[start:stop]
    while lines and not lines[-1].strip():
        lines.pop()
    return "\n".join(line.rstrip() for line in lines) + "\n"


def notice_heading(row):
    return f"== {row['title']} =="


def write_notices(rows, libraries, out):
    noticed = [r for r in rows if r["key"] in libraries and r["licence"]]
    parts = [
        "Third-party notices\n"
        "\n"
        "These programs contain, or are linked with, the following "
        "libraries and data.\nEach is listed with its copyright and "
        "licence as its authors distribute it.\n"
    ]
    written = {}
    for row in noticed:
        body = []
        for source in row["licence"]:
            if source in written:
                body.append(f"(The text given above under \"{written[source]}\".)\n")
            else:
                written[source] = row["title"]
                body.append(licence_text(source))
        parts.append("\n\n" + notice_heading(row) + "\n\n" + "\n".join(body))
    with open(out, "w", encoding="utf-8", newline="\n") as notices:
        notices.write("".join(parts))


def check_notices(rows, libraries, notices_path):
    with open(notices_path, encoding="utf-8") as notices:
        text = notices.read()
    missing = [r["title"] for r in rows
               if r["key"] in libraries and r["licence"] and
               notice_heading(r) not in text]
    if missing:
        raise Problem(f"{notices_path} gives no notice for: " +
                      "; ".join(missing))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("action", choices=["linked", "write", "check"])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--map", action="append", default=[], required=True)
    parser.add_argument("--table", default=TABLE)
    parser.add_argument("-o", "--output")
    parser.add_argument("--notices")
    args = parser.parse_args(argv)
    try:
        rows = read_table(args.table)
        libraries = linked_libraries(rows, args.build_dir, args.map)
        if args.action == "linked":
            for key in sorted(libraries):
                print(f"{key}\t{', '.join(sorted(set(libraries[key])))}")
        elif args.action == "write":
            if not args.output:
                raise Problem("write needs -o FILE")
            write_notices(rows, libraries, args.output)
        else:
            if not args.notices:
                raise Problem("check needs --notices FILE")
            check_notices(rows, libraries, args.notices)
            print(f"{args.notices}: a notice for each of "
                  f"{', '.join(sorted(libraries))}")
    except Problem as problem:
        print(f"notices: {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
