#!/usr/bin/env python3
"""A cold single edit of a realistic 50 KB configuration file, each side a whole process:
read the file, set one value, write the result. Ours (build-bench/bench/edit_once, the
document layer the engine uses) against jsonc-parser (JSON with comments) and against
toml-patch and tomlkit (TOML). The runs alternate, so a drift of the machine's speed hits
every side alike; the figure is the median wall time and the ratio of medians.

    bench/cold_edit.py [build folder, default build-bench] [runs, default 31]

The peers need `npm ci` in bench/peers/jsonc and bench/peers/toml, and python3-tomlkit.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'build-bench')
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 31
ours = os.path.join(build, 'bench', 'edit_once')


def jsonc_settings(target=50 * 1024):
    """An editor's settings file as people keep them: grouped keys, comments above and
    beside values, nested objects, arrays, a trailing comma here and there."""
    out = ['// Settings, kept by hand.\n{\n']
    n = 0
    while sum(map(len, out)) < target:
        out.append(f'  // --- Group {n}: what these options are for, in a sentence or two,\n')
        out.append('  //     with a second line of explanation.\n')
        out.append(f'  "group{n}.enabled": {"true" if n % 2 else "false"},\n')
        out.append(f'  "group{n}.fontSize": {12 + n % 6}, // points\n')
        out.append(f'  "group{n}.exclude": ["**/node_modules", "**/.git", "**/dist-{n}"],\n')
        out.append(f'  "group{n}.options": {{\n    "mode": "auto", /* or "manual" */\n'
                   f'    "limit": {n * 7},\n    "paths": {{ "home": "~/work/{n}", "cache": "/tmp/c{n}", }},\n  }},\n')
        n += 1
    out.append('  "env": {\n    "EDITOR": "vim" // the user\'s own\n  }\n}\n')
    return ''.join(out)


def toml_config(target=50 * 1024):
    """A coding tool's config: top keys, profiles, providers and many tool servers, with
    comments and blank lines between sections."""
    out = ['# Tool configuration, edited by hand.\nmodel = "o4-mini"\napproval_policy = "on-request"\n\n']
    n = 0
    while sum(map(len, out)) < target:
        out.append(f'# Server {n}: started on demand.\n[mcp_servers.server{n}]\n'
                   f'command = "npx"\nargs = ["-y", "@example/server-{n}", "--port", "{9000 + n}"]\n'
                   f'env = {{ API_HOST = "https://host{n}.example.com", TIMEOUT = "{n % 60}" }}\n'
                   f'startup_timeout_ms = {1000 + n}  # slow machines\n\n'
                   f'[profiles.p{n}]\nmodel = "model-{n}"\nmodel_reasoning_effort = "medium"\n\n')
        n += 1
    out.append('[model_providers.local]\nname = "Local"\nbase_url = "http://localhost:8080/v1"\n')
    return ''.join(out)


def median_ms(cmd, results, key):
    t0 = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    results.setdefault(key, []).append((time.perf_counter() - t0) * 1000)


def main():
    tmp = tempfile.mkdtemp(prefix='vc-cold-edit-')
    jpath = os.path.join(tmp, 'settings.json')
    tpath = os.path.join(tmp, 'config.toml')
    with open(jpath, 'w') as f:
        f.write(jsonc_settings())
    with open(tpath, 'w') as f:
        f.write(toml_config())
    out = os.path.join(tmp, 'out')
    jkey, tkey, value = 'env.ANTHROPIC_BASE_URL', 'model_providers.vellumcrest.base_url', 'https://api.example.com'
    sides = {
        'json ours': [ours, 'json', jpath, out, jkey, value],
        'json jsonc-parser': ['node', os.path.join(here, 'peers/jsonc/edit_once.mjs'), jpath, out, jkey, value],
        'toml ours': [ours, 'toml', tpath, out, tkey, value],
        'toml toml-patch': ['node', os.path.join(here, 'peers/toml/edit_once.mjs'), tpath, out, tkey, value],
        'toml tomlkit': ['/usr/bin/python3', os.path.join(here, 'peers/toml/tomlkit_edit_once.py'), tpath, out, tkey,
                         value],
    }
    for cmd in sides.values():  # warm the page cache and check every side works
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            assert value in f.read(), cmd
    results = {}
    for _ in range(runs):
        for name, cmd in sides.items():
            median_ms(cmd, results, name)
    med = {k: statistics.median(v) for k, v in results.items()}
    print(f'cold single edit, whole process, median of {runs} alternating runs '
          f'(settings.json {os.path.getsize(jpath)} B, config.toml {os.path.getsize(tpath)} B)')
    for name, ms in med.items():
        fmt = name.split()[0]
        ratio = med[f'{fmt} ours'] / ms if not name.endswith('ours') else 1.0
        print(f'  {name:20s} {ms:8.2f} ms   ours/peer {ratio:5.2f}')


if __name__ == '__main__':
    main()
