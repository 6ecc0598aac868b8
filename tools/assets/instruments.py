"""Synthesised instrument samples for the game's tracker tunes."""

import math

from synth import Noise, TAU, lowpass, highpass, fade_edges, normalise
from tracker import Sample, Instrument, MOD_C2_RATE  # noqa: F401

MOD_REF = MOD_C2_RATE  # rate of a MOD sample played at C-2


def freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def harmonic_cycle(length, partials):
    """One cycle of a waveform made of sine partials [(harmonic, amplitude,
    phase)], normalised to a peak of 1."""
    out = []
    for i in range(length):
        ph = TAU * i / length
        out.append(sum(a * math.sin(h * ph + p) for h, a, p in partials))
    m = max(abs(v) for v in out) or 1.0
    return [v / m for v in out]


def saw_partials(n, bright=1.0):
    return [(h, (1.0 / h) * (bright ** (h - 1)), 0.0) for h in range(1, n + 1)]


def square_partials(n, bright=1.0):
    return [(h, (1.0 / h) * (bright ** (h - 1)), 0.0) for h in range(1, n + 1, 2)]


def looped_tone(name, base, length, attack_cycles, cycle_at, volume=64):
    """A sample of attack cycles followed by one looped cycle.

    cycle_at(k) gives the k-th cycle (list of `length` values); the last one
    is looped. The sample sounds MIDI `base` at rate freq(base) * length."""
    data = []
    for k in range(attack_cycles):
        data.extend(cycle_at(k))
    loop = cycle_at(attack_cycles)
    start = len(data)
    data.extend(loop)
    return Sample(name, data, freq(base) * length, base, start, length, volume)


# ---------------------------------------------------------------- MOD (8-bit)
# MOD sample rates are MOD_REF times a power of two (the period table fixes
# the pitch grid); the pitch offset that remains is taken up by finetune.

def mod_bass():
    # 64-sample cycle: C-2 plays C3; the first cycles are brighter
    def cyc(k):
        bright = 0.55 - 0.05 * min(k, 6)
        return [0.92 * v for v in harmonic_cycle(64, saw_partials(12, bright) + [(1, 0.6, 0.0)])]
    return looped_tone("bass", 48, 64, 7, cyc)


def mod_lead():
    # 32-sample cycle: C-2 plays C4. A hollow, flute-like square with a breathy start.
    def cyc(k):
        b = 0.5 + 0.04 * max(0, 4 - k)
        return [0.9 * v for v in harmonic_cycle(32, square_partials(9, b) + [(2, 0.12, 0.3)])]
    return looped_tone("lead", 60, 32, 10, cyc)


def mod_bell():
    """A decaying glassy pluck for arpeggios (no loop)."""
    base = 72
    rate = MOD_REF * 2
    f = freq(base)
    n = int(0.2 * rate)
    data = []
    for i in range(n):
        t = i / rate
        v = (math.sin(TAU * f * t) + 0.35 * math.sin(TAU * 2 * f * t) * math.exp(-t * 18)
             + 0.18 * math.sin(TAU * 3.01 * f * t) * math.exp(-t * 30))
        data.append(0.62 * v * math.exp(-t * 11) * min(1.0, i / 8.0))
    data = fade_edges(data, rate, 0.0005, 0.02)
    # the data sounds C5 when played at `rate`; the writer picks the octave of
    # the period table and finetune from that
    return Sample("bell", data, rate, base)


def mod_kick():
    rate = MOD_REF
    n = int(0.3 * rate)
    data = []
    ph = 0.0
    for i in range(n):
        t = i / rate
        fr = 48 + 140 * math.exp(-t * 28)
        ph += TAU * fr / rate
        v = math.sin(ph) * math.exp(-t * 9) * (1.0 if i > 2 else i / 3.0)
        data.append(math.tanh(1.8 * v))
    return Sample("kick", fade_edges(data, rate, 0.0, 0.03), rate, 60)


def mod_snare():
    rate = MOD_REF * 2
    n = int(0.18 * rate)
    noise = Noise(77)
    raw = [noise.next() for _ in range(n)]
    raw = highpass(raw, rate, 900)
    data = []
    for i in range(n):
        t = i / rate
        tone = math.sin(TAU * 190 * t) * math.exp(-t * 40)
        data.append(0.75 * raw[i] * math.exp(-t * 22) + 0.55 * tone)
    return Sample("snare", fade_edges(normalise(data, 0.95), rate, 0.0, 0.02), rate, 60)


