"""The game's music: the title module, the name-entry and credits modules,
and the in-game water ambience (Ogg Vorbis through oggenc)."""

import os

import instruments as I
from compose import melody, bass_line, arpeggio, drums, chord_hold, chord
from tracker import Song, write_mod, write_xm, NOTE_OFF, note


class ToolMissing(Exception):
    pass


def lcg(seed):
    state = seed & 0x7FFFFFFF
    while True:
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        yield state >> 8


# ====================================================================
# Title: "Forbidden Water", a 4-channel ProTracker module in A minor.
# Channels (Amiga panning L R R L): 0 bass, 1 drums, 2 lead, 3 arpeggio.
# ====================================================================

def forbidden_water():
    s = Song("Forbidden Water", 4, speed=6, bpm=125)
    bass = s.add_instrument(I.Instrument(I.mod_bass()))
    lead = s.add_instrument(I.Instrument(I.mod_lead()))
    bell = s.add_instrument(I.Instrument(I.mod_bell()))
    kick = s.add_instrument(I.Instrument(I.mod_kick()))
    snare = s.add_instrument(I.Instrument(I.mod_snare()))
    hat = s.add_instrument(I.Instrument(I.mod_hat()))
    kit = {"k": (kick, 60, 64), "s": (snare, 60, 46), "h": (hat, 60, 26), "H": (hat, 60, 38),
           "t": (snare, 60, 26)}
    BASS, DRUMS, LEAD, ARP = 0, 1, 2, 3

    groove = "k.h.s.h.k.h.s.hH"
    groove2 = "k.h.s.h.k.k.s.h."
    fill = "k.h.s.h.s.tst.ss"
    bass_a = "R.....R.O...R.F."
    bass_b = "R.....R.O.R...L."
    arp_steps = "02130213"

    def section(bars, tune, drum_bars, bass_rhythm=bass_a, arp=arp_steps, arp_vol=46):
        p = s.new_pattern()
        bass_line(p, BASS, bars, bass_rhythm, bass, vol=40)
        arpeggio(p, ARP, bars, arp, bell, vol=arp_vol, octave=4)
        for b, bar in enumerate(drum_bars):
            drums(p, DRUMS, bar, kit, start_bar=b)
        if tune:
            melody(p, LEAD, 0, tune, lead, vol=44, cut="vol", accent=52, vibrato=(0x4, 0x43, 6))
        return p

    intro = ["Am", "Am", "F", "E"]
    a1 = ["Am", "Am", "F", "G"]
    a2 = ["Am", "Am", "Dm", "E"]
    b1 = ["F", "G", "Em", "Am"]
    b2 = ["Dm", "E", "Am", "Am"]
    bridge = ["Dm", "Am", "Dm", "E"]

    hats = "h.h.h.h.h.h.h.hH"
    # 0: intro, the arpeggio and bass alone, drums joining
    section(intro, None, [hats, hats, groove, "k.h.s.h.k.h.s.ss"], arp_vol=50)
    # 1: theme A
    section(a1, "E5:6 D5:2 C5:4 B4:2 C5:2 A4:8 -:4 E4:2 A4:2 "
                "C5:6 B4:2 A4:4 G4:2 A4:2 B4:8 D5:4 G4:4",
            [groove, groove2, groove, groove2])
    # 2: theme A, second half
    section(a2, "E5:6 D5:2 C5:4 B4:2 C5:2 A4:6 C5:2 E5:4 A5:4 "
                "F5:6 E5:2 D5:4 A4:2 D5:2 G#4:8 B4:4 E5:4",
            [groove, groove2, groove, fill])
    # 3: theme B
    section(b1, "A5:4 G5:2 F5:2 E5:4 C5:4 D5:6 B4:2 G4:8 "
                "E5:4 G5:4 B5:4 G5:4 A5!:12 -:4",
            [groove, groove2, groove, groove2], bass_rhythm=bass_b)
    # 4: theme B, answer
    section(b2, "F5:4 E5:2 D5:2 A4:4 D5:4 E5:4 G#5:4 B5:4 G#5:4 "
                "A5:8 E5:4 C5:4 A4:12 -:4",
            [groove, groove2, groove, fill], bass_rhythm=bass_b)
    # 5: theme A, ornamented
    section(a1, "E5:2 F5:2 E5:2 D5:2 C5:4 B4:2 C5:2 A4:6 B4:2 C5:4 E5:4 "
                "F5:6 E5:2 C5:4 A4:2 C5:2 D5:8 B4:4 G4:4",
            [groove, groove2, groove, groove2])
    # 6: bridge, half-time and low
    half = "k.......s.......k.......s...k.t."
    section(bridge, "D5:8 F5:4 E5:4 C5:8 A4:8 F5:4 A5:4 G5:4 F5:4 E5:4 D5:4 C5:4 B4:4",
            [half[:16], half[16:], half[:16], "k.h.s.h.s.tst.ss"], arp="01230123", arp_vol=50)
    # 7: theme A, last time, turning back to the start
    section(a2, "E5:6 D5:2 C5:4 B4:2 C5:2 A4:6 C5:2 E5:4 A5:4 "
                "F5:4 A5:4 F5:4 D5:4 E5:8 G#4:4 B4:4",
            [groove, groove2, groove, "k.h.s.h.k.h.-..."])
    s.order = list(range(8))
    return s


