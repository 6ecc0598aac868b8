"""The game's pictures: playfield, menus, banners, splash and credits avatars."""

import math
import os

from PIL import Image

from gfx import (KEY, WHITE, BLACK, Canvas, q, qd, mix, scale, clamp01, smoothstep,
                 disc, draw_styled_text, text_mask, mask_dilate, pad_mask)

TAU = 2 * math.pi

# The three traits differ in three ways, so that telling them apart needs no
# colour vision: the hue the game's words name, the lightness (Strength dark,
# Speed in the middle, Poison light) and a mark printed on the bead (Strength a
# plus, Speed a chevron, Poison a ring). The helix strands are a shade of the
# bead's own lightness; the mark stays still while they turn, and contrasts
# with its bead so it reads at 1x. tests/assets checks how far apart the
# traits stay for the common kinds of colour blindness.
TRAITS = {
    "red": dict(base=(144, 16, 16), strand=(184, 40, 32), dark=(56, 0, 4), mark=(255, 216, 200),
                style="bands", sign=[
                    "..##..",
                    "..##..",
                    "######",
                    "######",
                    "..##..",
                    "..##..",
                ]),
    "blue": dict(base=(40, 112, 240), strand=(24, 72, 200), dark=(8, 24, 104), mark=(240, 248, 255),
                 style="stripes", sign=[
                     "##..",
                     ".##.",
                     "..##",
                     "..##",
                     ".##.",
                     "##..",
                 ]),
    "green": dict(base=(176, 248, 104), strand=(136, 220, 72), dark=(32, 120, 24), mark=(16, 72, 8),
                  style="spots", sign=[
                      ".####.",
                      "##..##",
                      "#....#",
                      "#....#",
                      "##..##",
                      ".####.",
                  ]),
}

SEGMENT_FRAMES = 14
MARKER_FRAMES = 10
SEA_FRAMES = 4
PLAGUE_FRAMES = 6
MUTATION_FRAMES = 4
TEAM_FRAMES = 5


# ---------------------------------------------------------------- segments

def segment_frame(trait, f):
    """A glossy bead wrapped in a turning helix pattern, with the trait's mark, 16x16."""
    t = TRAITS[trait]
    cv = Canvas(16, 16)
    r = 7.45
    turn = TAU * f / SEGMENT_FRAMES
    light = (-0.55, -0.65, 0.52)
    ll = math.sqrt(sum(v * v for v in light))
    light = tuple(v / ll for v in light)

    def shade(dx, dy, rad):
        d2 = (dx * dx + dy * dy) / (rad * rad)
        if d2 > 1.0:
            return None
        nx, ny = dx / rad, dy / rad
        nz = math.sqrt(max(0.0, 1.0 - d2))
        # rotate the pattern about the vertical axis
        u = nx * math.cos(turn) + nz * math.sin(turn)
        w = -nx * math.sin(turn) + nz * math.cos(turn)
        ang = math.atan2(w, u)
        if t["style"] == "bands":
            # two broad strands: a double helix
            on = math.sin(2 * ang + ny * 3.2) > 0.35
        elif t["style"] == "stripes":
            # three thin steep strands
            on = math.sin(3 * ang + ny * 5.5) > 0.55
        else:
            # spots set along a helix
            s = math.sin(3 * ang + ny * 2.0)
            c2 = math.cos(ny * 7.0)
            on = s > 0.2 and c2 > 0.1
        col = t["strand"] if on else t["base"]
        diff = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
        # soft enough that the shaded side keeps the traits' lightness apart
        col = scale(col, 0.55 + 0.55 * diff)
        # specular spot
        hx, hy, hz = light[0], light[1], light[2] + 1.0
        hl = math.sqrt(hx * hx + hy * hy + hz * hz)
        shine = max(0.0, (nx * hx + ny * hy + nz * hz) / hl) ** 28
        col = mix(col, WHITE, clamp01(shine * 1.1))
        # dark rim so the bead stands out on the light sea
        if d2 > 0.80:
            col = mix(col, t["dark"], 0.85)
        return col

    for y in range(16):
        for x in range(16):
            c = shade(x + 0.5 - 8.0, y + 0.5 - 8.0, r)
            if c is not None:
                cv.set(x, y, c)
    # the trait's mark, centred on the bead
    sign = t["sign"]
    sx, sy = 8 - len(sign[0]) // 2, 8 - len(sign) // 2
    for my, row in enumerate(sign):
        for mx, ch in enumerate(row):
            if ch == "#":
                cv.set(sx + mx, sy + my, t["mark"])
    return cv


