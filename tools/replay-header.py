#!/usr/bin/env python3
"""Prints the header of a Helixir replay (.hxr) and checks its length and checksum.

Usage: replay-header.py FILE

The layout is in docs/replay-format.md. Exit status: 0 for a whole replay, 1 for a damaged one
(the header is still printed when it could be read), 2 for a file that is not a replay.
"""
import struct
import sys
import zlib

HEADER = struct.Struct("<4sHIBIII")  # magic, version, rules, character, score, frames, length
CHARACTERS = {1: "Speed", 2: "Poison", 3: "Strength"}
MAX_SIZE = 16 * 1024 * 1024


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], "rb") as f:
            data = f.read(MAX_SIZE + 1)
    except OSError as e:
        print(f"{sys.argv[1]}: {e.strerror}", file=sys.stderr)
        return 2
    if len(data) < HEADER.size + 4 or data[:4] != b"HXRP":
        print(f"{sys.argv[1]}: not a Helixir replay", file=sys.stderr)
        return 2
    magic, version, rules, character, score, frames, length = HEADER.unpack_from(data)
    print(f"version: {version}")
    print(f"rules: {rules:08x}")
    print(f"character: {character} ({CHARACTERS.get(character, 'unknown')})")
    print(f"score: {score}")
    print(f"frames: {frames} ({frames / 30:.1f} s)")
    print(f"stream: {length} bytes")
    end = HEADER.size + length
    if end + 4 != len(data):
        print("damaged: the length does not match the file's size")
        return 1
    (stored,) = struct.unpack_from("<I", data, end)
    if zlib.crc32(data[:end]) != stored:
        print("damaged: the checksum does not match")
        return 1
    print("checksum: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
