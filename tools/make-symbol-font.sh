#!/usr/bin/env bash
# Makes resources/fonts/DejaVuSans-Symbols.ttf, the fallback for the symbols the theme typefaces lack
# (arrows, triangles, hearts, math and punctuation signs), from Debian's DejaVu Sans with fonttools'
# subsetter. Run by hand when the set of symbols is to change.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
pyftsubset "$source_font" \
    --unicodes="U+00A0-00FF,U+2010-205E,U+2190-21FF,U+2200-22FF,U+25A0-25FF,U+2600-26FF,U+2700-27BF" \
    --no-hinting --layout-features='' --drop-tables+=GSUB,GPOS,GDEF,FFTM \
    --output-file="$root/resources/fonts/DejaVuSans-Symbols.ttf"
cp /usr/share/doc/fonts-dejavu-core/copyright "$root/resources/fonts/DejaVuSans-Symbols.LICENSE.txt"
