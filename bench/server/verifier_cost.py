#!/usr/bin/env python3
"""The verifier's cost in CPU time (user + system, from getrusage, so a busy machine does not
inflate it): runs VERIFIER on each replay once, fits cost = fixed + frames x per_frame by least
squares, and prints "fixed_ms per_frame_us three_minute_ms empty_ms", where empty_ms is a run on
an empty input (loading the program and its libraries, then exiting).
   verifier_cost.py VERIFIER REPLAY..."""
import resource
import subprocess
import sys


def cpu_ms(verifier, path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(path, "rb") as replay:
        out = subprocess.run([verifier], stdin=replay, capture_output=True, check=False).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out.decode().split("\n"), used * 1000


verifier, replays = sys.argv[1], sys.argv[2:]
points = []
for path in replays:
    lines, ms = cpu_ms(verifier, path)
    if lines[0] != "proven":
        sys.exit(f"{path}: {lines[0]} {lines[4] if len(lines) > 4 else ''}")
    points.append((int(lines[2]), ms))
n = len(points)
sx = sum(f for f, _ in points)
sy = sum(c for _, c in points)
sxx = sum(f * f for f, _ in points)
sxy = sum(f * c for f, c in points)
per_frame = (n * sxy - sx * sy) / (n * sxx - sx * sx)
fixed = (sy - per_frame * sx) / n
empty = sum(cpu_ms(verifier, "/dev/null")[1] for _ in range(10)) / 10
print(f"{fixed:.1f} {per_frame * 1000:.2f} {fixed + 5400 * per_frame:.1f} {empty:.1f}")
