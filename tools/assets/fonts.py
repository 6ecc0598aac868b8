"""The game's fonts: free fonts taken unchanged from Debian packages.

Each is copied under the name the game loads, with the package's copyright
file beside it as the licence text.
"""

import os
import shutil
import struct

# game file -> (Debian package, installed path, family used for the licence file)
FONTS = [
    # bip: score line, banners, high-score table, name entry (10, 16, 25 px).
    # A bold sans that stays solid and legible without anti-aliasing.
    ("bip.ttf", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVu"),
    # Tessel: menus at 24 px; condensed so the longest lines fit their panels.
    ("Tessel.ttf", "fonts-dejavu-extra",
     "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", "DejaVu"),
    # AlphaMaleModern: credits pages at 16 px; Terminus has a hand-drawn bitmap
    # at that size, so every letter is pixel-exact.
    ("AlphaMaleModern.ttf", "fonts-terminus",
     "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf", "Terminus"),
    # cube: listed among the game's fonts, loaded by no screen.
    ("cube.ttf", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", "DejaVu"),
]

LICENCES = {
    "DejaVu": "fonts-dejavu-core",
    "Terminus": "fonts-terminus",
}


class MissingFont(Exception):
    pass


def font_notice(path):
    """The copyright notice stored in a TrueType font's name table."""
    d = open(path, "rb").read()
    count = struct.unpack(">H", d[4:6])[0]
    for i in range(count):
        tag, _cs, off, _ln = struct.unpack(">4sIII", d[12 + 16 * i:28 + 16 * i])
        if tag != b"name":
            continue
        _fmt, n, so = struct.unpack(">HHH", d[off:off + 6])
        for j in range(n):
            pid, _eid, lid, nid, ln, o = struct.unpack(">6H", d[off + 6 + 12 * j:off + 18 + 12 * j])
            if pid == 3 and lid == 0x409 and nid == 0:
                return d[off + so + o:off + so + o + ln].decode("utf-16-be").strip()
    return ""


def check_installed():
    for name, pkg, src, _fam in FONTS:
        if not os.path.isfile(src):
            raise MissingFont("%s needs %s, which is missing: apt-get install %s" % (name, src, pkg))
    for fam, pkg in LICENCES.items():
        if not os.path.isfile("/usr/share/doc/%s/copyright" % pkg):
            raise MissingFont("licence of %s missing: apt-get install %s" % (fam, pkg))


def write_all(out):
    check_installed()
    d = os.path.join(out, "font")
    os.makedirs(d, exist_ok=True)
    written = []
    for name, _pkg, src, _fam in FONTS:
        shutil.copyfile(src, os.path.join(d, name))
        written.append(name)
    for fam, pkg in LICENCES.items():
        notices = sorted({font_notice(src) for _n, _p, src, f in FONTS if f == fam})
        with open(os.path.join(d, "LICENSE-%s.txt" % fam), "w", encoding="utf-8") as fh:
            pkgs = sorted({p for _n, p, _s, f in FONTS if f == fam})
            fh.write("%s fonts shipped with Helixir, unchanged, from the Debian package(s) %s.\n"
                     % (fam, ", ".join(pkgs)))
            fh.write("Files here: %s\n" % ", ".join(
                "%s (%s)" % (n, os.path.basename(s)) for n, _p, s, f in FONTS if f == fam))
            for n in notices:
                fh.write("Notice in the font: %s\n" % n.replace("\n", " ").strip())
            fh.write("\nThe copyright file of %s follows.\n\n" % pkg)
            with open("/usr/share/doc/%s/copyright" % pkg, encoding="utf-8") as src:
                fh.write(src.read())
        written.append("LICENSE-%s.txt" % fam)
    with open(os.path.join(d, "README.txt"), "w", encoding="utf-8") as fh:
        fh.write("Fonts of Helixir. The game loads them under these names; each is an\n"
                 "unchanged copy of a free font from Debian (licences beside them).\n\n")
        for name, pkg, src, fam in FONTS:
            fh.write("%-20s %s  (Debian package %s, licence in LICENSE-%s.txt)\n"
                     % (name, os.path.basename(src), pkg, fam))
    written.append("README.txt")
    return ["font/" + w for w in written]
