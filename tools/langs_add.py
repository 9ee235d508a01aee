#!/usr/bin/env python3
"""Add one translation key: langs_add.py KEY ZH JA [EN]

EN is written only when the English text differs from the key. Merges under a
lock so several people can add keys at once; key order is kept.
"""
import fcntl, json, os, sys
from collections import OrderedDict

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "langs")

def merge(lang, key, text):
    path = os.path.join(root, lang + ".json")
    with open(path, "r+", encoding="utf-8") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        data = json.load(f, object_pairs_hook=OrderedDict)
        data[key] = text
        f.seek(0)
        f.truncate()
        json.dump(data, f, ensure_ascii=False, indent=2)
        f.write("\n")

def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    key, zh, ja = sys.argv[1:4]
    merge("zh", key, zh)
    merge("ja", key, ja)
    if len(sys.argv) == 5 and sys.argv[4] != key:
        merge("en", key, sys.argv[4])

main()
