#!/usr/bin/env python3
"""The release's packing (tools/release/pack.py) and its CHANGELOG check
(tools/release/check_changelog.sh), on small folders made here."""
import hashlib
import os
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
PACK = os.path.join(ROOT, "tools", "release", "pack.py")
CHANGELOG_CHECK = os.path.join(ROOT, "tools", "release", "check_changelog.sh")
FILES = {"devhost.exe": b"MZ program", "VXE_Bevel_Emboss.CDX": b"MZ library",
         "INSTALL.txt": b"install\r\n", "CHANGELOG.md": b"## 1.2\r\n"}


class Pack(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.work.cleanup()

    def folder(self, parent, when):
        folder = os.path.join(self.work.name, parent, "release-1.2-windows-x86")
        os.makedirs(folder)
        # Made in another order than the names', at another time.
        for name in sorted(FILES, reverse=True):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(FILES[name])
            os.utime(path, (when, when))
            os.chmod(path, 0o600)
        return folder

    def pack(self, folder, archive, epoch=1767571200):
        subprocess.run([sys.executable, PACK, folder, archive, str(epoch)],
                       check=True)
        with open(archive, "rb") as f:
            return f.read()

    def test_the_same_files_give_the_same_bytes_anywhere_anytime(self):
        for suffix in (".zip", ".tar.gz"):
            with self.subTest(suffix=suffix):
                one = self.pack(self.folder(f"a{suffix}", 1000000),
                                os.path.join(self.work.name, "one" + suffix))
                two = self.pack(self.folder(f"b/c/d{suffix}", 2000000000),
                                os.path.join(self.work.name, "two" + suffix))
                self.assertEqual(one, two)

    def test_the_zip_holds_one_folder_in_name_order_with_its_sums(self):
        archive = os.path.join(self.work.name, "r.zip")
        self.pack(self.folder("z", 1000000), archive)
        with zipfile.ZipFile(archive) as z:
            names = z.namelist()
            top = "release-1.2-windows-x86/"
            self.assertEqual(names, [top + n for n in
                                     sorted(list(FILES) + ["SHA256SUMS"])])
            modes = {i.filename: (i.external_attr >> 16) & 0o777
                     for i in z.infolist()}
            self.assertEqual(modes[top + "devhost.exe"], 0o755)
            self.assertEqual(modes[top + "INSTALL.txt"], 0o644)
            self.assertEqual({i.date_time for i in z.infolist()},
                             {(2026, 1, 5, 0, 0, 0)})
            sums = z.read(top + "SHA256SUMS").decode()
        expected = "".join(
            f"{hashlib.sha256(FILES[n]).hexdigest()}  {n}\n"
            for n in sorted(FILES))
        self.assertEqual(sums, expected)

    def test_the_tar_has_fixed_owners_times_and_modes(self):
        archive = os.path.join(self.work.name, "r.tar.gz")
        self.pack(self.folder("t", 1000000), archive)
        with open(archive, "rb") as f:
            header = f.read(10)
        self.assertEqual(header[4:8], b"\0\0\0\0")  # no time in the gzip
        with tarfile.open(archive) as t:
            members = t.getmembers()
        self.assertEqual(members[0].name, "release-1.2-windows-x86")
        self.assertTrue(members[0].isdir())
        self.assertEqual([m.name.split("/")[-1] for m in members[1:]],
                         sorted(list(FILES) + ["SHA256SUMS"]))
        for m in members:
            self.assertEqual((m.uid, m.gid, m.uname, m.gname, m.mtime),
                             (0, 0, "", "", 1767571200), m.name)
        self.assertEqual({m.name.split("/")[-1]: m.mode for m in members}
                         ["VXE_Bevel_Emboss.CDX"], 0o755)


class Changelog(unittest.TestCase):
    def check(self, text, version="1.2"):
        with tempfile.NamedTemporaryFile("w", suffix=".md") as changelog:
            changelog.write(text)
            changelog.flush()
            run = subprocess.run(["bash", CHANGELOG_CHECK, changelog.name,
                                  version], capture_output=True, text=True)
        return run.returncode, run.stderr

    def test_an_entry_for_the_release_and_nothing_else_passes(self):
        cases = [
            ("# Changes\n\n## 1.2\n\n- first\n", 0, ""),
            ("## 1.2 - 2027-01-05\n- first\n## 1.1\n- old\n", 0, ""),
            ("## 1.3\n- next\n\n## 1.2\n- this\n", 0, ""),
            ("## 1.1\n- old\n", 1, "no entry for release 1.2"),
            # Not another release whose number starts the same, nor a dot
            # that stands for any character.
            ("## 1.20\n- later\n", 1, "no entry for release 1.2"),
            ("## 1x2\n- typo\n", 1, "no entry for release 1.2"),
            ("## 1.2\n\n## 1.1\n- old\n", 1, "is empty"),
        ]
        for text, status, why in cases:
            with self.subTest(text=text):
                code, err = self.check(text)
                self.assertEqual(code, status, err)
                self.assertIn(why, err)

    def test_a_missing_changelog_is_named(self):
        run = subprocess.run(["bash", CHANGELOG_CHECK, "/nonexistent/C.md",
                              "1.2"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("/nonexistent/C.md is missing", run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