# ---------------------------------------------------------------- player marker

def marker_frame(f):
    """A pulsing ring of yellow and dark dashes around the player's head, 24x24."""
    cv = Canvas(24, 24)
    ph = TAU * f / MARKER_FRAMES
    rmid = 9.6 + 0.55 * math.sin(ph)
    dashes = 8
    for y in range(24):
        for x in range(24):
            dx, dy = x + 0.5 - 12.0, y + 0.5 - 12.0
            d = math.hypot(dx, dy)
            if abs(d - rmid) <= 1.05:
                a = math.atan2(dy, dx) + ph / dashes  # one dash pair per loop
                k = (a / TAU * dashes) % 1.0
                if k < 0.62:
                    cv.set(x, y, (255, 236, 32) if d < rmid + 0.3 else (255, 200, 0))
                else:
                    cv.set(x, y, (24, 24, 40))
            elif abs(d - rmid) <= 2.0:
                cv.set(x, y, (16, 16, 32))
    return cv


# ---------------------------------------------------------------- arrow

ARROW_SHAPE = [
    "..........#...........",
    "..........##..........",
    "..........###.........",
    "..........####........",
    "..........#####.......",
    "###############.......",
    "################......",
    "#################.....",
    "##################....",
    "###################...",
    "##################....",
    "#################.....",
    "################......",
    "###############.......",
    "..........#####.......",
    "..........####........",
    "..........###.........",
    "..........##..........",
    "..........#...........",
]


def arrow():
    """The menu cursor: a chunky golden arrow with a dark outline, 24x24."""
    cv = Canvas(24, 24)
    m = [[ch == "#" for ch in row] for row in ARROW_SHAPE]
    ox, oy = 1, 4
    om = mask_dilate(pad_mask(m, 1), 1)
    cv.paste_mask(om, ox - 1, oy - 1, lambda x, y: (24, 16, 8))
    h = len(m)

    def fill(x, y):
        v = (y - oy) / (h - 1)
        top = (255, 248, 140)
        mid = (255, 196, 0)
        bot = (224, 112, 0)
        return mix(top, mid, v * 2) if v < 0.5 else mix(mid, bot, (v - 0.5) * 2)

    cv.paste_mask(m, ox, oy, fill)
    # a light glint along the upper edge of the shaft
    for x in range(ox + 1, ox + 14):
        cv.set(x, oy + 6, (255, 255, 220))
    return cv


# ---------------------------------------------------------------- sea

def sea_frame(f):
    """Light, calm water with a soft shimmer; a darker band at the top carries
    the score line."""
    cv = Canvas(320, 240)
    ph = TAU * f / SEA_FRAMES
    ox, oy = 2.2 * math.cos(ph), 2.2 * math.sin(ph)
    top = (200, 236, 248)
    bottom = (164, 216, 236)
    band = (28, 64, 96)
    for y in range(240):
        base = mix(top, bottom, y / 239.0)
        # the darker surface band behind the score line
        bt = 1.0 - smoothstep(24.0, 40.0, y)
        for x in range(320):
            X, Y = x + ox, y + oy
            a = math.sin(X * 0.061 + math.sin(Y * 0.043 + 1.3) * 1.7)
            b = math.sin(Y * 0.071 + math.sin(X * 0.037 + 0.4) * 1.9)
            v = abs(a + b)
            caustic = max(0.0, 1.0 - v * 2.2)
            # slow broad swell so the water is not flat
            swell = 0.5 + 0.5 * math.sin(x * 0.019 + y * 0.013 + math.sin(ph) * 0.25)
            c = mix(base, WHITE, 0.55 * caustic * caustic)
            c = mix(c, (148, 200, 228), 0.16 * swell)
            if bt > 0:
                bc = mix(band, (56, 104, 140), 0.35 * caustic)
                c = mix(c, bc, bt)
            cv.put(x, y, qd(c, x, y))
    return cv


# ---------------------------------------------------------------- title and splash

def helix_points(x0, x1, yc, amp, period, phase=0.0):
    """Positions of the two strands of a horizontal double helix."""
    pts = []
    for x in range(x0, x1):
        a = TAU * (x - x0) / period + phase
        pts.append((x, yc + amp * math.sin(a), yc - amp * math.sin(a), math.cos(a)))
    return pts


