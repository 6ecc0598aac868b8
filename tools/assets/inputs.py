#!/usr/bin/python3
"""The generator's inputs from Debian, and the check of data/ against a fresh generation.

    inputs.py record FILE               write the installed versions of the inputs to FILE
    inputs.py compare GENERATED DATA    compare a fresh generation with data/ (used by check.sh)

The generator is deterministic, but some of its inputs come from Debian packages whose other
versions give other bytes: the fonts themselves, Pillow (and the FreeType, zlib and JPEG
libraries it draws and writes with), and the Ogg Vorbis encoder. inputs.txt beside this file
records the versions data/ was made with. compare demands equal bytes of every file whose inputs
are installed in the recorded versions. A file that differs while one of its inputs is installed
in another version is instead loaded from both sides and must agree in what the game relies on
(size, frames, duration, colour format); then the comparison exits with SKIPPED (77), naming the
versions, since equal bytes cannot be asked for there.
"""

import filecmp
import os
import struct
import subprocess
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD = os.path.join(HERE, "inputs.txt")
SKIPPED = 77

FONT_PACKAGES = ["fonts-dejavu-core", "fonts-dejavu-extra", "fonts-terminus"]
PICTURE_PACKAGES = FONT_PACKAGES + ["python3-pil", "libfreetype6", "zlib1g", "libjpeg62-turbo"]
OGG_PACKAGES = ["vorbis-tools", "libvorbisenc2", "libvorbis0a", "libogg0"]
ALL_PACKAGES = sorted(set(PICTURE_PACKAGES + OGG_PACKAGES))


def inputs_of(rel):
    """The packages whose version can change the bytes of one generated file (path under data/)."""
    if rel.startswith("font/"):
        return FONT_PACKAGES
    if rel.startswith(("images/", "icons/")):
        return PICTURE_PACKAGES
    if rel.endswith(".ogg"):
        return OGG_PACKAGES
    return []  # written byte by byte by the generator itself: the same everywhere


def installed_versions():
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\\n"] + ALL_PACKAGES,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    versions = {}
    for line in out.splitlines():
        name, _, version = line.partition(" ")
        versions[name.split(":")[0]] = version or "not installed"
    return {p: versions.get(p, "not installed") for p in ALL_PACKAGES}


def read_record(path=RECORD):
    versions = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, version = line.partition(" ")
                versions[name] = version.strip()
    return versions


def write_record(path=RECORD):
    with open(path, "w", encoding="utf-8") as fh:
        fh.write("# The Debian packages data/ was generated with (written by regenerate.sh).\n"
                 "# check.sh demands equal bytes where these versions are installed.\n")
        for name, version in sorted(installed_versions().items()):
            fh.write("%s %s\n" % (name, version))


# What the game relies on in each kind of file.

def describe_picture(path):
    from PIL import Image
    with Image.open(path) as im:
        frames = getattr(im, "n_frames", 1)
        durations = []
        for i in range(frames):
            im.seek(i)
            durations.append(im.info.get("duration", 0))
        return {"format": im.format, "size": im.size, "mode": im.mode, "frames": frames,
                "duration": sum(durations), "transparent": "transparency" in im.info}


def describe_wav(path):
    with wave.open(path, "rb") as w:
        return {"channels": w.getnchannels(), "bits": 8 * w.getsampwidth(), "rate": w.getframerate(),
                "samples": w.getnframes()}


def describe_ogg(path):
    with open(path, "rb") as fh:
        d = fh.read()
    pos, first, granule = 0, None, 0
    while pos + 27 <= len(d):  # the pages, each "OggS", a header, the lacing values, the body
        if d[pos:pos + 4] != b"OggS":
            raise ValueError("not an Ogg page at byte %d" % pos)
        nseg = d[pos + 26]
        lacing = d[pos + 27:pos + 27 + nseg]
        body = pos + 27 + nseg
        if first is None:
            first = d[body:body + 30]
        granule = struct.unpack("<q", d[pos + 6:pos + 14])[0]
        pos = body + sum(lacing)
    if pos != len(d):
        raise ValueError("a broken page at byte %d" % pos)
    if first is None or first[1:7] != b"vorbis":
        raise ValueError("no Vorbis stream")
    channels, rate = first[11], struct.unpack("<I", first[12:16])[0]
    return {"channels": channels, "rate": rate, "samples": granule}


