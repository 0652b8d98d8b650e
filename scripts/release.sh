#!/usr/bin/env bash
# Makes a release for the update feed:
#   scripts/release.sh VERSION KEYFILE
# Builds the Release executable, lays out the installed folder with its install manifest,
# packs it as vellumcrest-desktop_VERSION_linux-x86_64.tar.gz, signs the archive with
# minisign and the secret key KEYFILE (the trusted comment names the version), checks the
# signature against the public key the shipped executable trusts, and writes the feed
# manifest latest.json. Nothing is uploaded.
#
# Optional settings, from the environment:
#   VC_RELEASE_OUT         the output folder (default: build-release/release-VERSION)
#   VC_RELEASE_URL         the https folder the archive is served from
#                          (default: https://vellumcrest.ai/desktop/download)
#   VC_RELEASE_EXECUTABLE  an executable built already, shipped as it is instead of
#                          building one; the layout, manifest, archive and signature are
#                          made exactly the same way (the tests ship their test executable)
#   VC_RELEASE_PUBKEY      the public key the shipped executable trusts, Base64 of the
#                          minisign public-key file (default: the release brand's own, in
#                          src/lib/brand_release.cpp)
set -euo pipefail

die() { echo "release: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: scripts/release.sh VERSION KEYFILE"
version=$1
# Paths given by the caller are read from the caller's folder.
keyfile=$(realpath -m -- "$2")
given_executable=${VC_RELEASE_EXECUTABLE:+$(realpath -m -- "$VC_RELEASE_EXECUTABLE")}
given_out=${VC_RELEASE_OUT:+$(realpath -m -- "$VC_RELEASE_OUT")}
cd "$(dirname "$0")/.."

# A semantic version, as the updater reads it: no leading "v", no leading zeros.
num='(0|[1-9][0-9]*)'
ident='(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)'
semver="^$num\.$num\.$num(-$ident(\.$ident)*)?(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?$"
[[ $version =~ $semver ]] || die "not a semantic version: $version"
[ -r "$keyfile" ] || die "cannot read the secret key file: $keyfile"
command -v minisign >/dev/null || die "minisign is not installed (Debian package minisign)"

base_url=${VC_RELEASE_URL:-https://vellumcrest.ai/desktop/download}
base_url=${base_url%/}
[[ $base_url =~ ^https://[^[:space:]\"\\]+$ ]] || die "the archive's folder is no https URL: $base_url"

out=${given_out:-$PWD/build-release/release-$version}
name="vellumcrest-desktop_${version}_linux-x86_64.tar.gz"
executable_name=vellumcrest-desktop
manifest_name=.vellumcrest-install

# The executable: built here, in the release preset, unless one is given.
if [ -n "$given_executable" ]; then
  executable=$given_executable
  [ -f "$executable" ] && [ -x "$executable" ] || die "not an executable file: $executable"
else
  # The running version is compiled in; a release under another number would offer itself
  # again at every check.
  compiled=$(sed -nE 's/.*kAppVersion = "([^"]*)".*/\1/p' src/core/brand/brand.hpp)
  [ "$compiled" = "$version" ] ||
    die "the sources say version $compiled (src/core/brand/brand.hpp); release that, or change it there first"
  scripts/setup.sh
  cmake --preset release -DVC_BUILD_TESTS=OFF >/dev/null
  cmake --build --preset release --target vellumcrest-desktop
  executable=build-release/vellumcrest-desktop
fi

# The key the executable checks every update against: the signature must verify with it.
pubkey=${VC_RELEASE_PUBKEY:-$(sed -n '/update_public_key()/,/;/p' src/lib/brand_release.cpp |
  grep -o '"[^"]*"' | tr -d '"\n')}
key_line=$(printf %s "$pubkey" | base64 -d 2>/dev/null | sed -n 2p) || true
[ -n "$key_line" ] || die "the trusted public key does not decode"

mkdir -p "$out"
stage=$(mktemp -d "$out/.stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT

# The installed folder as it ships: the executable and the manifest, which lists every
# file of the release (itself included), one relative path a line, sorted byte-wise.
top="$stage/vellumcrest-desktop"
mkdir -m 0755 "$top"
install -m 0755 "$executable" "$top/$executable_name"
(
  cd "$top"
  { find . -type f -printf '%P\n'; echo "$manifest_name"; } | LC_ALL=C sort >"$stage/manifest"
)
install -m 0644 "$stage/manifest" "$top/$manifest_name"

# Everything is made in the stage and moved out only once the signature verifies.
archive="$stage/$name"
tar --sort=name --owner=0 --group=0 --numeric-owner -czf "$archive" -C "$stage" vellumcrest-desktop

comment=$(printf 'timestamp:%s\tfile:%s\tversion:%s' "$(date +%s)" "$name" "$version")
minisign -S -s "$keyfile" -m "$archive" -x "$archive.minisig" -t "$comment" >/dev/null
minisign -V -q -P "$key_line" -m "$archive" -x "$archive.minisig" >/dev/null ||
  die "the signature does not verify with the public key the executable trusts; see README (Development)"

signature=$(base64 -w0 "$archive.minisig")
printf '{"version":"%s","pub_date":"%s","platforms":{"linux-x86_64":{"url":"%s","signature":"%s"}}}\n' \
  "$version" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$base_url/$name" "$signature" >"$stage/latest.json"
mv -f "$archive" "$archive.minisig" "$stage/latest.json" "$out/"

echo "Release $version in $out:"
echo "  $name and $name.minisig: serve the archive at $base_url/$name"
echo "  latest.json: the feed manifest, served at the update feed's URL"