def draw_helix_h(cv, x0, x1, yc, amp, period, phase, colours, thick=2.2, rung_every=None,
                 fade=1.0):
    """Horizontal double helix with rungs; colours is a list of bead colours
    used along the rungs."""
    rung_every = rung_every or period / 4
    # rungs first, behind the strands
    n = 0
    x = x0 + rung_every / 2
    while x < x1:
        a = TAU * (x - x0) / period + phase
        ya, yb = yc + amp * math.sin(a), yc - amp * math.sin(a)
        col = colours[n % len(colours)]
        lo, hi = sorted((ya, yb))
        for y in range(int(lo), int(hi) + 1):
            cv.blend(int(x), y, mix(col, BLACK, 0.25), 0.8 * fade)
            cv.blend(int(x) + 1, y, col, 0.8 * fade)
        n += 1
        x += rung_every
    for (x, ya, yb, c) in helix_points(x0, x1, yc, amp, period, phase):
        for ys, front in ((ya, c > 0), (yb, c <= 0)):
            lum = 1.0 if front else 0.55
            strand = mix((120, 200, 255), WHITE, 0.3) if ys == ya else (255, 208, 96)
            for y in range(int(ys - thick), int(ys + thick) + 1):
                d = abs(y + 0.5 - ys)
                if d <= thick:
                    k = 1.0 - d / thick
                    cv.blend(x, y, scale(strand, lum * (0.6 + 0.4 * k)), fade * min(1.0, 0.4 + k))


def draw_helix_v(cv, y0, y1, xc, amp, period, phase, colours, fade=1.0, thick=2.0,
                 strands=((120, 200, 255), (255, 208, 96))):
    """Vertical double helix: two shaded strands joined by coloured rungs
    (the creatures' trait colours), the back strand dimmer than the front."""
    def strand_x(y, which):
        a = TAU * (y - y0) / period + phase
        return xc + (amp if which == 0 else -amp) * math.sin(a), math.cos(a) * (1 if which == 0 else -1)

    def draw_strand(which, front_pass):
        for y in range(y0, y1):
            xs, depth = strand_x(y + 0.5, which)
            front = depth > 0
            if front != front_pass:
                continue
            lum = 1.0 if front else 0.5
            for x in range(int(xs - thick - 1), int(xs + thick) + 2):
                d = abs(x + 0.5 - xs)
                if d <= thick:
                    k = 1.0 - d / thick
                    cv.blend(x, y, scale(strands[which], lum * (0.55 + 0.45 * k)),
                             fade * min(1.0, 0.35 + k))

    draw_strand(0, False)
    draw_strand(1, False)
    rung = period / 6.0
    y = y0 + rung / 2
    n = 0
    while y < y1 - 1:
        xa, _ = strand_x(y, 0)
        xb, _ = strand_x(y, 1)
        col = colours[n % len(colours)]
        lo, hi = sorted((xa, xb))
        for x in range(int(lo) + 1, int(hi) + 1):
            cv.blend(x, int(y), col, 0.85 * fade)
            cv.blend(x, int(y) + 1, scale(col, 0.55), 0.85 * fade)
        n += 1
        y += rung
    draw_strand(0, True)
    draw_strand(1, True)


def underwater_background(cv, top, bottom, rays=True, seed=7):
    w, h = cv.w, cv.h
    for y in range(h):
        base = mix(top, bottom, y / (h - 1))
        for x in range(w):
            c = base
            if rays:
                # soft shafts of light from the surface, strongest near the top
                r = math.sin(x * 0.045 - y * 0.018) * 0.5 + math.sin(x * 0.021 + y * 0.009 + 1.7) * 0.5
                k = max(0.0, r - 0.35) * (1.0 - y / h) ** 1.6
                c = mix(c, (60, 140, 150), 0.5 * k)
            cv.put(x, y, qd(c, x, y))


def bubbles(cv, spots, colour=(150, 220, 230)):
    for (x, y, r) in spots:
        def ring(dx, dy, rr):
            d = math.hypot(dx, dy) / rr
            if d > 0.72:
                return mix(cv.get(int(x + dx), int(y + dy)), colour, 0.7)
            if -dx - dy > rr * 0.6 and d > 0.3:
                return mix(cv.get(int(x + dx), int(y + dy)), WHITE, 0.6)
            return None
        disc(cv, x, y, r, ring)


def lcg(seed):
    """A small deterministic generator for scattering decorations."""
    state = seed & 0xFFFFFFFF
    while True:
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        yield state / 0x7FFFFFFF