# ====================================================================
# Name entry: "Bubbles", a bouncy 6-channel XM in F major.
# Channels: 0 bass, 1 lead, 2 chord stabs / counter line, 3 bubbles,
# 4 kick and snare, 5 hats.
# ====================================================================

def bubbles():
    s = Song("Bubbles", 6, speed=5, bpm=125)
    bass = s.add_instrument(I.Instrument(I.xm_bass("bass", 0.55),
                                         env=[(0, 64), (6, 44), (20, 30), (60, 24)], sustain=3,
                                         fadeout=2000))
    lead = s.add_instrument(I.Instrument(I.xm_square_lead("lead"),
                                         env=[(0, 60), (4, 46), (24, 36)], sustain=2,
                                         fadeout=1400, vib=(0, 12, 2, 10)))
    stab = s.add_instrument(I.Instrument(I.xm_pluck("stab"),
                                         env=[(0, 56), (4, 30), (10, 10), (16, 0)], sustain=None))
    counter = s.add_instrument(I.Instrument(I.xm_sine_lead("counter"),
                                            env=[(0, 0), (8, 40), (30, 34)], sustain=2,
                                            fadeout=600, vib=(0, 20, 3, 8)))
    bub = s.add_instrument(I.Instrument(I.xm_bubble()))
    kick = s.add_instrument(I.Instrument(I.xm_kick()))
    snare = s.add_instrument(I.Instrument(I.xm_snare()))
    hat = s.add_instrument(I.Instrument(I.xm_hat()))
    s.instruments[bub - 1].sample.pan = 96
    s.instruments[hat - 1].sample.pan = 176
    s.instruments[stab - 1].sample.pan = 150
    s.instruments[counter - 1].sample.pan = 100
    BASS, LEAD, CHORD, BUB, DRUM, HAT = range(6)
    kit = {"k": (kick, 60, 60), "s": (snare, 60, 46), "t": (snare, 60, 26)}
    hats = {"h": (hat, 60, 22), "H": (hat, 60, 36)}
    rnd = lcg(31337)
    penta = [note(n) for n in ("F5", "G5", "A5", "C6", "D6", "F6", "G6")]

    def bubbles_on(p, bars, density=3):
        for b in range(bars):
            for k in range(8):
                r = next(rnd)
                if r % 8 < density:
                    row = b * 16 + k * 2 + 1
                    p.set(row, BUB, note=penta[r % len(penta)], inst=bub, vol=36 + r % 20)

    def stabs(p, bars, vol=40):
        for b, name in enumerate(bars):
            tones = chord(name, 4)
            minor = tones[1] - tones[0] == 3
            for k in (2, 6, 10, 14):
                p.set(b * 16 + k, CHORD, note=tones[0], inst=stab, vol=vol, fx=0x0,
                      param=0x37 if minor else 0x47)

    def section(bars, tune=None, drums_on=True, counter_tones=None, bubble_density=3,
                bass_rhythm="R.O.R.O.R.O.R.OR", last_fill=False):
        p = s.new_pattern()
        bass_line(p, BASS, bars, bass_rhythm, bass, vol=40, octave=2, floor=33)
        if counter_tones:
            for b, name in enumerate(bars):
                p.set(b * 16, CHORD, note=chord(name, 4)[counter_tones[b]], inst=counter, vol=30)
        else:
            stabs(p, bars)
        bubbles_on(p, len(bars), bubble_density)
        if drums_on:
            for b in range(len(bars)):
                bar = "k...s...k.k.s..." if b % 2 == 0 else "k...s...k...s.k."
                if last_fill and b == len(bars) - 1:
                    bar = "k...s...k.t.stss"
                drums(p, DRUM, bar, kit, start_bar=b)
                drums(p, HAT, "h.H.h.H.h.H.h.Hh", hats, start_bar=b)
        if tune:
            melody(p, LEAD, 0, tune, lead, vol=40, accent=50)
        return p

    A = ["F", "Dm", "Bb", "C"]
    A2 = ["F", "Am", "Bb", "C"]
    B = ["Bb", "C", "Am", "Dm"]
    B2 = ["Gm", "C", "F", "F"]
    tune_a = ("C5:2 F5:2 A5:2 F5:2 G5:2 A5:2 -:2 C6:2 A5:4 G5:2 F5:2 D5:4 -:2 F5:2 "
              "D5:2 F5:2 Bb5:4 A5:2 G5:2 F5:4 G5:4 E5:2 C5:2 G5:4 -:4")
    tune_a2 = ("C5:2 F5:2 A5:2 F5:2 G5:2 A5:2 -:2 C6:2 E6:4 C6:2 A5:2 E5:4 -:2 A5:2 "
               "Bb5:2 A5:2 G5:2 F5:2 D5:4 F5:4 E5:4 G5:4 F5:6 -:2")
    tune_b = ("F5:6 D5:2 Bb4:4 D5:4 E5:6 C5:2 G4:4 C5:4 "
              "A5:4 G5:2 E5:2 C5:4 E5:4 F5:6 E5:2 D5:6 -:2")
    tune_b2 = ("G5:4 Bb5:4 D6:4 Bb5:4 C6:4 Bb5:2 A5:2 G5:4 E5:4 "
               "F5:8 A5:4 C6:4 F6!:12 -:4")
    # 0: intro, bubbles over bass and stabs
    section(A, None, drums_on=False, bubble_density=5)
    section(A, tune_a)                                   # 1
    section(A2, tune_a2, last_fill=True)                 # 2
    section(B, tune_b, bass_rhythm="R...O.R.R...O.R.")   # 3
    section(B2, tune_b2, last_fill=True)                 # 4
    section(A, tune_a, counter_tones=[2, 2, 1, 2])       # 5: with a soft counter line
    # 6: breakdown, bubbles and bass, the stabs answering
    section(["Bb", "C", "Bb", "C"], None, drums_on=False, bubble_density=6,
            bass_rhythm="R.......O.......")
    section(A2, tune_a2, last_fill=True)                 # 7
    s.order = list(range(8))
    return s


