#!/usr/bin/env bash
# Renders the program icon (data/desktop/tavro.svg) into the PNG sizes of the
# hicolor icon theme. The PNGs are committed; run this after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/desktop"
for s in 16 32 48 64 128 256; do
  rsvg-convert -w "$s" -h "$s" tavro.svg -o "tavro-$s.png"
done
