"""Drawing helpers for the game's pictures.

Every colour that reaches a file is exact in the game's 16-bit screen format
(RGB565): red and blue are multiples of 8, green a multiple of 4, and a channel
at its top level is written as 255 so that white stays (255, 255, 255) and the
transparent key stays exactly magenta (255, 0, 255). No opaque pixel may fall
onto the key once converted to 16 bits.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFont

KEY = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def _level(v, bits):
    top = (1 << bits) - 1
    step = 8 if bits == 5 else 4
    lv = int(math.floor(max(0.0, min(255.0, v)) / step + 0.5))
    return min(lv, top)


def _value(level, bits):
    top = (1 << bits) - 1
    step = 8 if bits == 5 else 4
    return 255 if level == top else level * step


def q(c):
    """Quantise an (r, g, b) colour of floats to an exact RGB565 colour."""
    lr, lg, lb = _level(c[0], 5), _level(c[1], 6), _level(c[2], 5)
    if lr == 31 and lg == 0 and lb == 31:
        lg = 1  # one step of green keeps an opaque pixel off the key
    return (_value(lr, 5), _value(lg, 6), _value(lb, 5))


def is_exact(c):
    r, g, b = c[:3]
    return (r % 8 == 0 or r == 255) and (g % 4 == 0 or g == 255) and (b % 8 == 0 or b == 255)


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def scale(c, f):
    return (c[0] * f, c[1] * f, c[2] * f)


def clamp01(x):
    return 0.0 if x < 0.0 else 1.0 if x > 1.0 else x


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


# 4x4 ordered dither, used for soft gradients that would otherwise band.
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def qd(c, x, y):
    """Quantise with ordered dithering (a fraction of one 565 step)."""
    d = (BAYER4[y & 3][x & 3] + 0.5) / 16.0 - 0.5
    return q((c[0] + d * 8, c[1] + d * 4, c[2] + d * 8))


class Canvas:
    """An RGB picture held as a flat list of exact colours."""

    def __init__(self, w, h, fill=KEY):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = q(c)

    def put(self, x, y, c):
        """Store a colour that is already exact (no quantising)."""
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def blend(self, x, y, c, a):
        """Mix colour c over the pixel with opacity a (the key counts as black)."""
        if 0 <= x < self.w and 0 <= y < self.h and a > 0:
            old = self.px[y * self.w + x]
            if old == KEY:
                old = BLACK
            self.px[y * self.w + x] = q(mix(old, c, clamp01(a)))

    def fill_rect(self, x0, y0, x1, y1, c):
        c = q(c) if c != KEY else KEY
        for y in range(max(0, y0), min(self.h, y1)):
            row = y * self.w
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[row + x] = c

    def paste_mask(self, mask, ox, oy, colour_at):
        """Paint the set pixels of a 1-bit mask (list of rows of bools).
        colour_at(x, y) gives the colour for canvas position (x, y)."""
        for my, row in enumerate(mask):
            for mx, on in enumerate(row):
                if on:
                    x, y = ox + mx, oy + my
                    if 0 <= x < self.w and 0 <= y < self.h:
                        self.px[y * self.w + x] = q(colour_at(x, y))

    def image(self):
        im = Image.new("RGB", (self.w, self.h))
        im.putdata(self.px)
        return im

    def check(self, allow_key=True):
        for c in self.px:
            if not is_exact(c):
                raise ValueError("colour %r is not exact in RGB565" % (c,))
            if not allow_key and c == KEY:
                raise ValueError("opaque picture holds the key colour")

    def save_png(self, path):
        self.check()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.image().save(path, "PNG", optimize=False, compress_level=9)


def mask_dilate(mask, r=1, diag=True):
    h = len(mask)
    w = len(mask[0]) if h else 0
    out = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if mask[y][x]:
                for dy in range(-r, r + 1):
                    for dx in range(-r, r + 1):
                        if not diag and dx and dy:
                            continue
                        yy, xx = y + dy, x + dx
                        if 0 <= yy < h and 0 <= xx < w:
                            out[yy][xx] = True
    return out


def pad_mask(mask, p):
    h = len(mask)
    w = len(mask[0]) if h else 0
    out = [[False] * (w + 2 * p) for _ in range(h + 2 * p)]
    for y in range(h):
        for x in range(w):
            out[y + p][x + p] = mask[y][x]
    return out


def text_mask(font_path, size, text):
    """Render text with a TrueType font, without anti-aliasing, to a tight
    1-bit mask. Returns (mask, width, height)."""
    font = ImageFont.truetype(font_path, size, layout_engine=ImageFont.Layout.BASIC)
    l, t, r, b = font.getbbox(text)
    w, h = r - l + 2, b - t + 2
    im = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(im)
    d.fontmode = "1"
    d.text((1 - l, 1 - t), text, fill=255, font=font)
    data = list(im.getdata())
    rows = [[data[y * w + x] >= 128 for x in range(w)] for y in range(h)]
    # trim empty border rows and columns
    ys = [y for y in range(h) if any(rows[y])]
    xs = [x for x in range(w) if any(rows[y][x] for y in range(h))]
    if not ys:
        return [[False]], 1, 1
    rows = [row[xs[0]:xs[-1] + 1] for row in rows[ys[0]:ys[-1] + 1]]
    return rows, len(rows[0]), len(rows)


def draw_styled_text(cv, font_path, size, text, cx, top, fill_at, outline=(0, 0, 0),
                     outline_r=1, shadow=None, shadow_off=(2, 2)):
    """Centred text with an outline and an optional drop shadow.
    fill_at(u, v) colours the letters, with u, v in 0..1 across the text box."""
    m, w, h = text_mask(font_path, size, text)
    ox, oy = int(cx - w // 2), top
    if shadow is not None:
        sm = mask_dilate(pad_mask(m, outline_r), outline_r)
        cv.paste_mask(sm, ox - outline_r + shadow_off[0], oy - outline_r + shadow_off[1],
                      lambda x, y: shadow)
    if outline is not None:
        om = mask_dilate(pad_mask(m, outline_r), outline_r)
        cv.paste_mask(om, ox - outline_r, oy - outline_r, lambda x, y: outline)
    cv.paste_mask(m, ox, oy, lambda x, y: fill_at((x - ox) / max(1, w - 1), (y - oy) / max(1, h - 1)))
    return ox, oy, w, h


def disc(cv, cx, cy, r, colour_at):
    """Filled disc; colour_at(dx, dy, r) with offsets from the centre."""
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            if dx * dx + dy * dy <= r * r:
                c = colour_at(dx, dy, r)
                if c is not None:
                    cv.set(x, y, c)


def upscale(im, f):
    return im.resize((im.width * f, im.height * f), Image.NEAREST)
