#!/usr/bin/env bash
# Each layer includes only what lies below it (cmake/QvLibraries.cmake): the DSP layer and the core include
# no GUI module and no UI folder; the UI folders include no editor header; nothing includes the plug-in
# target's app/. And no code calls the JUCE functions that open things through a shell.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

gui_modules='juce_gui_basics|juce_gui_extra|juce_graphics|juce_audio_utils|juce_opengl'
ui_folders='editor/|visuals/|mix/ui/|vox/ui/|viz/ui/|presets/ui/|platform/ui/|platform/video/'

# The folders' own files (a trailing "/." leaves their sub-folders out), as the layer lists gather them.
sources_of() {
    for d in "$@"; do
        case "$d" in
        */.) [ -d "${d%/.}" ] && find "${d%/.}" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) ;;
        *) [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \) ;;
        esac
    done
    return 0
}

status=0
# Prints the offending lines of the files and fails the check when a file includes the pattern.
reject() {
    local message="$1" pattern="$2"
    shift 2
    local files
    mapfile -t files < <(sources_of "$@")
    [ ${#files[@]} -gt 0 ] || return 0
    if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "${files[@]}"; then
        echo "$message" >&2
        status=1
    fi
}

reject "GUI include in the DSP layer" "$gui_modules|$ui_folders" \
    processor/cube processor/dsp engines mix/dsp vox/dsp viz/analysis
reject "GUI include in the core layer" "$gui_modules|$ui_folders" \
    processor/. platform/. services presets/builtin presets/model presets/packs
reject "editor include in a UI folder" "editor/" \
    platform/ui platform/video visuals presets/ui mix/ui vox/ui viz/ui
reject "include of the plug-in target's app/" "app/" \
    processor platform services presets engines mix vox viz editor visuals tests bench
[ $status -eq 0 ] || exit 1

# On Linux these JUCE calls hand their argument to a shell; links and folders open through
# platform/DesktopOpener instead.
sources=()
for d in app editor engines mix platform presets processor services visuals viz vox; do [ -d "$d" ] && sources+=("$d"); done
if grep -rnwE 'launchInDefaultBrowser|startAsProcess|openDocument|revealToUser' "${sources[@]}" |
    grep -vE '^[^:]+:[0-9]+: *//'; then
    echo "shell-launching JUCE call: open links and folders through platform/DesktopOpener" >&2
    exit 1
fi