# ====================================================================
# Credits: "Psychedelic Waves", an 8-channel XM in D dorian at a slow,
# swaying tempo. Channels: 0 bass, 1-2 pads sweeping across the stereo
# field, 3 arpeggio, 4 its echo, 5 lead with glides, 6 kick and snare, 7 hats.
# ====================================================================

def psychedelic_waves():
    s = Song("Psychedelic Waves", 8, speed=6, bpm=100)
    bass = s.add_instrument(I.Instrument(I.xm_bass("sub", 0.35),
                                         env=[(0, 0), (2, 60), (16, 48), (60, 40)], sustain=3,
                                         fadeout=900))
    pad = s.add_instrument(I.Instrument(I.xm_pad(),
                                        env=[(0, 0), (40, 44), (120, 36)], sustain=2, fadeout=300,
                                        vib=(0, 40, 2, 4)))
    arp = s.add_instrument(I.Instrument(I.xm_pluck("glass"),
                                        env=[(0, 52), (6, 26), (20, 8), (40, 0)]))
    lead = s.add_instrument(I.Instrument(I.xm_sine_lead("wave"),
                                         env=[(0, 0), (6, 52), (30, 44)], sustain=2, fadeout=700,
                                         vib=(0, 24, 6, 9)))
    kick = s.add_instrument(I.Instrument(I.xm_kick()))
    snare = s.add_instrument(I.Instrument(I.xm_snare()))
    hat = s.add_instrument(I.Instrument(I.xm_hat()))
    BASS, PAD1, PAD2, ARP, ECHO, LEAD, DRUM, HAT = range(8)
    kit = {"k": (kick, 60, 58), "s": (snare, 60, 40), "t": (snare, 60, 20)}
    hats = {"h": (hat, 60, 16), "H": (hat, 60, 28)}

    def pan_wave(p, ch, phase, rows=64, depth=7):
        """Sweep a channel across the stereo field with volume-column pans."""
        import math
        for r in range(0, rows, 2):
            if p.cells[r][ch].vol is None:
                v = int(round(7.5 + depth * math.sin(2 * math.pi * (r / 64.0 + phase))))
                p.set(r, ch, vol=("raw", 0xC0 + max(0, min(15, v))))

    def section(bars, tune=None, drums_on=True, arp_steps="0123432101234321", arp_on=True,
                bass_rhythm="R.........O...R.", pad_phase=0.0, fill=False):
        p = s.new_pattern()
        bass_line(p, BASS, bars, bass_rhythm, bass, vol=44, octave=2, floor=33)
        chord_hold(p, PAD1, bars, 1, pad, vol=40, octave=4)
        chord_hold(p, PAD2, bars, 2, pad, vol=36, octave=3)
        pan_wave(p, PAD1, pad_phase)
        pan_wave(p, PAD2, pad_phase + 0.5)
        if arp_on:
            arpeggio(p, ARP, bars, arp_steps, arp, vol=30, octave=4, step_rows=1)
            # the echo: the same notes three rows later, softer, on the other side
            for r in range(p.rows):
                c = p.cells[r][ARP]
                if c.note is not None and r + 3 < p.rows:
                    p.set(r + 3, ECHO, note=c.note, inst=arp, vol=12)
            p.set(0, ARP, fx=0x8, param=0x50)
            p.set(0, ECHO, fx=0x8, param=0xB0)
        if drums_on:
            for b in range(len(bars)):
                bar = "k.......s.....k." if b % 2 == 0 else "k.....k.s.....t."
                if fill and b == len(bars) - 1:
                    bar = "k.......s...s.ss"
                drums(p, DRUM, bar, kit, start_bar=b)
                drums(p, HAT, "h.H.h.H.h.H.h.H.", hats, start_bar=b)
        if tune:
            melody(p, LEAD, 0, tune, lead, vol=40, accent=48, glide=0x18)
        return p

    A = ["Dm", "G", "Dm", "G"]
    A2 = ["Bb", "C", "Dm", "Dm"]
    B = ["Gm", "A", "Dm", "C"]
    B2 = ["Bb", "C", "A", "A"]
    tune_a = "A5:6 G5:2 F5:4 E5:4 D5:8 B4~:4 D5:4 F5:4 A5:4 C6:6 B5~:2 A5:12 -:4"
    tune_a2 = "D6:6 C6:2 Bb5:4 A5:4 G5:6 E5:2 C5:4 E5:4 F5:4 E5:4 D5:4 A4:4 D5:12 -:4"
    tune_b = "G5:4 Bb5:4 D6:4 Bb5:4 A5:4 C#6:4 E6~:4 C#6:4 D6:8 A5~:8 G5:4 E5:4 C5:4 E5:4"
    tune_b2 = "F5:6 G5:2 A5:4 Bb5:4 C6:6 Bb5:2 A5:4 G5:4 A5:4 C#6:4 E6:4 G6:4 E6:8 C#6:4 A5:4"
    # 0: intro, pads and a slow arpeggio only
    section(A, None, drums_on=False, arp_steps="0.1.2.3.2.1.0.1.", bass_rhythm="R...............")
    section(A, tune_a, pad_phase=0.25)                   # 1
    section(A2, tune_a2, pad_phase=0.5, fill=True)       # 2
    section(B, tune_b, pad_phase=0.75)                   # 3
    section(B2, tune_b2, pad_phase=0.0, fill=True)       # 4
    section(A, tune_a, pad_phase=0.25, arp_steps="0246424602464246")  # 5
    # 6: drifting back to the start: no drums, the arpeggio thinning out
    section(A2, "D6:8 A5:8 C6:8 G5:8 A5:16 -:16", drums_on=False, pad_phase=0.5,
            arp_steps="0.2.4.2.0.2.4.2.")
    s.order = list(range(7))
    return s