def title_word(cv, font_bold, cx, top, size, glow=True):
    def gold(u, v):
        top_c, mid_c, bot_c = (255, 252, 200), (120, 236, 255), (24, 120, 220)
        return mix(top_c, mid_c, v * 1.7) if v < 0.58 else mix(mid_c, bot_c, (v - 0.58) / 0.42)
    return draw_styled_text(cv, font_bold, size, "Helixir", cx, top, gold,
                            outline=(4, 16, 40), outline_r=2, shadow=(0, 0, 0), shadow_off=(3, 3))


def title2(font_bold):
    """Title picture: the game's name in the top band, a helix on the right;
    the menu area on the left stays dark and calm for white, red, green and
    blue menu lines."""
    cv = Canvas(320, 240)
    underwater_background(cv, (0, 44, 60), (0, 6, 14))
    # helix along the right edge, below the selection heading
    draw_helix_v(cv, 84, 240, 288, 17, 78, 0.4,
                 [(224, 40, 28), (36, 92, 240), (40, 184, 40)], fade=0.7)
    # the name
    title_word(cv, font_bold, 160, 3, 38)
    # helix strands either side of the name, like the letters' own ribbon
    draw_helix_h(cv, 4, 70, 24, 6, 32, 0.0, [(224, 40, 28), (36, 92, 240), (40, 184, 40)],
                 thick=1.4, fade=0.8)
    draw_helix_h(cv, 250, 316, 24, 6, 32, 1.2, [(40, 184, 40), (224, 40, 28), (36, 92, 240)],
                 thick=1.4, fade=0.8)
    cv.check(allow_key=False)
    return cv


def gp2xsplash(font_bold, font_plain):
    """Start-up splash: the name, a helix and the tag line."""
    cv = Canvas(320, 240)
    underwater_background(cv, (0, 72, 96), (0, 14, 36))
    rnd = lcg(99)
    spots = []
    for _ in range(40):
        x, y, r = 8 + next(rnd) * 304, 8 + next(rnd) * 224, 1.5 + next(rnd) * 3.5
        if 150 <= y <= 236 and 40 <= x <= 280:
            continue  # keep the lines of text clear
        spots.append((x, y, r))
    bubbles(cv, spots, (90, 180, 200))
    draw_helix_h(cv, 14, 306, 128, 16, 96, 0.3,
                 [(224, 40, 28), (36, 92, 240), (40, 184, 40)], thick=2.6)
    title_word(cv, font_bold, 160, 44, 52)

    def white(u, v):
        return mix((255, 255, 255), (176, 232, 248), v)

    draw_styled_text(cv, font_plain, 17, "a game for handhelds", 160, 166, white,
                     outline=(0, 20, 36), outline_r=1)

    def dim(u, v):
        return (128, 200, 216)

    draw_styled_text(cv, font_plain, 11, "the Helixir team", 160, 214, dim, outline=None)
    cv.check(allow_key=False)
    return cv


# ---------------------------------------------------------------- banners

BANNER_W, BANNER_H = 140, 156
# where the game writes the banner texts, relative to the banner
TEXT_BOX = (4, 110, 136, 140)


def banner_cloth(cv, colour_at, notch=14):
    """A hanging pennant with a swallowtail end; returns its mask."""
    w, h = cv.w, cv.h
    for y in range(h):
        for x in range(w):
            edge = min(x, w - 1 - x)
            # swallowtail: a V cut into the bottom edge
            tail = h - notch + abs(x - w / 2) / (w / 2) * notch
            if y <= tail and edge >= 0:
                c = colour_at(x, y)
                if edge < 2:
                    c = mix(c, BLACK, 0.6)
                cv.set(x, y, c)


