"""Helpers to write tunes into tracker patterns: melodies from a compact
text, chords, bass lines, arpeggios and drum grooves.

Melody text: tokens "NOTE:ROWS" separated by spaces, e.g. "E5:6 D5:2 -:4".
"-" is a rest (the note is cut), "=" holds the previous note. A "~" after the
note glides into it (tone portamento, XM only); a "!" accents it.
"""

from tracker import NOTE_OFF, note

CHORD_SHAPES = {
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
    "maj7": (0, 4, 7, 11), "sus4": (0, 5, 7), "dim": (0, 3, 6),
}


def chord(name, octave=3):
    """'Am' -> [A3, C4, E4] (root in the given octave)."""
    root = name[0]
    rest = name[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    r = note(root + str(octave))
    return [r + i for i in CHORD_SHAPES[rest]]


def melody(p, ch, row, text, inst, vol=48, cut="off", glide=0x28, accent=64, vibrato=None):
    """Write a melody line starting at `row`; returns the row after it.
    vibrato (effect, parameter, rows): notes held at least that many rows
    swell into the effect from their third row on."""
    for tok in text.split():
        name, rows = tok.rsplit(":", 1)
        rows = int(rows)
        glide_in = name.endswith("~")
        acc = name.endswith("!")
        name = name.rstrip("~!")
        if name == "-":
            if cut == "off":
                p.set(row, ch, note=NOTE_OFF)
            else:
                p.set(row, ch, vol=0)
        elif name != "=":
            v = accent if acc else vol
            if glide_in:
                p.set(row, ch, note=note(name), vol=v, fx=0x3, param=glide)
            else:
                p.set(row, ch, note=note(name), inst=inst, vol=v)
            if vibrato and rows >= vibrato[2]:
                for r in range(row + 2, min(row + rows, p.rows)):
                    if p.cells[r][ch].fx is None:
                        p.set(r, ch, fx=vibrato[0], param=vibrato[1])
        row += rows
    if row > p.rows:
        raise ValueError("melody runs past the pattern: %s" % text)
    return row


def bass_line(p, ch, bars, rhythm, inst, vol=56, octave=2, bar_rows=16, start_bar=0, floor=36):
    """rhythm: one character per row: R root, O octave, F fifth, T third,
    S seventh (minor), L the fifth below, - cut, . nothing. Notes below
    `floor` move up an octave."""
    for b, name in enumerate(bars):
        tones = chord(name, octave)
        root = tones[0]
        third = tones[1]
        fifth = tones[2]
        for i, ch_ in enumerate(rhythm):
            row = (start_bar + b) * bar_rows + i
            n = {"R": root, "O": root + 12, "F": fifth, "T": third, "S": root + 10,
                 "L": fifth - 12}.get(ch_)
            if n is not None:
                while n < floor:
                    n += 12
                p.set(row, ch, note=n, inst=inst, vol=vol)
            elif ch_ == "-":
                p.set(row, ch, note=NOTE_OFF)


def arpeggio(p, ch, bars, steps, inst, vol=32, octave=4, step_rows=2, bar_rows=16,
             start_bar=0, vol_curve=None):
    """steps: string of chord-tone indices (0.. over two octaves of the
    chord), one per step; '.' skips a step."""
    for b, name in enumerate(bars):
        tones = chord(name, octave)
        ext = tones + [t + 12 for t in tones] + [t + 24 for t in tones]
        for k, s in enumerate(steps):
            row = (start_bar + b) * bar_rows + k * step_rows
            if row >= (start_bar + b + 1) * bar_rows:
                break
            if s == ".":
                continue
            v = vol if vol_curve is None else vol_curve(k)
            p.set(row, ch, note=ext[int(s)], inst=inst, vol=v)


def drums(p, ch, bar, kit, start_bar=0, bars=1, bar_rows=16):
    """bar: one character per row; kit maps a character to (inst, midi, vol)."""
    for b in range(bars):
        for i, c in enumerate(bar):
            if c in kit:
                inst, n, v = kit[c]
                p.set((start_bar + b) * bar_rows + i, ch, note=n, inst=inst, vol=v)


def chord_hold(p, ch, bars, tone_index, inst, vol=36, octave=4, bar_rows=16, start_bar=0,
               every=1):
    """Hold one tone of each chord for the bar (pads)."""
    for b, name in enumerate(bars):
        if b % every:
            continue
        tones = chord(name, octave)
        p.set((start_bar + b) * bar_rows, ch, note=tones[tone_index % len(tones)], inst=inst,
              vol=vol)
