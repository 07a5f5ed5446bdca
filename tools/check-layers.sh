#!/usr/bin/env bash
# The DSP layer must stay GUI-free: no GUI module or editor header under its folders; and no code calls
# the JUCE functions that open things through a shell.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
dirs=(processor/cube processor/dsp engines mix/dsp vox/dsp viz/analysis)
existing=()
for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
if [ ${#existing[@]} -gt 0 ] && grep -rnE '#include *[<"](juce_gui_basics|juce_gui_extra|juce_graphics|juce_audio_utils|editor/|visuals/|mix/ui/|vox/ui/|viz/ui/|presets/ui/)' "${existing[@]}"; then
    echo "GUI include in the DSP layer" >&2
    exit 1
fi
# On Linux these JUCE calls hand their argument to a shell; links and folders open through
# platform/DesktopOpener instead.
sources=()
for d in app editor engines mix platform presets processor services visuals viz vox; do [ -d "$d" ] && sources+=("$d"); done
if grep -rnwE 'launchInDefaultBrowser|startAsProcess|openDocument|revealToUser' "${sources[@]}" |
    grep -vE '^[^:]+:[0-9]+: *//'; then
    echo "shell-launching JUCE call: open links and folders through platform/DesktopOpener" >&2
    exit 1
fi
