#!/usr/bin/env bash
# Fetches the embedded typefaces (TrueType, SIL Open Font License) from the npm registry into
# resources/fonts/, each with its licence text. Run by hand when a font is to be updated.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/resources/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"

# package  file inside the package  name in resources/fonts
fonts=(
    "dotgothic16 400Regular/DotGothic16_400Regular.ttf DotGothic16-Regular"
    "chakra-petch 700Bold/ChakraPetch_700Bold.ttf ChakraPetch-Bold"
    "lilita-one 400Regular/LilitaOne_400Regular.ttf LilitaOne-Regular"
    "shrikhand 400Regular/Shrikhand_400Regular.ttf Shrikhand-Regular"
    "titan-one 400Regular/TitanOne_400Regular.ttf TitanOne-Regular"
    "vt323 400Regular/VT323_400Regular.ttf VT323-Regular"
    "patrick-hand 400Regular/PatrickHand_400Regular.ttf PatrickHand-Regular"
    "gochi-hand 400Regular/GochiHand_400Regular.ttf GochiHand-Regular"
)

for entry in "${fonts[@]}"; do
    read -r package file name <<<"$entry"
    (cd "$work" && npm pack --silent "@expo-google-fonts/$package" >/dev/null)
    mkdir -p "$work/$package"
    tar xzf "$work"/expo-google-fonts-"$package"-*.tgz -C "$work/$package"
    cp "$work/$package/package/$file" "$dest/$name.ttf"
    cp "$work/$package/package/LICENSE_FONT" "$dest/$name.OFL.txt"
    echo "$name.ttf ($(stat -c %s "$dest/$name.ttf") bytes)"
done
