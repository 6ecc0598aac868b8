"""Small, deterministic synthesis helpers (plain Python, no numpy).

Signals are lists of floats in -1..1. Noise comes from a fixed linear
congruential generator, so every run gives the same samples.
"""

import math
import struct
import wave

TAU = 2 * math.pi


class Noise:
    """White noise in -1..1 from a fixed-seed generator."""

    def __init__(self, seed=1):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        # xorshift32
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483647.5 - 1.0

    def uniform(self):
        return (self.next() + 1.0) * 0.5


def sine_sweep(n, rate, f0, f1, curve=1.0, phase=0.0):
    """Sine whose frequency glides from f0 to f1 over n samples."""
    out = [0.0] * n
    ph = phase
    for i in range(n):
        t = i / max(1, n - 1)
        f = f0 + (f1 - f0) * (t ** curve)
        out[i] = math.sin(ph)
        ph += TAU * f / rate
    return out


def env_adsr(n, rate, attack, decay, sustain, release, hold=None):
    """Attack/decay/sustain/release envelope over n samples (times in s)."""
    a = max(1, int(attack * rate))
    d = max(1, int(decay * rate))
    r = max(1, int(release * rate))
    out = [0.0] * n
    rel_start = n - r if hold is None else min(n, int(hold * rate))
    for i in range(n):
        if i < a:
            v = i / a
        elif i < a + d:
            v = 1.0 - (1.0 - sustain) * (i - a) / d
        else:
            v = sustain
        if i >= rel_start:
            v *= max(0.0, 1.0 - (i - rel_start) / r)
        out[i] = v
    return out


def exp_decay(n, rate, tau, attack=0.002):
    a = max(1, int(attack * rate))
    return [(i / a if i < a else 1.0) * math.exp(-i / (tau * rate)) for i in range(n)]


def lowpass(sig, rate, cutoff):
    """One-pole low-pass; cutoff may be a number or a per-sample list."""
    out = [0.0] * len(sig)
    y = 0.0
    if isinstance(cutoff, (int, float)):
        k = 1.0 - math.exp(-TAU * cutoff / rate)
        for i, x in enumerate(sig):
            y += k * (x - y)
            out[i] = y
    else:
        for i, x in enumerate(sig):
            k = 1.0 - math.exp(-TAU * cutoff[i] / rate)
            y += k * (x - y)
            out[i] = y
    return out


def highpass(sig, rate, cutoff):
    lp = lowpass(sig, rate, cutoff)
    return [a - b for a, b in zip(sig, lp)]


def bandpass(sig, rate, lo, hi):
    return lowpass(highpass(sig, rate, lo), rate, hi)


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def add(*sigs):
    n = max(len(s) for s in sigs)
    out = [0.0] * n
    for s in sigs:
        for i, v in enumerate(s):
            out[i] += v
    return out


def gain(sig, g):
    return [v * g for v in sig]


def normalise(sig, peak=0.9):
    m = max(1e-9, max(abs(v) for v in sig))
    return [v * peak / m for v in sig]


def softclip(sig, drive=1.0):
    return [math.tanh(v * drive) for v in sig]


def remove_dc(sig):
    m = sum(sig) / max(1, len(sig))
    return [v - m for v in sig]


def fade_edges(sig, rate, fade_in=0.003, fade_out=0.012):
    """Short raised-cosine ramps at both ends so a sound starts and stops
    without a click."""
    n = len(sig)
    fi = max(1, int(fade_in * rate))
    fo = max(1, int(fade_out * rate))
    out = list(sig)
    for i in range(min(fi, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fi)
    for i in range(min(fo, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fo)
    return out


def to_pcm16(sig):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in sig)


def write_wav(path, sig, rate, channels=1):
    """16-bit PCM WAV; for stereo, sig holds interleaved samples."""
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(to_pcm16(sig))