# ====================================================================
# In game: "Water", an ambience of swell, bubbles, drips and a slow, soft
# chord drift. Every part repeats exactly after LOOP_SECONDS (events and
# filters wrap round the end), so the file loops without a seam.
# ====================================================================

AMBIENCE_RATE = 22050
LOOP_SECONDS = 32
OGG_SERIAL = 1414  # fixed stream serial: oggenc picks a random one otherwise


def _circular_lowpass(sig, cutoff, rate):
    """One-pole low-pass in its steady state on a looping signal."""
    import math
    k = 1.0 - math.exp(-2 * math.pi * cutoff / rate)
    y = 0.0
    for x in sig:  # settle on one pass round the loop
        y += k * (x - y)
    out = [0.0] * len(sig)
    for i, x in enumerate(sig):
        y += k * (x - y)
        out[i] = y
    return out


def water_ambience():
    import math
    from synth import Noise
    rate = AMBIENCE_RATE
    n = LOOP_SECONDS * rate
    left = [0.0] * n
    right = [0.0] * n
    tau = 2 * math.pi

    # swell: dark noise rising and falling four times round the loop
    for seed, dst, shift in ((11, left, 0.0), (12, right, 0.37)):
        noise = Noise(seed)
        raw = [noise.next() for _ in range(n)]
        dark = _circular_lowpass(_circular_lowpass(raw, 320, rate), 420, rate)
        for i in range(n):
            t = i / n
            swell = 0.55 + 0.45 * math.sin(tau * (4 * t + shift)) * math.sin(tau * (2 * t + 0.1))
            dst[i] += 1.1 * dark[i] * swell

    def add_event(data, at, pan):
        gl, gr = math.cos(pan * math.pi / 2), math.sin(pan * math.pi / 2)
        for j, v in enumerate(data):
            k = (at + j) % n
            left[k] += v * gl
            right[k] += v * gr

    rnd = lcg(4711)

    def uni():
        return next(rnd) / float(1 << 23)

    # bubbles: single ones and little rising trains
    t = 0.0
    while t < LOOP_SECONDS:
        count = 1 if uni() < 0.7 else 3 + int(uni() * 4)
        pan = 0.15 + 0.7 * uni()
        base = 260 + 700 * uni()
        for b in range(count):
            dur = 0.03 + 0.05 * uni()
            m = int(dur * rate)
            f0 = base * (1.0 + 0.25 * b)
            ph = 0.0
            data = []
            for j in range(m):
                x = j / m
                ph += tau * f0 * (1.0 + 1.4 * x) / rate
                env = math.sin(math.pi * x) ** 2 * math.exp(-3 * x)
                data.append(0.2 * env * math.sin(ph))
            add_event(data, int((t + b * (0.05 + 0.04 * uni())) * rate), pan)
        t += 0.15 + 0.9 * uni()

    # drips: soft, high plinks on a D minor pentatonic, now and then
    drip_notes = [note(x) for x in ("D6", "F6", "G6", "A6", "C7", "D7")]
    t = 1.3
    while t < LOOP_SECONDS:
        f = 440.0 * 2 ** ((drip_notes[int(uni() * len(drip_notes))] - 69) / 12.0)
        m = int(0.7 * rate)
        data = [0.07 * math.sin(tau * f * j / rate) * math.exp(-j / rate * 7)
                * min(1.0, j / 30.0) for j in range(m)]
        add_event(data, int(t * rate), 0.2 + 0.6 * uni())
        t += 1.6 + 2.4 * uni()

    # a slow chord drift underneath: Dm, Bb, F, C, eight seconds each,
    # every chord fading into the next
    chords = [("D3", "F3", "A3", "D4"), ("Bb2", "D3", "F3", "A3"),
              ("F2", "A3", "C4", "F3"), ("C3", "E3", "G3", "C4")]
    span = n // len(chords)
    for ci, tones in enumerate(chords):
        start = ci * span - span // 4
        m = span + span // 2
        for ti, name in enumerate(tones):
            f = 440.0 * 2 ** ((note(name) - 69) / 12.0)
            pan = 0.3 + 0.4 * (ti % 2)
            data = []
            for j in range(m):
                x = j / m
                env = math.sin(math.pi * x) ** 2
                v = math.sin(tau * f * j / rate) + 0.2 * math.sin(tau * 2 * f * j / rate + 1.0)
                trem = 1.0 + 0.15 * math.sin(tau * 0.25 * j / rate + ti)
                data.append(0.045 * env * v * trem)
            add_event(data, start % n, pan)

    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    g = 0.8 / peak
    inter = []
    for a, b in zip(left, right):
        inter.append(a * g)
        inter.append(b * g)
    return inter