def plague_frame(f):
    cv = Canvas(BANNER_W, BANNER_H)
    ph = f / PLAGUE_FRAMES
    glow = 0.5 + 0.5 * math.sin(TAU * ph)

    def cloth(x, y):
        v = y / BANNER_H
        c = mix((56, 20, 64), (24, 8, 28), v)
        # faint vertical folds
        c = scale(c, 0.85 + 0.15 * math.sin(x * 0.3))
        return c

    banner_cloth(cv, cloth)
    # blotches of disease on the cloth
    rnd = lcg(666)
    for _ in range(14):
        bx, by, br = 6 + next(rnd) * 128, 6 + next(rnd) * 96, 2 + next(rnd) * 5
        disc(cv, bx, by, br, lambda dx, dy, rr: (40, 56, 24) if dx * dx + dy * dy > (rr - 1.5) ** 2
             else (28, 36, 20))
    # a sickly helix, its strands broken in places, turning as the banner plays
    sick = [(96, 200, 48), (168, 236, 64), (72, 148, 40)]
    draw_helix_v(cv, 6, 100, 70, 24, 64, TAU * ph / 2, sick, fade=0.9 + 0.1 * glow, thick=2.4,
                 strands=((136, 232, 72), (88, 168, 48)))
    for (bx, by) in ((52, 38), (88, 70)):
        for y in range(by - 4, by + 4):
            for x in range(bx - 5, bx + 6):
                if abs(x - bx) + abs(y - by) * 2 < 8:
                    cv.set(x, y, cloth(x, y))
    # dripping slime running down the sides
    for k, (x, speed) in enumerate(((18, 11), (46, 7), (96, 13), (122, 9))):
        length = 8 + ((f * speed + k * 17) % 34)
        for y in range(0, length):
            cv.set(x, y, (88, 200, 40))
            cv.set(x + 1, y, (56, 150, 28))
        disc(cv, x + 1, length, 2.2, lambda dx, dy, rr: (120, 236, 64))
    # the dark plate that carries "THE PLAGUE!"
    x0, y0, x1, y1 = TEXT_BOX
    for y in range(y0, y1):
        for x in range(x0, x1):
            border = x in (x0, x1 - 1) or y in (y0, y1 - 1)
            if border:
                cv.set(x, y, mix((40, 120, 24), (120, 240, 64), glow))
            else:
                cv.set(x, y, (6, 4, 10))
    cv.check(allow_key=True)
    return cv


