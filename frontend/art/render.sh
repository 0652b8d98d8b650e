#!/usr/bin/env bash
# Renders the raster images of the page from their drawings here (gdk-pixbuf's SVG loader,
# then ImageMagick drops the metadata). Run after changing a drawing; commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
render() {  # drawing, size, output
  gdk-pixbuf-thumbnailer -s "$2" "file://$PWD/$1" "/tmp/vc-art-$$.png"
  convert "/tmp/vc-art-$$.png" -strip -define png:compression-level=9 "PNG32:../public/$3"
  rm -f "/tmp/vc-art-$$.png"
}
render logo.svg 180 logo.png
render setup-claudecode.svg 126 setup-claudecode.png
render setup-codex.svg 126 setup-codex.png
render setup-opencode.svg 126 setup-opencode.png
render setup-claudedesktop.svg 126 setup-claudedesktop.png
render setup-kimi.svg 128 setup-kimi.png
render setup-cherry.svg 256 setup-cherry.png
render setup-antigravity.svg 276 setup-antigravity.png