def write_ogg(path, inter):
    import shutil
    import subprocess
    import tempfile
    from synth import to_pcm16
    oggenc = shutil.which("oggenc")
    if not oggenc:
        raise ToolMissing("oggenc not found: apt-get install vorbis-tools")
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "water.raw")
        with open(raw, "wb") as fh:
            fh.write(to_pcm16(inter))
        subprocess.run([oggenc, "-Q", "-r", "-B", "16", "-C", "2", "-R", str(AMBIENCE_RATE),
                        "-q", "3", "-s", str(OGG_SERIAL), "-t", "Water", "-a", "Helixir team",
                        "-o", path, raw], check=True)


def _checked(song):
    """Every tune plays between 30 and 90 seconds before it starts again."""
    secs = song.seconds()
    if not 30 <= secs <= 90:
        raise ValueError("%s lasts %.1f s, outside 30..90 s" % (song.name, secs))
    return song


def write_all(out):
    d = os.path.join(out, "music")
    os.makedirs(d, exist_ok=True)
    written = []
    write_mod(_checked(forbidden_water()), os.path.join(d, "forbidden_water.mod"))
    written.append("music/forbidden_water.mod")
    write_xm(_checked(bubbles()), os.path.join(d, "bubbles.xm"))
    written.append("music/bubbles.xm")
    write_xm(_checked(psychedelic_waves()), os.path.join(d, "morvane-psychedelic_waves.xm"))
    written.append("music/morvane-psychedelic_waves.xm")
    write_ogg(os.path.join(d, "water.ogg"), water_ambience())
    written.append("music/water.ogg")
    return written
