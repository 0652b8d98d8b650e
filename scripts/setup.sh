#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12: the Debian packages
# (as root, only those missing) and the page's npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(cmake ninja-build g++ pkg-config libwebkit2gtk-4.1-dev libsecret-1-dev libcurl4-openssl-dev
  nlohmann-json3-dev libsodium-dev libssl-dev libre2-dev libicu-dev libbrotli-dev libarchive-dev libglib2.0-bin xvfb xauth dbus
  gnome-keyring imagemagick x11-utils fonts-noto-core fonts-noto-cjk)
test_packages=(googletest libgtest-dev libbenchmark-dev clang curl libclang-rt-14-dev webkit2gtk-driver dbus-x11
  minisign openssl python3-tomlkit util-linux rapidjson-dev libtomlplusplus-dev)

packages=("${build_packages[@]}")
[ "${1:-}" = "--test" ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

command -v npm >/dev/null || { echo "Node.js and npm are needed (they come with this machine)" >&2; exit 1; }
if [ ! -d frontend/node_modules ] || [ frontend/package-lock.json -nt frontend/node_modules/.package-lock.json ]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi
