#!/usr/bin/python3
"""The asset check's verdicts (tools/assets/inputs.py): equal bytes pass; other bytes fail where
the file's inputs are installed in the recorded versions, and are a skip elsewhere only when
the file loads alike."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "assets"))
import inputs  # noqa: E402
from PIL import Image  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def resave(path, **options):
    with Image.open(path) as im:
        im.load()
        im.save(path, **options)


def recompress(path):  # the same pixels in other bytes, as another Pillow or zlib writes them
    resave(path, compress_level=1)


def to_rgba(path):
    with Image.open(path) as im:
        im.convert("RGBA").save(path)


def append_byte(path):
    with open(path, "ab") as fh:
        fh.write(b"x")


class Verdicts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.shipped = os.path.join(cls.tmp, "shipped")
        shutil.copytree(DATA, cls.shipped)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def verdict(self, changed_package, file, change):
        generated = os.path.join(self.tmp, "generated")
        shutil.rmtree(generated, ignore_errors=True)
        shutil.copytree(self.shipped, generated)
        if change:
            change(os.path.join(generated, file))
        record = os.path.join(self.tmp, "record.txt")
        with open(record, "w") as fh:
            for name, version in inputs.installed_versions().items():
                fh.write("%s %s\n" % (name, "0-recorded-elsewhere" if name == changed_package else version))
        return inputs.compare(generated, self.shipped, record)

    def test_table(self):
        cases = [
            # package recorded in another version, file, change, expected exit status
            (None, "images/title2.png", None, 0),
            (None, "images/title2.png", recompress, 1),
            ("python3-pil", "images/title2.png", recompress, inputs.SKIPPED),
            ("python3-pil", "images/title2.png", to_rgba, 1),
            ("vorbis-tools", "images/title2.png", recompress, 1),  # not an input of pictures
            ("python3-pil", "sounds/bloop.wav", append_byte, 1),   # sounds have no versioned input
            ("libvorbisenc2", "music/water.ogg", append_byte, 1),  # other bytes that do not load
        ]
        for package, file, change, expected in cases:
            with self.subTest(package=package, file=file, change=change and change.__name__):
                self.assertEqual(expected, self.verdict(package, file, change))


if __name__ == "__main__":
    unittest.main()
