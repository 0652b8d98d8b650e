#!/usr/bin/env bash
# scripts/release.sh with a throw-away key and a stand-in executable that tells the
# version, key and build it is told to (as `--release-info` of the real one does): the
# archive holds the installed folder with its manifest and nothing else, with fixed times,
# owners and order, so that the same input gives the same bytes; the signature verifies
# with the public key alone and names the version and file; the feed manifest points at
# the archive. What cannot make a sound release (a version or key the executable does not
# carry, a secret key inside the repository, ...) is refused and leaves nothing in the
# output folder. The release executable itself tells its version and key without a
# display, and the checkout's .gitignore keeps the release key's secret half out.
#   tests/scripts/release_test.sh <scripts/release.sh> [<the release executable>]
set -uo pipefail
release=$1
production=${2:-}
repo=$(cd "$(dirname "$release")/.." && pwd -P)
work=$(mktemp -d)
inside=
trap 'rm -rf "$work" ${inside:+"$inside"}' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

minisign -G -W -f -p key.pub -s key.key >/dev/null || fail "minisign -G"
pubkey=$(base64 -w0 key.pub)
release_key=$(sed -n '/update_public_key()/,/;/p' "$repo/src/lib/brand_release.cpp" | grep -o '"[^"]*"' | tr -d '"\n')
app_version=$(sed -nE 's/.*kAppVersion = "([^"]*)".*/\1/p' "$repo/src/core/brand/brand.hpp")
cat >exe <<'EOF'
#!/bin/sh
if [ "$1" = --release-info ]; then
  [ -z "${STAND_IN_SILENT:-}" ] || exit 1
  printf 'version %s\nupdate-public-key %s\nbuild %s\n' "$STAND_IN_VERSION" "$STAND_IN_KEY" "$STAND_IN_BUILD"
  exit 0
fi
echo stand-in
EOF
chmod 0700 exe
export VC_RELEASE_EXECUTABLE=exe STAND_IN_VERSION=1.2.0 STAND_IN_KEY=$pubkey STAND_IN_BUILD=test
unset SOURCE_DATE_EPOCH
name=vellumcrest-desktop_1.2.0_linux-x86_64.tar.gz
epoch=$(git -C "$repo" log -1 --format=%ct) || fail "the checkout has no commit"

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
[ "${#fields[@]}" = 3 ] && [ "${fields[0]}" = "timestamp:$epoch" ] && [ "${fields[1]}" = "file:$name" ] &&
  [ "${fields[2]}" = "version:1.2.0" ] || fail "the trusted comment reads: $comment"

# Every time in the release is the commit's; owners, names and the gzip header are fixed.
python3 - "$name" "$epoch" <<'EOF' || fail "the archive or feed manifest: $(cat out/latest.json)"
import base64, datetime, json, sys, tarfile
name, epoch = sys.argv[1], int(sys.argv[2])
feed = json.load(open("out/latest.json"))
assert list(feed) == ["version", "pub_date", "platforms"], feed
assert feed["version"] == "1.2.0"
when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
assert feed["pub_date"] == when, (feed["pub_date"], when)
entry = feed["platforms"]["linux-x86_64"]
assert entry["url"] == "https://example.test/dl/" + name, entry["url"]
assert base64.b64decode(entry["signature"], validate=True) == open("out/" + name + ".minisig", "rb").read()
header = open("out/" + name, "rb").read(10)
assert header[3] & 0x08 == 0 and header[4:8] == b"\0\0\0\0", header  # no file name, no time
with tarfile.open("out/" + name) as t:
    for m in t.getmembers():
        assert (m.mtime, m.uid, m.gid, m.uname, m.gname) == (epoch, 0, 0, "", ""), (m.name, m.mtime, m.uid, m.uname)
EOF

