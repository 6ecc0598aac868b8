#!/usr/bin/env python3
"""Watches submissions reach their verdict: polls GET /api/submissions/<id> for the ids (the
replays' SHA-256, in the order they are sent) every few milliseconds, and prints "id ms state"
(the Unix milliseconds at which the verdict was first seen) for each one that leaves pending.
Only ids near the ones already seen are asked for, so the polling stays light.
   poll.py BASE_URL IDS_FILE TIMEOUT_SECONDS [WINDOW]"""
import http.client
import json
import sys
import time
import urllib.parse

base, ids_file, timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
window = int(sys.argv[4]) if len(sys.argv) > 4 else 16
ids = [line.split()[0] for line in open(ids_file) if line.strip()]
url = urllib.parse.urlparse(base)
conn = http.client.HTTPConnection(url.hostname, url.port, timeout=10)
final = {}
seen_up_to = -1
deadline = time.time() + timeout
last_news = time.time()
# Until every id has its verdict, or every id seen has one and none new came for 3 s (the load
# may end before every replay was sent).
while len(final) < len(ids) and time.time() < deadline:
    start = time.time()
    if len(final) == seen_up_to + 1 and seen_up_to >= 0 and start - last_news > 3:
        break
    for i in range(0, min(len(ids), seen_up_to + 1 + window)):
        if ids[i] in final:
            continue
        conn.request("GET", "/api/submissions/" + ids[i])
        answer = conn.getresponse()
        body = answer.read()
        if answer.status != 200:
            continue
        if i > seen_up_to:
            seen_up_to = i
            last_news = time.time()
        state = json.loads(body).get("state")
        if state != "pending":
            final[ids[i]] = (int(time.time() * 1000), state)
    time.sleep(max(0.0, 0.02 - (time.time() - start)))
for id_, (ms, state) in final.items():
    print(id_, ms, state)
