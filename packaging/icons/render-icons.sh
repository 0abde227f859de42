#!/bin/bash
# Renders the PNG sizes of the program's icon from its SVG. The PNGs are committed, so the build needs no SVG
# renderer; run this after changing marconi-eeprom.svg (needs rsvg-convert: apt-get install -y librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 24 32 48 64 128 256)
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons.sh: rsvg-convert is missing (apt-get install -y librsvg2-bin)" >&2
  exit 1
fi
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" marconi-eeprom.svg --output "marconi-eeprom-$size.png"
done
echo "rendered ${sizes[*]} px"
