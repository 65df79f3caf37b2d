#!/bin/sh
# Renders the drawings into the PNG files that the program is built with:
#   icon.svg      -> icon.png (32 x 32, 16 colours) and the desktop theme's
#                    hicolor/<size>x<size>/apps/moruvex2.png
#   satellite.svg -> satellite.png (174 x 150, 256 colours), the main window's picture
# The PNG files are kept in the repository, so building needs none of these tools.
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert (imagemagick).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
RSVG=${RSVG:-rsvg-convert}
CONVERT=${CONVERT:-/usr/bin/convert}

for tool in "$RSVG" "$CONVERT"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "render.sh: $tool is missing (apt-get install librsvg2-bin imagemagick)" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# render SVG WIDTH HEIGHT COLOURS OUT: full-colour rendering, then a fixed palette
# without dithering, so that the flat faces stay flat; no time stamps in the file.
render() {
  "$RSVG" -w "$2" -h "$3" "$here/$1" -o "$tmp/full.png"
  "$CONVERT" "$tmp/full.png" -alpha off +dither -colors "$4" -strip "PNG8:$5"
}

render satellite.svg 174 150 256 "$here/satellite.png"
render icon.svg 32 32 16 "$here/icon.png"

# The desktop theme's sizes. 32 is the program's own 16-colour icon; the
# others are drawn from the same picture in full colour.
for size in 16 22 24 48 64 128 256; do
  dir="$here/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  "$RSVG" -w "$size" -h "$size" "$here/icon.svg" -o "$tmp/full.png"
  "$CONVERT" "$tmp/full.png" -alpha off -strip "PNG24:$dir/moruvex2.png"
done
mkdir -p "$here/hicolor/32x32/apps"
cp "$here/icon.png" "$here/hicolor/32x32/apps/moruvex2.png"
