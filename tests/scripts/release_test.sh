#!/usr/bin/env bash
# scripts/release.sh with a throw-away key and a stand-in executable: the archive holds the
# installed folder with its manifest and nothing else, the signature verifies with the
# public key alone and names the version and file, the feed manifest points at the archive;
# what cannot make a sound release is refused and leaves nothing in the output folder.
#   tests/scripts/release_test.sh <scripts/release.sh>
set -uo pipefail
release=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

minisign -G -W -f -p key.pub -s key.key >/dev/null || fail "minisign -G"
printf '#!/bin/sh\necho stand-in\n' >exe
chmod 0700 exe
export VC_RELEASE_EXECUTABLE=exe VC_RELEASE_PUBKEY=$(base64 -w0 key.pub)
name=vellumcrest-desktop_1.2.0_linux-x86_64.tar.gz

VC_RELEASE_OUT=out VC_RELEASE_URL=https://example.test/dl/ "$release" 1.2.0 key.key >log 2>&1 ||
  fail "a sound release failed: $(cat log)"
[ "$(ls -A out | tr '\n' ' ')" = "latest.json $name $name.minisig " ] || fail "out holds: $(ls -A out)"

listing=$(tar -tvzf "out/$name" | awk '{print $1, $2, $6}')
expected="drwxr-xr-x 0/0 vellumcrest-desktop/
-rw-r--r-- 0/0 vellumcrest-desktop/.vellumcrest-install
-rwxr-xr-x 0/0 vellumcrest-desktop/vellumcrest-desktop"
[ "$listing" = "$expected" ] || fail "the archive holds: $listing"
manifest=$(tar -xOzf "out/$name" vellumcrest-desktop/.vellumcrest-install)
[ "$manifest" = $'.vellumcrest-install\nvellumcrest-desktop' ] || fail "the manifest reads: $manifest"
[ "$(tar -xOzf "out/$name" vellumcrest-desktop/vellumcrest-desktop)" = "$(cat exe)" ] || fail "another executable"

verified=$(minisign -V -p key.pub -m "out/$name" 2>&1) || fail "the signature does not verify: $verified"
comment=$(sed -n 's/^Trusted comment: //p' <<<"$verified")
IFS=$'\t' read -r -a fields <<<"$comment"
[ "${#fields[@]}" = 3 ] && [[ ${fields[0]} =~ ^timestamp:[0-9]+$ ]] && [ "${fields[1]}" = "file:$name" ] &&
  [ "${fields[2]}" = "version:1.2.0" ] || fail "the trusted comment reads: $comment"

python3 - "$name" <<'EOF' || fail "the feed manifest: $(cat out/latest.json)"
import base64, json, re, sys
name = sys.argv[1]
feed = json.load(open("out/latest.json"))
assert list(feed) == ["version", "pub_date", "platforms"], feed
assert feed["version"] == "1.2.0"
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", feed["pub_date"])
entry = feed["platforms"]["linux-x86_64"]
assert entry["url"] == "https://example.test/dl/" + name, entry["url"]
assert base64.b64decode(entry["signature"], validate=True) == open("out/" + name + ".minisig", "rb").read()
EOF

# Refused, each before anything reaches its output folder.
refused() {
  local what=$1
  shift
  rm -rf refused
  if env VC_RELEASE_OUT=refused "$@" >log 2>&1; then fail "$what was released"; fi
  [ -z "$(ls -A refused 2>/dev/null)" ] || fail "$what left: $(ls -A refused)"
  grep -q '^release: ' log || fail "$what: no reason given: $(cat log)"
}
refused "a leading v" "$release" v1.2.0 key.key
refused "two numbers" "$release" 1.2 key.key
refused "a leading zero" "$release" 1.02.0 key.key
refused "no key file" "$release" 1.2.0 missing.key
refused "a plain-HTTP folder" VC_RELEASE_URL=http://example.test/dl "$release" 1.2.0 key.key
refused "a key the executable does not trust" VC_RELEASE_PUBKEY= "$release" 1.2.0 key.key
refused "a version the sources do not carry" VC_RELEASE_EXECUTABLE= "$release" 9.9.9 key.key
echo "PASS"
