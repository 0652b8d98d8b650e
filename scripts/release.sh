#!/usr/bin/env bash
# Makes a release for the update feed:
#   scripts/release.sh VERSION KEYFILE
# Builds the Release executable, asks it for its version and the public key it trusts
# (`vellumcrest-desktop --release-info`, which starts nothing) and refuses a release they
# do not fit, lays out the installed folder with its install manifest, packs it as
# vellumcrest-desktop_VERSION_linux-x86_64.tar.gz, signs the archive with minisign and the
# secret key KEYFILE (the trusted comment names the version), checks the signature with
# the executable's key, and writes the feed manifest latest.json. Nothing is uploaded.
# The same commit, executable and key give the same bytes: every time in the outputs is
# SOURCE_DATE_EPOCH, and the archive's owners and order are fixed.
#
# Optional settings, from the environment:
#   SOURCE_DATE_EPOCH      the release's time, in seconds since 1970 (default: the time of
#                          the checkout's commit)
#   VC_RELEASE_OUT         the output folder (default: build-release/release-VERSION)
#   VC_RELEASE_URL         the https folder the archive is served from
#                          (default: https://vellumcrest.ai/desktop/download)
#   VC_RELEASE_EXECUTABLE  an executable built already, shipped as it is instead of
#                          building one; it is checked, laid out, packed and signed exactly
#                          the same way. The test executable (its key and version come from
#                          its environment) is shipped only to a folder other than the
#                          default one: the end-to-end tests ship it with a throw-away key.
set -euo pipefail

die() { echo "release: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: scripts/release.sh VERSION KEYFILE"
version=$1
# Paths given by the caller are read from the caller's folder.
keyfile=$(realpath -m -- "$2")
given_executable=${VC_RELEASE_EXECUTABLE:+$(realpath -m -- "$VC_RELEASE_EXECUTABLE")}
given_out=${VC_RELEASE_OUT:+$(realpath -m -- "$VC_RELEASE_OUT")}
cd "$(dirname "$0")/.."
repo=$(pwd -P)

# A semantic version, as the updater reads it: no leading "v", no leading zeros.
num='(0|[1-9][0-9]*)'
ident='(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)'
semver="^$num\.$num\.$num(-$ident(\.$ident)*)?(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?$"
[[ $version =~ $semver ]] || die "not a semantic version: $version"
[ -r "$keyfile" ] || die "cannot read the secret key file: $keyfile"
# A secret key inside the checkout is one `git add` away from being published.
case "$keyfile/" in
  "$repo"/*) die "the secret key file is inside the repository; keep it elsewhere: $keyfile" ;;
esac
command -v minisign >/dev/null || die "minisign is not installed (Debian package minisign)"

production_url=https://vellumcrest.ai/desktop/download
base_url=${VC_RELEASE_URL:-$production_url}
base_url=${base_url%/}
[[ $base_url =~ ^https://[^[:space:]\"\\]+$ ]] || die "the archive's folder is no https URL: $base_url"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null) ||
    die "no commit to take the release's time from; set SOURCE_DATE_EPOCH"
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH is no number of seconds: $SOURCE_DATE_EPOCH"
export SOURCE_DATE_EPOCH

out=${given_out:-$PWD/build-release/release-$version}
name="vellumcrest-desktop_${version}_linux-x86_64.tar.gz"
executable_name=vellumcrest-desktop
manifest_name=.vellumcrest-install
# The release key: the public key the sources build in.
release_key=$(sed -n '/update_public_key()/,/;/p' src/lib/brand_release.cpp | grep -o '"[^"]*"' | tr -d '"\n')

# The executable: built here, in the release preset, unless one is given.
if [ -n "$given_executable" ]; then
  executable=$given_executable
  [ -f "$executable" ] && [ -x "$executable" ] || die "not an executable file: $executable"
else
  # Checked before the long build; the executable's own answer below decides.
  compiled=$(sed -nE 's/.*kAppVersion = "([^"]*)".*/\1/p' src/core/brand/brand.hpp)
  [ "$compiled" = "$version" ] ||
    die "the sources say version $compiled (src/core/brand/brand.hpp); release that, or change it there first"
  scripts/setup.sh
  cmake --preset release -DVC_BUILD_TESTS=OFF >/dev/null
  cmake --build --preset release --target vellumcrest-desktop
  executable=build-release/vellumcrest-desktop
fi

# What the executable says of itself: a release that calls itself another version would
# be offered again at every check (or never), and one that trusts another key than the
# one the archive is signed for can never update again.
info=$(env -u DISPLAY -u WAYLAND_DISPLAY "$executable" --release-info </dev/null 2>/dev/null) ||
  die "the executable does not tell its version and key (--release-info): $executable"
field() { sed -n "s/^$1 //p" <<<"$info"; }
shipped_version=$(field version)
pubkey=$(field update-public-key)
build=$(field build)
[ "$shipped_version" = "$version" ] ||
  die "the executable is version ${shipped_version:-unknown}, not $version: $executable"
case "$build" in
  release)
    [ "$pubkey" = "$release_key" ] ||
      die "the executable trusts another key than the release key in src/lib/brand_release.cpp" ;;
  test)
    [ "$base_url" != "$production_url" ] ||
      die "the test executable is never shipped to $production_url" ;;
  *) die "the executable names no build (release or test): $executable" ;;
esac
key_line=$(printf %s "$pubkey" | base64 -d 2>/dev/null | sed -n 2p) || true
[ -n "$key_line" ] || die "the public key the executable trusts does not decode"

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

# Everything is made in the stage and moved out only once the signature verifies. Names
# sorted, one time for every entry, owner and group 0, no name or time in the gzip header.
archive="$stage/$name"
tar --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  -cf - -C "$stage" vellumcrest-desktop | gzip -9 -n >"$archive"

comment=$(printf 'timestamp:%s\tfile:%s\tversion:%s' "$SOURCE_DATE_EPOCH" "$name" "$version")
minisign -S -s "$keyfile" -m "$archive" -x "$archive.minisig" -t "$comment" >/dev/null
minisign -V -q -P "$key_line" -m "$archive" -x "$archive.minisig" >/dev/null ||
  die "the signature does not verify with the public key the executable trusts; see README (Development)"

signature=$(base64 -w0 "$archive.minisig")
printf '{"version":"%s","pub_date":"%s","platforms":{"linux-x86_64":{"url":"%s","signature":"%s"}}}\n' \
  "$version" "$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)" "$base_url/$name" "$signature" \
  >"$stage/latest.json"
mv -f "$archive" "$archive.minisig" "$stage/latest.json" "$out/"

echo "Release $version in $out:"
echo "  $name and $name.minisig: serve the archive at $base_url/$name"
echo "  latest.json: the feed manifest, served at the update feed's URL"
