#!/usr/bin/env python3
"""The verifier's cost, as the service runs it: one serving process (helixir-verifier --serve)
that forks a child per replay.

   verifier_cost.py cost VERIFIER REPLAY...
     CPU time (user + system, from getrusage, so a busy machine does not inflate it) of each
     replay's child: a serving process given that replay, less one given none. Fits
     cost = fixed + frames x per_frame by least squares and prints
     "fixed_ms per_frame_us three_minute_ms serving_start_ms oneshot_empty_ms", the last two
     being a serving process that judges nothing (loaded once per worker) and the program run
     once on an empty input (what every replay cost before it was served).
   verifier_cost.py rate VERIFIER P REPLAY...
     Elapsed time: P serving processes, side by side, judge every replay once; prints the
     replays proven a second."""
import resource
import struct
import subprocess
import sys
import threading
import time

ENV = {"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}


class Serving:
    def __init__(self, verifier):
        self.process = subprocess.Popen([verifier, "--serve", "30", "30000"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=ENV)

    def judge(self, replay):
        self.process.stdin.write(struct.pack("<I", len(replay)) + replay)
        self.process.stdin.flush()
        size = struct.unpack("<I", self.process.stdout.read(4))[0]
        lines = self.process.stdout.read(size).decode().split("\n")
        if lines[0] != "exit 0" or lines[1] != "proven":
            sys.exit(f"not proven: {' / '.join(lines)}")
        return int(lines[3])

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def cpu_ms(work):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = work()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return result, ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1000


def served(verifier, replay):
    serving = Serving(verifier)
    frames = serving.judge(replay) if replay is not None else 0
    serving.close()
    return frames


def cost(verifier, paths):
    start = sum(cpu_ms(lambda: served(verifier, None))[1] for _ in range(10)) / 10
    points = []
    for path in paths:
        with open(path, "rb") as f:
            replay = f.read()
        frames, ms = cpu_ms(lambda: served(verifier, replay))
        points.append((frames, ms - start))
    n = len(points)
    sx = sum(f for f, _ in points)
    sy = sum(c for _, c in points)
    sxx = sum(f * f for f, _ in points)
    sxy = sum(f * c for f, c in points)
    per_frame = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    fixed = (sy - per_frame * sx) / n

    def oneshot_empty():
        subprocess.run([verifier], stdin=subprocess.DEVNULL, capture_output=True, check=False, env=ENV)

    empty = sum(cpu_ms(oneshot_empty)[1] for _ in range(10)) / 10
    print(f"{fixed:.1f} {per_frame * 1000:.2f} {fixed + 5400 * per_frame:.1f} {start:.1f} {empty:.1f}")


def rate(verifier, parallel, paths):
    replays = []
    for path in paths:
        with open(path, "rb") as f:
            replays.append(f.read())
    servers = [Serving(verifier) for _ in range(parallel)]
    lock = threading.Lock()

    def work(serving):
        while True:
            with lock:
                if not replays:
                    return
                replay = replays.pop()
            serving.judge(replay)

    count = len(replays)
    begun = time.monotonic()
    threads = [threading.Thread(target=work, args=(s,)) for s in servers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - begun
    for s in servers:
        s.close()
    print(f"{count / elapsed:.2f}")


if sys.argv[1] == "cost":
    cost(sys.argv[2], sys.argv[3:])
elif sys.argv[1] == "rate":
    rate(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
else:
    sys.exit(__doc__)
