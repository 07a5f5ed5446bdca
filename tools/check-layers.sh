#!/usr/bin/env bash
# The DSP layer must stay GUI-free: no GUI module or editor header under its folders.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
dirs=(processor/cube processor/dsp engines mix/dsp vox/dsp viz/analysis)
existing=()
for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
[ ${#existing[@]} -eq 0 ] && exit 0
if grep -rnE '#include *[<"](juce_gui_basics|juce_gui_extra|juce_graphics|juce_audio_utils|editor/|visuals/|mix/ui/|vox/ui/|viz/ui/|presets/ui/)' "${existing[@]}"; then
    echo "GUI include in the DSP layer" >&2
    exit 1
fi
