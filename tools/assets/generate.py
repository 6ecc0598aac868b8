#!/usr/bin/python3
"""Make every asset file of Helixir from code.

    /usr/bin/python3 tools/assets/generate.py --out DIR [--only PART ...]

writes font/, images/, sounds/ and music/ under DIR. The output is the same,
byte for byte, on every run: nothing depends on the clock, on a random seed
that changes, or on the order of a directory listing.

Needs Debian's python3-pil, vorbis-tools (oggenc) and the font packages named
in fonts.py.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fonts  # noqa: E402

PARTS = ("fonts", "pictures", "sounds", "music")


def main(argv=None):
    ap = argparse.ArgumentParser(description="Generate Helixir's assets.")
    ap.add_argument("--out", required=True, help="directory to write into (the game's data/)")
    ap.add_argument("--only", nargs="*", choices=PARTS, help="generate only these parts")
    args = ap.parse_args(argv)
    parts = args.only or PARTS
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)

    try:
        fonts.check_installed()
    except fonts.MissingFont as e:
        print("generate.py: %s" % e, file=sys.stderr)
        return 2
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("generate.py: Pillow is missing: apt-get install python3-pil (and run with /usr/bin/python3)",
              file=sys.stderr)
        return 2

    written = []
    if "fonts" in parts:
        written += fonts.write_all(out)
    font_paths = {
        "bold": dict((n, s) for n, _p, s, _f in fonts.FONTS)["bip.ttf"],
        "plain": dict((n, s) for n, _p, s, _f in fonts.FONTS)["Tessel.ttf"],
    }
    if "pictures" in parts:
        import pictures
        written += ["images/" + w for w in pictures.write_all(out, font_paths)]
    if "sounds" in parts:
        import sounds
        written += sounds.write_all(out)
    if "music" in parts:
        import music
        try:
            written += music.write_all(out)
        except music.ToolMissing as e:
            print("generate.py: %s" % e, file=sys.stderr)
            return 2
    print("generate.py: wrote %d files under %s" % (len(written), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
