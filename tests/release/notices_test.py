#!/usr/bin/env python3
"""The release's third-party notices against what is linked: this build's
own link maps (BEVEL_BUILD_DIR, BEVEL_MAPS: every library they show has a
row, and the notices written from them name each), and small link maps made
here for what the check must refuse."""
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "release"))
import notices  # noqa: E402

MAP_HEAD = "Archive member included to satisfy reference by file (symbol)\n\n"
MAP_TAIL = "\nDiscarded input sections\n\n"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def member_lines(archives):
    return "".join(f"{a}(x.o)\n                              main.o (f)\n"
                   for a in archives)


class Fixture(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.build = self.folder.name
        self.rows = notices.read_table()
        self.compiled_in([])

    def tearDown(self):
        self.folder.cleanup()

    def compiled_in(self, records):
        with open(os.path.join(self.build, notices.COMPILED_IN), "w") as f:
            f.writelines(f"{key} {target}\n" for key, target in records)

    def link_map(self, archives=(), loaded=()):
        path = os.path.join(self.build, f"m{len(os.listdir(self.build))}.map")
        with open(path, "w") as f:
            f.write(MAP_HEAD + member_lines(archives) + MAP_TAIL +
                    "".join(f"LOAD {so}\n" for so in loaded))
        return path

    def linked(self, *maps):
        return notices.linked_libraries(self.rows, self.build, list(maps))


class WhatIsLinked(Fixture):
    def test_archives_and_shared_libraries_find_their_rows(self):
        cases = [
            # (path in the map, the row it belongs to)
            ("/usr/i686-w64-mingw32/lib/libmingwex.a", "mingw-w64"),
            ("/usr/lib/gcc/i686-w64-mingw32/12-posix/../../../../"
             "i686-w64-mingw32/lib/libkernel32.a", "mingw-w64"),
            # The threads library lies in the same folder: its own row wins.
            ("/usr/i686-w64-mingw32/lib/libwinpthread.a", "winpthreads"),
            ("/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a", "libstdc++"),
            ("/usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc_eh.a", "libgcc"),
            ("/work/x/build/windows/deps/install/lib/libspng.a", "libspng"),
            # The Windows libraries the build makes, named from its folder.
            ("deps/install/lib/libfreetype.a", "freetype"),
            ("/usr/i686-w64-mingw32/lib/libz.a", "zlib"),
        ]
        for path, key in cases:
            with self.subTest(path=path):
                self.assertEqual(list(self.linked(self.link_map([path]))),
                                 [key])
        loaded = [
            ("/usr/lib/x86_64-linux-gnu/libspng.so", "libspng"),
            ("/usr/lib/x86_64-linux-gnu/libfreetype.so", "freetype"),
            ("/lib/x86_64-linux-gnu/libz.so.1", "zlib"),
            ("/lib/x86_64-linux-gnu/libc.so.6", "system"),
        ]
        for path, key in loaded:
            with self.subTest(path=path):
                self.assertEqual(
                    list(self.linked(self.link_map(loaded=[path]))), [key])

    def test_the_builds_own_archives_need_no_notice(self):
        own = os.path.join(self.build, "host", "libbevel_host.a")
        found = self.linked(self.link_map(
            [own, "render/libbevel_render.a",
             "/usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc.a"]))
        self.assertEqual(list(found), ["libgcc"])

    def test_an_archive_no_row_names_is_refused_by_name(self):
        with self.assertRaisesRegex(notices.Problem, r"libfrobnicate\.a"):
            self.linked(self.link_map(
                ["/usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc.a",
                 "/opt/frob/lib/libfrobnicate.a"]))
        # Built in the build folder is not the same as the project's own.
        with self.assertRaisesRegex(notices.Problem, r"libjpeg-turbo\.a"):
            self.linked(self.link_map(["deps/install/lib/libjpeg-turbo.a"]))
        with self.assertRaisesRegex(notices.Problem, r"libjpeg\.so\.62"):
            self.linked(self.link_map(
                loaded=["/usr/lib/x86_64-linux-gnu/libjpeg.so.62"]))

    def test_a_compiled_in_library_no_row_names_is_refused(self):
        self.compiled_in([("cli11", "devhost"), ("asio", "devhost_serve")])
        with self.assertRaisesRegex(notices.Problem,
                                    r"asio \(compiled into devhost_serve\)"):
            self.linked(self.link_map(
                ["/usr/i686-w64-mingw32/lib/libmingwex.a"]))

    def test_a_file_that_is_no_link_map_is_refused(self):
        path = os.path.join(self.build, "empty.map")
        open(path, "w").close()
        with self.assertRaisesRegex(notices.Problem, "not a link map"):
            self.linked(path)
        with self.assertRaisesRegex(notices.Problem, "no link map"):
            self.linked(os.path.join(self.build, "missing.map"))


class TheNoticesFile(Fixture):
    def test_written_notices_name_each_library_with_its_licence(self):
        self.compiled_in([("cli11", "devhost"), ("boost", "devhost_serve")])
        found = self.linked(self.link_map(
            ["/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a",
             "/usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc.a"],
            ["/lib/x86_64-linux-gnu/libc.so.6"]))
        out = os.path.join(self.build, "NOTICES.txt")
        notices.write_notices(self.rows, found, out)
        notices.check_notices(self.rows, found, out)
        text = read(out)
        self.assertIn("== CLI11", text)
        self.assertIn("Redistributions in binary form", text)
        self.assertIn("Boost Software License - Version 1.0", text)
        # The exception once, and the second runtime library points to it.
        self.assertEqual(text.count("GCC RUNTIME LIBRARY EXCEPTION"), 1)
        self.assertIn("GNU GENERAL PUBLIC LICENSE", text)
        self.assertIn("(The text given above under", text)
        # The system's C library is not carried, so it has no notice.
        self.assertNotIn("system's C library", text)

    def test_notices_that_leave_a_linked_library_out_fail_the_check(self):
        found = self.linked(self.link_map(
            ["/usr/i686-w64-mingw32/lib/libmingwex.a",
             "/usr/i686-w64-mingw32/lib/libwinpthread.a"]))
        out = os.path.join(self.build, "NOTICES.txt")
        notices.write_notices(self.rows, found, out)
        text = read(out)
        heading = next(notices.notice_heading(r) for r in self.rows
                       if r["key"] == "winpthreads")
        with open(out, "w", encoding="utf-8") as f:
            f.write(text.replace(heading, "== threads =="))
        with self.assertRaisesRegex(notices.Problem, "winpthreads"):
            notices.check_notices(self.rows, found, out)


@unittest.skipUnless(os.environ.get("BEVEL_BUILD_DIR"),
                     "run by ctest, with this build's link maps")
class ThisBuild(unittest.TestCase):
    def test_every_library_this_build_links_has_its_notice(self):
        build = os.environ["BEVEL_BUILD_DIR"]
        maps = os.environ["BEVEL_MAPS"].split(",")
        rows = notices.read_table()
        found = notices.linked_libraries(rows, build, maps)
        # devhost compiles in its command line and JSON at least.
        self.assertIn("cli11", found)
        self.assertIn("nlohmann-json", found)
        # A build with the PNG commands links the PNG and font libraries,
        # whether the system's or ones it built itself.
        if "dejavu" in found:
            for key in ("libspng", "zlib", "freetype"):
                self.assertIn(key, found)
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "THIRD-PARTY-NOTICES.txt")
            notices.write_notices(rows, found, out)
            notices.check_notices(rows, found, out)
        print("linked: " + ", ".join(sorted(found)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
