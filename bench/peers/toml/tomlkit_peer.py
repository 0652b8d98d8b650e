# Peer: Python tomlkit (Debian's python3-tomlkit, run with /usr/bin/python3). Parses a
# file, sets one deep key, renders. Prints the mean milliseconds of one round.
#   /usr/bin/python3 tomlkit_peer.py <file> <rounds> <dotted path> <new value>
import sys
import time

import tomlkit

path, rounds, dotted, value = sys.argv[1], int(sys.argv[2]), sys.argv[3].split('.'), sys.argv[4]
with open(path, encoding='utf-8') as f:
    text = f.read()


def once():
    doc = tomlkit.parse(text)
    at = doc
    for k in dotted[:-1]:
        at = at[k]
    at[dotted[-1]] = value
    return tomlkit.dumps(doc)


if value not in once():
    raise SystemExit('the rendered text lacks the new value')
start = time.perf_counter()
for _ in range(rounds):
    once()
print('%.3f' % ((time.perf_counter() - start) * 1000 / rounds))