def describe_font(path):
    with open(path, "rb") as fh:
        d = fh.read()
    count = struct.unpack(">H", d[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _cs, off, ln = struct.unpack(">4sIII", d[12 + 16 * i:28 + 16 * i])
        tables[tag] = d[off:off + ln]
    if b"glyf" not in tables or b"cmap" not in tables:
        raise ValueError("not a TrueType font")
    return {"units per em": struct.unpack(">H", tables[b"head"][18:20])[0],
            "glyphs": struct.unpack(">H", tables[b"maxp"][4:6])[0]}


def describe_text(path):
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    if not text.strip():
        raise ValueError("empty")
    return {"text": True}


def describe(path):
    ext = os.path.splitext(path)[1].lower()
    if ext in (".png", ".gif", ".jpg"):
        return describe_picture(path)
    if ext == ".wav":
        return describe_wav(path)
    if ext == ".ogg":
        return describe_ogg(path)
    if ext == ".ttf":
        return describe_font(path)
    if ext == ".txt":
        return describe_text(path)
    return {"bytes": os.path.getsize(path)}


def files_under(root):
    found = []
    for top in ("font", "images", "sounds", "music", "icons"):
        for base, _dirs, names in os.walk(os.path.join(root, top)):
            for n in names:
                found.append(os.path.relpath(os.path.join(base, n), root))
    return sorted(found)


def compare(generated, data, record=RECORD):
    recorded = read_record(record)
    installed = installed_versions()
    changed = {p for p in ALL_PACKAGES if recorded.get(p) != installed[p]}
    made, shipped = files_under(generated), files_under(data)
    problems, alike = [], []
    for rel in made:
        if rel not in shipped:
            problems.append("missing in data/: %s" % rel)
            continue
        a, b = os.path.join(generated, rel), os.path.join(data, rel)
        if filecmp.cmp(a, b, shallow=False):
            continue
        differing = [p for p in inputs_of(rel) if p in changed]
        if not differing:
            problems.append("differs from the generator: data/%s" % rel)
            continue
        try:
            da, db = describe(a), describe(b)
        except Exception as e:  # a file that does not load is a failure, whatever the versions
            problems.append("does not load: %s (%s)" % (rel, e))
            continue
        if da != db:
            problems.append("differs from the generator in more than bytes: data/%s: made %s, shipped %s"
                            % (rel, da, db))
        else:
            alike.append(rel)
    for rel in shipped:
        if rel not in made:
            problems.append("extra file in data/ (not made by the generator): %s" % rel)

    if problems:
        for p in problems:
            print(p, file=sys.stderr)
        if changed:
            print("(installed inputs differ from tools/assets/inputs.txt: %s)" % versions_text(changed, recorded,
                                                                                          installed), file=sys.stderr)
        print("check.sh: data/ differs from the generator; run tools/assets/regenerate.sh", file=sys.stderr)
        return 1
    if alike:
        print("check.sh: SKIPPED: %d of %d asset files differ in bytes but load alike (size, frames, duration, "
              "colour format), made with other versions of the generator's inputs than data/: %s. Differing: %s"
              % (len(alike), len(made), versions_text(changed, recorded, installed), " ".join(alike)))
        return SKIPPED
    print("check.sh: %d asset files match the generator" % len(made))
    return 0


def versions_text(changed, recorded, installed):
    return "; ".join("%s %s here, %s recorded" % (p, installed[p], recorded.get(p, "none"))
                     for p in sorted(changed))


def main(argv):
    if len(argv) == 3 and argv[1] == "record":
        write_record(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