def mod_hat():
    rate = MOD_REF * 2
    n = int(0.05 * rate)
    noise = Noise(1234)
    raw = highpass([noise.next() for _ in range(n)], rate, 5000)
    data = normalise([raw[i] * math.exp(-i / rate * 70) for i in range(n)], 0.95)
    return Sample("hat", fade_edges(data, rate, 0.0, 0.006), rate, 60)


# ---------------------------------------------------------------- XM (16-bit)

XM_DRUM_RATE = 22050


def xm_bass(name="bass", bright=0.6):
    def cyc(k):
        return [0.95 * v for v in harmonic_cycle(256, saw_partials(16, bright) + [(1, 0.9, 0.0)])]
    return looped_tone(name, 36, 256, 0, cyc)


def xm_square_lead(name="lead"):
    def cyc(k):
        return [0.9 * v for v in harmonic_cycle(64, square_partials(11, 0.62) + [(2, 0.1, 0.5)])]
    return looped_tone(name, 72, 64, 0, cyc)


def xm_sine_lead(name="sine"):
    def cyc(k):
        return [0.9 * v for v in harmonic_cycle(64, [(1, 1.0, 0.0), (2, 0.18, 0.0), (3, 0.08, 0.0)])]
    return looped_tone(name, 72, 64, 0, cyc)


def xm_pluck(name="pluck"):
    def cyc(k):
        return [0.9 * v for v in harmonic_cycle(64, saw_partials(8, 0.5) + [(1, 0.8, 0.0)])]
    return looped_tone(name, 72, 64, 0, cyc)


def xm_pad(name="pad"):
    """Three detuned saws over a 4096-sample loop (64, 65 and 63 cycles), so
    the loop is seamless and the chorus beats slowly."""
    L = 4096
    raw = []
    for i in range(L):
        ph = TAU * i / L
        v = 0.0
        for cycles, amp in ((64, 1.0), (65, 0.7), (63, 0.7)):
            for h in range(1, 9):
                v += amp * math.sin(h * cycles * ph) / h * (0.7 ** (h - 1))
        raw.append(v)
    m = max(abs(v) for v in raw)
    data = [0.9 * v / m for v in raw]
    return Sample(name, data, freq(60) * 64, 60, 0, L)


def xm_kick():
    rate = XM_DRUM_RATE
    n = int(0.32 * rate)
    ph = 0.0
    data = []
    for i in range(n):
        t = i / rate
        fr = 46 + 150 * math.exp(-t * 30)
        ph += TAU * fr / rate
        v = math.sin(ph) * math.exp(-t * 8.5)
        click = math.exp(-t * 900) * 0.4
        data.append(math.tanh(1.7 * v + click))
    return Sample("kick", fade_edges(data, rate, 0.0005, 0.03), rate, 60)


def xm_snare():
    rate = XM_DRUM_RATE
    n = int(0.24 * rate)
    noise = Noise(4242)
    raw = highpass([noise.next() for _ in range(n)], rate, 700)
    raw = lowpass(raw, rate, 7000)
    data = []
    for i in range(n):
        t = i / rate
        tone = math.sin(TAU * 185 * t) * math.exp(-t * 35) + 0.5 * math.sin(TAU * 330 * t) * math.exp(-t * 50)
        data.append(0.8 * raw[i] * math.exp(-t * 16) + 0.5 * tone)
    return Sample("snare", fade_edges(normalise(data, 0.95), rate, 0.0005, 0.03), rate, 60)


def xm_hat():
    rate = XM_DRUM_RATE
    n = int(0.07 * rate)
    noise = Noise(999)
    raw = highpass(highpass([noise.next() for _ in range(n)], rate, 6000), rate, 6000)
    data = normalise([raw[i] * math.exp(-i / rate * 60) for i in range(n)], 0.95)
    return Sample("hat", fade_edges(data, rate, 0.0005, 0.01), rate, 60)


def xm_bubble():
    """A rising water blip; sounds C5 at its reference pitch."""
    rate = XM_DRUM_RATE
    n = int(0.11 * rate)
    data = []
    ph = 0.0
    f0 = freq(72)
    for i in range(n):
        t = i / rate
        fr = f0 * (0.7 + 0.9 * (t / 0.11) ** 0.7)
        ph += TAU * fr / rate
        data.append(math.sin(ph) * math.exp(-t * 26) * min(1.0, i / 40.0))
    return Sample("bubble", fade_edges(data, rate, 0.001, 0.02), rate * 1.0, 72)