# The same commit, executable and key give the same bytes, whatever the file times and
# the file-creation mask; another SOURCE_DATE_EPOCH gives that time.
touch -d @86400 exe
(umask 077 && VC_RELEASE_OUT=again VC_RELEASE_URL=https://example.test/dl/ "$release" 1.2.0 key.key >log 2>&1) ||
  fail "the second release failed: $(cat log)"
for f in "$name" "$name.minisig" latest.json; do cmp -s "out/$f" "again/$f" || fail "a second run made another $f"; done
SOURCE_DATE_EPOCH=1700000000 VC_RELEASE_OUT=dated VC_RELEASE_URL=https://example.test/dl/ "$release" 1.2.0 key.key \
  >log 2>&1 || fail "a release with SOURCE_DATE_EPOCH failed: $(cat log)"
[ "$(TZ=UTC tar --full-time -tvzf "dated/$name" | awk '{print $4 "T" $5}' | sort -u)" = "2023-11-14T22:13:20" ] ||
  fail "SOURCE_DATE_EPOCH is not every entry's time: $(TZ=UTC tar --full-time -tvzf "dated/$name")"

# Refused, each before anything reaches its output folder.
refused() {
  local what=$1
  shift
  rm -rf refused
  if env VC_RELEASE_OUT=refused VC_RELEASE_URL=https://example.test/dl "$@" >log 2>&1; then fail "$what was released"; fi
  [ -z "$(ls -A refused 2>/dev/null)" ] || fail "$what left: $(ls -A refused)"
  grep -q '^release: ' log || fail "$what: no reason given: $(cat log)"
}
refused "a leading v" "$release" v1.2.0 key.key
refused "two numbers" "$release" 1.2 key.key
refused "a leading zero" "$release" 1.02.0 key.key
refused "no key file" "$release" 1.2.0 missing.key
refused "a plain-HTTP folder" VC_RELEASE_URL=http://example.test/dl "$release" 1.2.0 key.key
refused "a version the sources do not carry" VC_RELEASE_EXECUTABLE= "$release" 9.9.9 key.key
refused "a version the executable does not carry" STAND_IN_VERSION=1.1.0 "$release" 9.9.8 key.key
refused "an executable that does not tell its version and key" STAND_IN_SILENT=1 "$release" 1.2.0 key.key
refused "an executable that trusts no key" STAND_IN_KEY= "$release" 1.2.0 key.key
refused "a release build that trusts a throw-away key" STAND_IN_BUILD=release "$release" 1.2.0 key.key
refused "a release build signed with another key than it trusts" STAND_IN_BUILD=release STAND_IN_KEY="$release_key" \
  "$release" 1.2.0 key.key
refused "the test executable shipped to the release folder" VC_RELEASE_URL= "$release" 1.2.0 key.key
inside=$(mktemp -d "$repo/.release-test-XXXXXX")
cp key.key "$inside/minisign.key"
refused "a secret key inside the repository" "$release" 1.2.0 "$inside/minisign.key"

# The release executable answers without a display, and what it says is what it was
# built with; a release of it under another version, or signed with another key than
# the one it trusts, is refused.
if [ -n "$production" ]; then
  info=$(env -u DISPLAY -u WAYLAND_DISPLAY "$production" --release-info 2>/dev/null) ||
    fail "the release executable does not answer --release-info"
  [ "$info" = "$(printf 'version %s\nupdate-public-key %s\nbuild release' "$app_version" "$release_key")" ] ||
    fail "the release executable says: $info"
  refused "the release executable under another version" VC_RELEASE_EXECUTABLE="$production" "$release" 9.9.8 key.key
  refused "the release executable signed with a throw-away key" VC_RELEASE_EXECUTABLE="$production" \
    "$release" "$app_version" key.key
fi

# The README's key command at the checkout's top: git leaves the secret half alone.
mkdir checkout && cp "$repo/.gitignore" checkout/ && cd checkout && git init -q . || fail "git init"
minisign -G -W -p minisign.pub -s minisign.key >/dev/null || fail "minisign -G in the checkout"
git add -A || fail "git add"
staged=$(git diff --cached --name-only)
grep -qx minisign.key <<<"$staged" && fail "git add -A takes minisign.key"
grep -qx minisign.pub <<<"$staged" || fail "git add -A leaves the public key out: $staged"
echo "PASS"
