#!/usr/bin/env bash
# Redraws the style sheet's indicator images (ImageMagick) in the palette's colours of
# ui/styles.h: the combo-box arrow in text_secondary, the check-box tick in text_white.
# Each at 1x and 2x for high-density screens. Run after changing those colours.
set -euo pipefail
cd "$(dirname "$0")"
arrow='#64748B'
tick='#FFFFFF'
convert -size 10x6 xc:none -fill "$arrow" -stroke none -draw 'polygon 0,0 10,0 5,6' \
    -strip PNG32:arrow_down.png
convert -size 20x12 xc:none -fill "$arrow" -stroke none -draw 'polygon 0,0 20,0 10,12' \
    -strip PNG32:arrow_down@2x.png
convert -size 12x12 xc:none -fill none -stroke "$tick" -strokewidth 2 \
    -draw 'stroke-linecap round stroke-linejoin round polyline 1.5,6 4.5,9 10.5,3' -strip PNG32:check.png
convert -size 24x24 xc:none -fill none -stroke "$tick" -strokewidth 3.5 \
    -draw 'stroke-linecap round stroke-linejoin round polyline 3,12 9,18 21,6' -strip PNG32:check@2x.png
