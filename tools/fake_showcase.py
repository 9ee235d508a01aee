#!/usr/bin/env python3
"""A stand-in showcase service on loopback whose answers come after set delays.

    tools/fake_showcase.py PORT [UID=STATUS,SECONDS,BODY ...]

Each argument sets (or replaces) the answer for one UID: the HTTP status, the
seconds before it is sent, and the body: "cards" (hutao, raiden, ganyu),
"cards2" (yelan, xiao), "empty" (a profile that shows no characters),
"garbage" (not JSON), or the path of a file. Any other UID gets 404 at once.
Without arguments it answers as the overlapping tries need:

    100000006  200 after 20 s, three characters
    100000004  200 at once, garbage
    100000007  503 after 20 s
    100000005  200 at once, no characters
    100000008  200 at once, two other characters

Point the app at it with LUMIVANE_SHOWCASE_URL=http://127.0.0.1:PORT, e.g.:

    tools/fake_showcase.py 1460 & LUMIVANE_SHOWCASE_URL=http://127.0.0.1:1460 \\
      LUMIVANE_STEPS="pref:uid=100000006;uid;click:uidImportButton;wait:8000;\\
      type:uidField=100000004;click:uidImportButton;wait:1000;shot:garbage" \\
      tools/screenshot.sh /tmp/tries.png 60 412x915
"""
import json, re, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def entry(avatar_id):
    """A showcased character fully equipped: five artifacts and a weapon."""
    mains = ["FIGHT_PROP_HP", "FIGHT_PROP_ATTACK", "FIGHT_PROP_ATTACK_PERCENT",
             "FIGHT_PROP_FIRE_ADD_HURT", "FIGHT_PROP_CRITICAL_HURT"]
    subs = [{"appendPropId": "FIGHT_PROP_CRITICAL", "statValue": 7.0},
            {"appendPropId": "FIGHT_PROP_ATTACK", "statValue": 33}]
    equip = [{"itemId": 1, "flat": {"itemType": "ITEM_RELIQUARY",
                                    "reliquaryMainstat": {"mainPropId": m, "statValue": 46.6},
                                    "reliquarySubstats": subs}} for m in mains]
    equip.append({"itemId": 2, "flat": {"itemType": "ITEM_WEAPON"}})
    return {"avatarId": avatar_id, "propMap": {}, "equipList": equip}


def profile(*ids):
    return json.dumps({"playerInfo": {"nickname": "Tester", "level": 60},
                       "avatarInfoList": [entry(i) for i in ids], "ttl": 60}).encode()


BODIES = {
    "cards": profile(10000046, 10000052, 10000037),
    "cards2": profile(10000060, 10000026),
    "empty": json.dumps({"playerInfo": {"nickname": "Tester", "level": 57}, "ttl": 60}).encode(),
    "garbage": b"<html><body>Service busy</body></html>",
}

ANSWERS = {
    "100000006": (200, 20.0, "cards"),
    "100000004": (200, 0.0, "garbage"),
    "100000007": (503, 20.0, "{}"),
    "100000005": (200, 0.0, "empty"),
    "100000008": (200, 0.0, "cards2"),
}


def body_of(name):
    if name in BODIES:
        return BODIES[name]
    if name.startswith("{"):
        return name.encode()
    with open(name, "rb") as f:
        return f.read()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        m = re.fullmatch(r"/u/(\d*)/__data\.json", self.path)
        status, delay, body = ANSWERS.get(m.group(1) if m else None, (404, 0.0, "{}"))
        data = body_of(body)
        self.log_message("%s: %d after %.1f s", self.path, status, delay)
        time.sleep(delay)
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
        except OSError:
            pass  # the app gave the request up
        self.close_connection = True


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    port = int(sys.argv[1])
    for arg in sys.argv[2:]:
        uid, _, spec = arg.partition("=")
        status, seconds, body = spec.split(",", 2)
        ANSWERS[uid] = (int(status), float(seconds), body)
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
