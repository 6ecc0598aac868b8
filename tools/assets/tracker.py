"""Writers for the two tracker formats the game's mixer (libmikmod) plays:
ProTracker "M.K." modules (4 channels, 31 samples) and FastTracker 2 XM
modules (version 0x0104), plus a small note model to compose with.

Notes are MIDI numbers (60 = middle C). A sample knows which MIDI note it
sounds at its reference pitch, so the writers can turn notes into periods or
XM note numbers.
"""

import math
import struct

NOTE_OFF = "off"

# ProTracker periods for C-1 .. B-3 at finetune 0
MOD_PERIODS = [
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
]
# players (libmikmod among them) take C-2, period 428, as 8363 Hz
MOD_C2_RATE = 8363.0

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb2' -> 46."""
    letter = name[0].upper()
    rest = name[1:]
    acc = 0
    while rest and rest[0] in "#b":
        acc += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + NAMES[letter] + acc


class Sample:
    """One sample: data in -1..1, loop in samples (loop_len 0: no loop).

    rate is the playback rate at which the data sounds at MIDI note `base`.
    """

    def __init__(self, name, data, rate, base=60, loop_start=0, loop_len=0, volume=64,
                 pan=128):
        self.name = name
        self.data = data
        self.rate = rate
        self.base = base
        self.loop_start = loop_start
        self.loop_len = loop_len
        self.volume = volume
        self.pan = pan


class Instrument:
    """An XM instrument: one sample, a volume envelope and fade-out.
    env: list of (tick, level 0..64); sustain: index of the sustain point."""

    def __init__(self, sample, env=None, sustain=None, fadeout=0, vib=(0, 0, 0, 0)):
        self.sample = sample
        self.env = env or []
        self.sustain = sustain
        self.fadeout = fadeout
        self.vib = vib  # type, sweep, depth, rate


class Cell:
    __slots__ = ("note", "inst", "vol", "fx", "param")

    def __init__(self, note=None, inst=None, vol=None, fx=None, param=0):
        self.note, self.inst, self.vol, self.fx, self.param = note, inst, vol, fx, param

    def empty(self):
        return self.note is None and self.inst is None and self.vol is None and self.fx is None


class Pattern:
    def __init__(self, channels, rows=64):
        self.rows = rows
        self.channels = channels
        self.cells = [[Cell() for _ in range(channels)] for _ in range(rows)]

    def set(self, row, ch, note=None, inst=None, vol=None, fx=None, param=0):
        if not 0 <= row < self.rows:
            raise ValueError("row %d outside pattern" % row)
        c = self.cells[row][ch]
        if note is not None:
            c.note = note
        if inst is not None:
            c.inst = inst
        if vol is not None:
            c.vol = vol
        if fx is not None:
            c.fx, c.param = fx, param
        return c


class Song:
    def __init__(self, name, channels, speed=6, bpm=125):
        self.name = name
        self.channels = channels
        self.speed = speed
        self.bpm = bpm
        self.patterns = []
        self.order = []
        self.instruments = []  # Instrument objects; numbered from 1

    def add_instrument(self, inst):
        self.instruments.append(inst)
        return len(self.instruments)

    def new_pattern(self, rows=64):
        p = Pattern(self.channels, rows)
        self.patterns.append(p)
        return p

    def seconds(self):
        """Playing time of the order list at constant speed and tempo."""
        rows = sum(self.patterns[i].rows for i in self.order)
        return rows * self.speed * 2.5 / self.bpm


# ------------------------------------------------------------------ ProTracker

def _mod_sample_bytes(s):
    data = bytes((int(round(max(-1.0, min(1.0, v)) * 127)) & 0xFF) for v in s.data)
    if len(data) % 2:
        data += b"\x00"
    return data


def mod_index(s, midi):
    """Index into MOD_PERIODS for a note on sample s.

    A MOD sample is played at MOD_C2_RATE at C-2 (period 428); the octave of
    the table is chosen from the sample's own rate."""
    ref = MOD_C2_RATE
    shift = round(12 * math.log2(s.rate / ref))
    idx = midi - s.base + 12 + shift
    if not 0 <= idx < 36:
        raise ValueError("%s: note %d outside the MOD range" % (s.name, midi))
    return idx


def mod_finetune(s):
    ref = MOD_C2_RATE
    cents = 1200 * math.log2(s.rate / ref)
    off = cents - 100 * round(cents / 100)
    # played at the table's rate the sample sounds `off` cents flat; each
    # finetune step raises it by an eighth of a semitone
    ft = int(round(off / 12.5))
    return max(-8, min(7, ft)) & 0x0F


