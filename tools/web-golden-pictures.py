#!/usr/bin/python3
"""Pictures of the golden screens side by side for docs/browser.md: the desktop's (tests/golden), the
browser's (from the shots of tests/web/golden-test.mjs) and their difference, per screen, in
docs/web-golden/SCREEN.png.

    tests/web/run.sh --shots /tmp/shots     (or: node tests/web/golden-test.mjs PAGE /tmp/shots)
    tools/web-golden-pictures.py /tmp/shots

The difference is the desktop's picture, dimmed to grey, with the rectangles where the browser drew
text outlined in yellow and every differing pixel in red.
"""
import json
import os
import sys

from PIL import Image, ImageDraw

SCREENS = ["title", "selection", "game300", "pause"]
GAP = 4


def difference(desktop, browser, text):
    grey = desktop.convert("L").point(lambda v: 40 + v // 3).convert("RGB")
    draw = ImageDraw.Draw(grey)
    for x, y, w, h in text:
        if w > 0 and h > 0:
            draw.rectangle([x - 1, y - 1, x + w, y + h], outline=(200, 180, 0))
    a, b, out = desktop.load(), browser.load(), grey.load()
    for y in range(desktop.height):
        for x in range(desktop.width):
            if a[x, y] != b[x, y]:
                out[x, y] = (255, 0, 0)
    return grey


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tools/web-golden-pictures.py SHOTS_DIR")
    shots = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = os.path.join(root, "docs", "web-golden")
    os.makedirs(out_dir, exist_ok=True)
    for name in SCREENS:
        desktop = Image.open(os.path.join(root, "tests", "golden", name + ".png")).convert("RGB")
        browser = Image.open(os.path.join(shots, "golden-" + name + ".png")).convert("RGB")
        with open(os.path.join(shots, "golden-" + name + ".json")) as f:
            counts = json.load(f)
        w, h = desktop.size
        sheet = Image.new("RGB", (3 * w + 2 * GAP, h), (255, 255, 255))
        sheet.paste(desktop, (0, 0))
        sheet.paste(browser, (w + GAP, 0))
        sheet.paste(difference(desktop, browser, counts["text"]), (2 * (w + GAP), 0))
        target = os.path.join(out_dir, name + ".png")
        sheet.save(target, "PNG", optimize=True)
        print(f"{os.path.relpath(target, root)}: {counts['differ']} pixels differ "
              f"({counts['outside']} outside the text; bound {counts['bound']})")


if __name__ == "__main__":
    main()
