# One configuration change as a whole process, with Python tomlkit: read, parse, set the
# key, render, write.   /usr/bin/python3 tomlkit_edit_once.py <in> <out> <dotted.path> <value>
import sys

import tomlkit

src, dst, dotted, value = sys.argv[1:5]
with open(src, encoding='utf-8') as f:
    doc = tomlkit.parse(f.read())
keys = dotted.split('.')
at = doc
for k in keys[:-1]:
    at = at.setdefault(k, tomlkit.table())
at[keys[-1]] = value
with open(dst, 'w', encoding='utf-8') as f:
    f.write(tomlkit.dumps(doc))