def write_mod(song, path):
    if song.channels != 4:
        raise ValueError("a M.K. module has 4 channels")
    samples = [inst.sample for inst in song.instruments]
    if len(samples) > 31:
        raise ValueError("too many samples")
    out = bytearray()
    out += song.name.encode("ascii")[:20].ljust(20, b"\x00")
    datas = []
    for i in range(31):
        if i < len(samples):
            s = samples[i]
            d = _mod_sample_bytes(s)
            datas.append(d)
            if s.loop_len:
                ls, ll = s.loop_start // 2, s.loop_len // 2
            else:
                ls, ll = 0, 1
            out += s.name.encode("ascii")[:22].ljust(22, b"\x00")
            out += struct.pack(">HBBHH", len(d) // 2, mod_finetune(s), s.volume, ls, ll)
        else:
            out += b"\x00" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += struct.pack("BB", len(song.order), 127)
    out += bytes(song.order).ljust(128, b"\x00")
    out += b"M.K."
    npat = max(song.order) + 1
    if npat != len(song.patterns):
        raise ValueError("every pattern must appear in the order list")
    for p in song.patterns:
        if p.rows != 64:
            raise ValueError("MOD patterns have 64 rows")
        for row in p.cells:
            for c in row:
                period = 0
                inst = c.inst or 0
                if c.note is not None and c.note != NOTE_OFF:
                    s = song.instruments[(c.inst or 1) - 1].sample
                    period = MOD_PERIODS[mod_index(s, c.note)]
                fx, param = 0, 0
                if c.fx is not None:
                    fx, param = c.fx, c.param
                elif c.vol is not None:
                    fx, param = 0xC, c.vol
                elif c.note == NOTE_OFF:
                    fx, param = 0xC, 0
                out += bytes([(inst & 0xF0) | (period >> 8), period & 0xFF,
                              ((inst & 0x0F) << 4) | fx, param])
    for d in datas:
        out += d
    with open(path, "wb") as fh:
        fh.write(bytes(out))


# ------------------------------------------------------------------ FastTracker 2

def xm_tuning(s):
    """Relative note and finetune that make XM note C-4 (49) sound at the
    sample's reference MIDI note `base` mapped to MIDI 60."""
    # XM C-4 plays a sample at 8363 Hz with relative note 0 and finetune 0
    semis = 12 * math.log2(s.rate / 8363.0)
    total = round(semis * 128)
    rel = math.floor(total / 128)
    fine = total - rel * 128
    if fine >= 64:
        fine -= 128
        rel += 1
    # base: the sample's own pitch; XM note n sounds MIDI n + 11 for base 60
    rel += 60 - s.base
    return rel, fine


def xm_note(midi):
    n = midi - 11
    if not 1 <= n <= 96:
        raise ValueError("note %d outside the XM range" % midi)
    return n


def _xm_cell(c):
    fields = []
    mask = 0
    if c.note is not None:
        mask |= 1
        fields.append(97 if c.note == NOTE_OFF else xm_note(c.note))
    if c.inst is not None:
        mask |= 2
        fields.append(c.inst)
    if c.vol is not None:
        mask |= 4
        # a plain number sets the volume; ("raw", byte) is any volume-column command
        fields.append(c.vol[1] if isinstance(c.vol, tuple) else 0x10 + max(0, min(64, c.vol)))
    if c.fx is not None:
        if c.fx:
            mask |= 8
            fields.append(c.fx)
        if c.param:
            mask |= 16
            fields.append(c.param)
    if mask == 0:
        return b"\x80"
    return bytes([0x80 | mask] + fields)


def _delta16(data):
    out = bytearray()
    prev = 0
    for v in data:
        x = int(round(max(-1.0, min(1.0, v)) * 32767))
        d = (x - prev) & 0xFFFF
        out += struct.pack("<H", d)
        prev = x
    return bytes(out)


def write_xm(song, path, tracker="Helixir generator"):
    out = bytearray()
    out += b"Extended Module: "
    out += song.name.encode("ascii")[:20].ljust(20, b"\x00")
    out += b"\x1a"
    out += tracker.encode("ascii")[:20].ljust(20, b"\x00")
    out += struct.pack("<H", 0x0104)
    out += struct.pack("<I", 276)
    out += struct.pack("<HHHHHHHH", len(song.order), 0, song.channels, len(song.patterns),
                       len(song.instruments), 1, song.speed, song.bpm)
    out += bytes(song.order).ljust(256, b"\x00")
    for p in song.patterns:
        body = bytearray()
        for row in p.cells:
            for c in row:
                body += _xm_cell(c)
        out += struct.pack("<IBHH", 9, 0, p.rows, len(body))
        out += body
    for inst in song.instruments:
        s = inst.sample
        head = bytearray()
        head += struct.pack("<I", 263)
        head += s.name.encode("ascii")[:22].ljust(22, b"\x00")
        head += struct.pack("<BH", 0, 1)
        head += struct.pack("<I", 40)
        head += b"\x00" * 96  # every note plays sample 0
        env = inst.env[:12]
        pts = bytearray()
        for (x, y) in env:
            pts += struct.pack("<HH", x, y)
        head += bytes(pts).ljust(48, b"\x00")
        head += b"\x00" * 48  # no panning envelope
        vol_type = 0
        if env:
            vol_type |= 1
            if inst.sustain is not None:
                vol_type |= 2
        head += struct.pack("<BBBBBBBB", len(env), 0, inst.sustain or 0, 0, 0, 0, 0, 0)
        head += struct.pack("<BB", vol_type, 0)
        head += struct.pack("<BBBB", *inst.vib)
        head += struct.pack("<H", inst.fadeout)
        head += b"\x00" * 22
        assert len(head) == 263, len(head)
        out += head
        rel, fine = xm_tuning(s)
        n = len(s.data)
        typ = 0x10 | (1 if s.loop_len else 0)
        out += struct.pack("<III", n * 2, s.loop_start * 2 if s.loop_len else 0,
                           s.loop_len * 2 if s.loop_len else 0)
        out += struct.pack("<BbBBbB", s.volume, fine, typ, s.pan, rel, 0)
        out += s.name.encode("ascii")[:22].ljust(22, b"\x00")
        out += _delta16(s.data)
    with open(path, "wb") as fh:
        fh.write(bytes(out))
