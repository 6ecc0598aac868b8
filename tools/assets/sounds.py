"""The game's sound effects: 16-bit mono PCM at 22050 Hz."""

import math
import os

from synth import (Noise, TAU, sine_sweep, exp_decay, lowpass, bandpass, mul, add, gain,
                   normalise, softclip, remove_dc, fade_edges, write_wav)

RATE = 22050


def bubble(rate, dur, f0, f1, tau, wobble=0.0, seed=1):
    """A rising sine 'bubble' with a quick decay."""
    n = int(dur * rate)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / rate
        f = f0 * (f1 / f0) ** min(1.0, t / dur)
        f *= 1.0 + wobble * math.sin(TAU * 38 * t)
        out[i] = math.sin(ph) + 0.18 * math.sin(2 * ph)
        ph += TAU * f / rate
    return fade_edges(mul(out, exp_decay(n, rate, tau, attack=0.004)), rate, 0.003, 0.02)


def place(dst, src, at):
    for i, v in enumerate(src):
        if 0 <= at + i < len(dst):
            dst[at + i] += v


def blurp():
    """Eating and menu choice: two quick rising bubbles."""
    n = int(0.22 * RATE)
    out = [0.0] * n
    place(out, bubble(RATE, 0.11, 320, 980, 0.045, wobble=0.02), 0)
    place(out, gain(bubble(RATE, 0.08, 520, 1500, 0.03), 0.55), int(0.075 * RATE))
    out = lowpass(out, RATE, 5000)
    return fade_edges(normalise(remove_dc(out), 0.85), RATE)


def bloop():
    """Division and menu move: one round, falling bloop."""
    n = int(0.2 * RATE)
    body = sine_sweep(n, RATE, 760, 230, curve=0.55)
    body = [v + 0.25 * math.sin(3 * math.asin(max(-1.0, min(1.0, v)))) for v in body]
    env = exp_decay(n, RATE, 0.07, attack=0.006)
    out = lowpass(mul(body, env), RATE, 3500)
    return fade_edges(normalise(remove_dc(out), 0.85), RATE)


def plague():
    """The plague, a mutation, going back: a dark, noisy falling sting."""
    dur = 0.85
    n = int(dur * RATE)
    noise = Noise(0xBADC0DE)
    # a low cluster of detuned saws that sinks by a fourth
    chord = [0.0] * n
    for f, amp in ((110.0, 1.0), (116.5, 0.8), (164.8, 0.6), (55.0, 0.9)):
        ph = 0.0
        for i in range(n):
            t = i / n
            ff = f * (1.0 - 0.25 * t * t)
            chord[i] += amp * (2.0 * ((ph / TAU) % 1.0) - 1.0)
            ph += TAU * ff / RATE
    chord = lowpass(chord, RATE, [1800 - 1400 * (i / n) for i in range(n)])
    # a burst of hiss at the start that settles into a rumble
    hiss = [noise.next() for _ in range(n)]
    hiss = bandpass(hiss, RATE, 200, 2600)
    hiss = mul(hiss, exp_decay(n, RATE, 0.12, attack=0.003))
    env = [min(1.0, i / (0.01 * RATE)) * (1.0 - i / n) ** 1.4 for i in range(n)]
    out = add(gain(mul(chord, env), 0.7), gain(hiss, 0.6))
    out = softclip(gain(out, 1.6), 1.2)
    out = lowpass(lowpass(out, RATE, 2600), RATE, 3200)
    return fade_edges(normalise(remove_dc(out), 0.85), RATE, 0.003, 0.06)


SOUNDS = [("blurp.wav", blurp), ("bloop.wav", bloop), ("plague.wav", plague)]


def write_all(out):
    d = os.path.join(out, "sounds")
    os.makedirs(d, exist_ok=True)
    written = []
    for name, fn in SOUNDS:
        write_wav(os.path.join(d, name), fn(), RATE)
        written.append("sounds/" + name)
    return written