def mutation_frame(f):
    cv = Canvas(BANNER_W, BANNER_H)
    ph = f / MUTATION_FRAMES
    rainbow = [(255, 64, 64), (255, 160, 0), (255, 236, 0), (64, 224, 64), (48, 144, 255),
               (176, 80, 255)]

    def cloth(x, y):
        return mix((16, 16, 36), (4, 4, 12), y / BANNER_H)

    banner_cloth(cv, cloth)
    # a border whose colours run round the banner
    for y in range(BANNER_H):
        for x in range(BANNER_W):
            c = cv.get(x, y)
            if c == KEY:
                continue
            edge = min(x, BANNER_W - 1 - x)
            if 1 <= edge <= 3:
                k = int((y / 8 + f) % len(rainbow))
                cv.set(x, y, rainbow[k])
    # a helix whose base pairs change colour as it turns
    shifted = rainbow[f % len(rainbow):] + rainbow[:f % len(rainbow)]
    draw_helix_v(cv, 6, 102, 70, 28, 70, TAU * ph, shifted, thick=2.4,
                 strands=((255, 255, 255), (255, 176, 240)))
    # the plate for "MUTATION!!": dark under the green and red letters, light
    # under the blue and purple ones, dark again under the orange "!!"
    x0, y0, x1, y1 = TEXT_BOX
    light_from, light_to = 62, 107  # relative x where the light part runs
    for y in range(y0, y1):
        for x in range(x0, x1):
            border = x in (x0, x1 - 1) or y in (y0, y1 - 1)
            if border:
                cv.set(x, y, rainbow[(x // 6 + f) % len(rainbow)])
                continue
            # a zigzag seam between the dark and light parts, like a base pair
            zig = 2 if (y // 3) % 2 else 0
            light = light_from + zig <= x < light_to - zig
            cv.set(x, y, (236, 236, 244) if light else (4, 4, 8))
    cv.check(allow_key=True)
    return cv


# ---------------------------------------------------------------- credits avatars

AVATAR_SIZE = 112

# Avatar pictures of the credits: file name, who it stands for, monogram,
# badge shape and colours. Abstract badges only: no project's own logo.
AVATARS = [
    ("sdl.png", "Simple DirectMedia Layer", "SDL", "round", (24, 64, 136), (96, 176, 255)),
    ("mixer.png", "SDL_mixer", "MIX", "square", (112, 32, 120), (248, 144, 255)),
    ("ttf.png", "SDL_ttf", "TTF", "hex", (24, 104, 72), (120, 240, 176)),
    ("image.png", "SDL_image", "IMG", "shield", (136, 72, 16), (255, 200, 96)),
    ("freetype.png", "FreeType", "FT", "diamond", (32, 96, 120), (128, 232, 255)),
    ("libpng.png", "libpng", "PNG", "square", (40, 120, 40), (176, 255, 120)),
    ("terminus.png", "Terminus font", "Tm", "hex", (48, 48, 56), (200, 255, 200)),
    ("debian.png", "Debian", "DEB", "round", (144, 16, 48), (255, 160, 184)),
    ("unknown.png", "anyone without a picture", "?", "round", (72, 72, 88), (208, 208, 224)),
    ("compat.gif", "sdl12-compat", "1.2", "shield", (24, 80, 152), (176, 224, 255)),
    ("mikmod.gif", "libmikmod", "MOD", "diamond", (120, 88, 0), (255, 232, 112)),
    ("xiph.jpg", "Xiph.Org (Ogg Vorbis)", "OGG", "round", (0, 104, 120), (144, 248, 255)),
    ("dejavu.jpg", "DejaVu fonts", "DV", "square", (88, 40, 136), (216, 184, 255)),
]
# The animated avatar of the Helixir team: images/avatars/team/01.png .. 05.png
TEAM_DIR = "team"


def _badge_inside(shape, x, y, s):
    c = (s - 1) / 2.0
    dx, dy = x - c, y - c
    half = s / 2.0 - 1
    if shape == "round":
        return math.hypot(dx, dy) <= half
    if shape == "square":
        rr = 18
        ax, ay = abs(dx), abs(dy)
        if ax > half or ay > half:
            return False
        if ax > half - rr and ay > half - rr:
            return math.hypot(ax - (half - rr), ay - (half - rr)) <= rr
        return True
    if shape == "hex":
        ax, ay = abs(dx), abs(dy)
        return ay <= half * 0.87 and ax * 0.87 + ay * 0.5 <= half * 0.87
    if shape == "diamond":
        ax, ay = abs(dx), abs(dy)
        return ax + ay <= half * 1.18 and ax <= half and ay <= half
    if shape == "shield":
        if dy < -half or abs(dx) > half * 0.9:
            return False
        if dy <= 0:
            return True
        # rounded point at the bottom
        return abs(dx) <= half * 0.9 * math.cos(min(1.0, dy / half) * math.pi / 2) ** 0.6 \
            and dy <= half
    raise ValueError(shape)


def badge(shape, dark, light, monogram, font_bold, opaque_bg=None, size=AVATAR_SIZE):
    s = size
    cv = Canvas(s, s, KEY if opaque_bg is None else opaque_bg)
    if opaque_bg is not None:
        # a dark square behind the badge (JPEG has no transparency)
        for y in range(s):
            for x in range(s):
                cv.set(x, y, mix(opaque_bg, BLACK, y / s * 0.5))
    inside = [[_badge_inside(shape, x, y, s) for x in range(s)] for y in range(s)]
    rim = [[inside[y][x] and not all(
        0 <= y + dy < s and 0 <= x + dx < s and inside[y + dy][x + dx]
        for dy in (-4, 0, 4) for dx in (-4, 0, 4)) for x in range(s)] for y in range(s)]
    edge = [[inside[y][x] and not all(
        0 <= y + dy < s and 0 <= x + dx < s and inside[y + dy][x + dx]
        for dy in (-1, 0, 1) for dx in (-1, 0, 1)) for x in range(s)] for y in range(s)]
    for y in range(s):
        for x in range(s):
            if not inside[y][x]:
                continue
            v = y / (s - 1)
            c = mix(mix(dark, light, 0.35), dark, v)
            # pixel-art checker texture, very faint
            if (x // 4 + y // 4) % 2 == 0:
                c = mix(c, light, 0.06)
            if rim[y][x]:
                c = mix(light, dark, v * 0.6)
            if edge[y][x]:
                c = mix(dark, BLACK, 0.7)
            cv.set(x, y, c)
    # a gloss across the upper part
    for y in range(s // 8, s // 3):
        for x in range(s):
            if inside[y][x] and not rim[y][x]:
                k = 1.0 - (y - s / 8) / (s / 3 - s / 8)
                cv.set(x, y, mix(cv.get(x, y), WHITE, 0.10 * k))
    # the monogram
    size_pt = {1: 64, 2: 52, 3: 40}[len(monogram)]
    if shape in ("diamond", "hex") and len(monogram) == 3:
        size_pt = 32

    def letters(u, vv):
        return mix(WHITE, light, vv * 0.8)

    m, w, h = text_mask(font_bold, size_pt, monogram)
    draw_styled_text(cv, font_bold, size_pt, monogram, s // 2, s // 2 - h // 2 + 2, letters,
                     outline=mix(dark, BLACK, 0.75), outline_r=2, shadow=BLACK,
                     shadow_off=(2, 3))
    return cv


def team_frame(f):
    """The team's avatar: a small three-bead creature that turns and winks."""
    s = AVATAR_SIZE
    cv = Canvas(s, s)
    # round dark backdrop
    for y in range(s):
        for x in range(s):
            d = math.hypot(x + 0.5 - s / 2, y + 0.5 - s / 2)
            if d <= s / 2 - 1:
                c = mix((0, 60, 80), (0, 16, 32), y / s)
                if d > s / 2 - 4:
                    c = (120, 232, 255) if d <= s / 2 - 2 else (0, 8, 16)
                cv.set(x, y, c)
    ph = TAU * f / TEAM_FRAMES
    # bubbles rising behind the creature
    for k in range(3):
        by = 88 - (f * 12 + k * 23) % 66
        bx = 84 + 7 * math.sin(k * 2.1 + f)
        disc(cv, bx, by, 3.2 - k * 0.6, lambda dx, dy, rr: (200, 248, 255)
             if dx * dx + dy * dy > (rr - 1.2) ** 2 or (dx < 0 and dy < 0) else None)
    beads = [((36, 92, 240), 0.0), ((40, 184, 40), 1.0), ((224, 40, 28), 2.0)]
    # tail to head so the head is drawn on top
    for col, i in beads:
        cx = 30 + i * 24
        cy = 64 + 9 * math.sin(ph + i * 1.3)
        r = 15 if i < 2 else 19

        def orb(dx, dy, rr, col=col, head=(i == 2)):
            nz = math.sqrt(max(0.0, 1 - (dx * dx + dy * dy) / (rr * rr)))
            v = 0.35 + 0.75 * max(0.0, -0.5 * dx / rr - 0.6 * dy / rr + 0.62 * nz)
            c = scale(col, v)
            hx_, hy_ = (-0.55, -0.55) if head else (-0.35, -0.4)
            if (dx - rr * hx_) ** 2 + (dy - rr * hy_) ** 2 < (rr * 0.2) ** 2:
                c = mix(c, WHITE, 0.8)
            if dx * dx + dy * dy > (rr - 1.6) ** 2:
                c = mix(c, BLACK, 0.7)
            return c

        disc(cv, cx, cy, r, orb)
    # a face on the head, blinking on frame 4
    hx, hy = 30 + 2 * 24, 64 + 9 * math.sin(ph + 2 * 1.3)
    for ex in (-4, 7):
        if f == 3:
            for x in range(int(hx + ex - 3), int(hx + ex + 4)):
                cv.set(x, int(hy - 2), BLACK)
        else:
            disc(cv, hx + ex, hy - 3, 4.2, lambda dx, dy, rr: WHITE if dx * dx + dy * dy < (rr - 1) ** 2
                 else (40, 0, 0))
            disc(cv, hx + ex + 1.5, hy - 2.5, 2.0, lambda dx, dy, rr: BLACK)
    # smile
    for k in range(-6, 7):
        y = hy + 10 - (k * k) / 12.0
        cv.set(int(hx + 1 + k), int(y), (48, 0, 0))
        cv.set(int(hx + 1 + k), int(y) + 1, (96, 8, 8))
    cv.check(allow_key=True)
    return cv


def save_gif(cv, path):
    cv.check()
    colours = sorted(set(cv.px))
    if len(colours) > 256:
        raise ValueError("%s: %d colours do not fit a GIF palette" % (path, len(colours)))
    index = {c: i for i, c in enumerate(colours)}
    im = Image.new("P", (cv.w, cv.h))
    pal = []
    for c in colours:
        pal.extend(c)
    pal.extend([0] * (768 - len(pal)))
    im.putpalette(pal)
    im.putdata([index[c] for c in cv.px])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im.save(path, "GIF", optimize=False)


def save_jpeg(cv, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    cv.image().save(path, "JPEG", quality=92, subsampling=0, optimize=False, progressive=False)


def limit_colours(cv, n):
    """Reduce a canvas to at most n colours (for GIF) by merging the rarest
    colours into their nearest frequent neighbour."""
    counts = {}
    for c in cv.px:
        counts[c] = counts.get(c, 0) + 1
    if len(counts) <= n:
        return
    keep = sorted(counts, key=lambda c: (-counts[c], c))[:n]
    if KEY in counts and KEY not in keep:
        keep[-1] = KEY
    keep_set = set(keep)
    cache = {}
    out = []
    for c in cv.px:
        if c in keep_set:
            out.append(c)
            continue
        if c not in cache:
            cache[c] = min((k for k in keep if k != KEY),
                           key=lambda k: (k[0] - c[0]) ** 2 + (k[1] - c[1]) ** 2 + (k[2] - c[2]) ** 2)
        out.append(cache[c])
    cv.px = out


def desktop_icon(path, size=64):
    """The desktop icon: the team's creature, scaled down, with the magenta corners see-through."""
    from PIL import Image
    im = team_frame(0).image().convert("RGBA")
    px = im.load()
    for y in range(im.height):
        for x in range(im.width):
            if px[x, y][:3] == (255, 0, 255):
                px[x, y] = (0, 0, 0, 0)
    im = im.resize((size, size), Image.LANCZOS)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im.save(path, "PNG", optimize=False, compress_level=9)


def web_icon(path, size, maskable=False):
    """An icon of the browser's page at size x size: the team's creature drawn four times its size
    with square pixels, as the game shows its pictures. A plain icon keeps a sixteenth of its size
    free around the round creature; a maskable one fills the square with black (the page's
    colour) and keeps the creature inside the middle circle of 80 % of its width, all that a
    launcher's mask may keep."""
    from PIL import Image
    im = team_frame(0).image().convert("RGBA")
    px = im.load()
    for y in range(im.height):
        for x in range(im.width):
            if px[x, y][:3] == (255, 0, 255):
                px[x, y] = (0, 0, 0, 0)
    im = im.resize((im.width * 4, im.height * 4), Image.NEAREST)
    inner = size * 25 // 32 if maskable else size * 7 // 8
    if inner != im.width:
        im = im.resize((inner, inner), Image.LANCZOS)
    icon = Image.new("RGBA", (size, size), (0, 0, 0, 255) if maskable else (0, 0, 0, 0))
    icon.alpha_composite(im, ((size - inner) // 2, (size - inner) // 2))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    icon.save(path, "PNG", optimize=False, compress_level=9)


# The browser's page's icons (web/make-web.sh copies them beside the page): the sizes browsers
# ask of an installed page, and one a launcher may cut into its own shape.
WEB_ICONS = [("helixir-192.png", 192, False), ("helixir-512.png", 512, False),
             ("helixir-maskable-512.png", 512, True)]


def write_all(out, fonts):
    """Write every picture under out/images."""
    img = os.path.join(out, "images")
    written = []

    def png(cv, rel):
        cv.save_png(os.path.join(img, rel))
        written.append(rel)

    for trait in ("red", "green", "blue"):
        for f in range(SEGMENT_FRAMES):
            png(segment_frame(trait, f), "%s/%02d.png" % (trait, f + 1))
    for f in range(MARKER_FRAMES):
        png(marker_frame(f), "p1/%02d.png" % (f + 1))
    for f in range(SEA_FRAMES):
        png(sea_frame(f), "sea/%02d.png" % (f + 1))
    for f in range(PLAGUE_FRAMES):
        png(plague_frame(f), "plague/%02d.png" % (f + 1))
    for f in range(MUTATION_FRAMES):
        png(mutation_frame(f), "mutation/%02d.png" % (f + 1))
    png(arrow(), "arrow.png")
    png(title2(fonts["bold"]), "title2.png")
    png(gp2xsplash(fonts["bold"], fonts["plain"]), "gp2xsplash.png")
    for name, _who, mono, shape, dark, light in AVATARS:
        rel = "avatars/" + name
        path = os.path.join(img, rel)
        if name.endswith(".png"):
            png(badge(shape, dark, light, mono, fonts["bold"]), rel)
        elif name.endswith(".gif"):
            cv = badge(shape, dark, light, mono, fonts["bold"])
            limit_colours(cv, 256)
            save_gif(cv, path)
            written.append(rel)
        elif name.endswith(".jpg"):
            save_jpeg(badge(shape, dark, light, mono, fonts["bold"], opaque_bg=(8, 12, 24)), path)
            written.append(rel)
    for f in range(TEAM_FRAMES):
        png(team_frame(f), "avatars/%s/%02d.png" % (TEAM_DIR, f + 1))
    # Not loaded by the game: the icon its desktop entry shows, beside the pictures.
    desktop_icon(os.path.join(out, "icons", "helixir.png"))
    written.append("../icons/helixir.png")
    for name, size, maskable in WEB_ICONS:
        web_icon(os.path.join(out, "icons", name), size, maskable)
        written.append("../icons/" + name)
    return written
