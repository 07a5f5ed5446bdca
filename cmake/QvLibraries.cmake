# The layers: qv_platform and qv_dsp (no GUI) -> qv_core (processor, presets, services) -> qv_ui.
# Sources are gathered per folder so a new file only needs to be placed in its layer's folder.
# A folder named with a trailing "/." contributes only its own files, not its sub-folders.
function(qv_collect out)
    set(files)
    foreach(dir IN LISTS ARGN)
        if(dir MATCHES "/\\.$")
            string(REGEX REPLACE "/\\.$" "" flat "${dir}")
            file(GLOB found CONFIGURE_DEPENDS
                "${PROJECT_SOURCE_DIR}/${flat}/*.cpp" "${PROJECT_SOURCE_DIR}/${flat}/*.h")
        else()
            file(GLOB_RECURSE found CONFIGURE_DEPENDS
                "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        endif()
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Every source of a layer starts with the same JUCE module headers, which are most of what it parses: they
# are compiled once per target into a precompiled header. Each layer's list holds only modules the layer may
# use, so the DSP layer still sees no GUI module.
set(QV_PCH_DSP <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <memory> <vector>
    <juce_core/juce_core.h> <juce_audio_basics/juce_audio_basics.h> <juce_dsp/juce_dsp.h>)
set(QV_PCH_CORE ${QV_PCH_DSP} <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
    <juce_audio_processors/juce_audio_processors.h>)
set(QV_PCH_UI ${QV_PCH_CORE} <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h>)

function(qv_add_layer name)
    cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;LINK;PCH" ${ARGN})
    qv_collect(sources ${L_DIRS})
    foreach(pattern IN LISTS L_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${L_LINK})
    target_precompile_headers(${name} PRIVATE ${L_PCH})
    qv_target_warnings(${name})
endfunction()

# The DSP layer: audio units and the cube model, never a GUI header (tools/check-layers.sh).
qv_add_layer(qv_dsp
    DIRS processor/cube processor/dsp engines mix/dsp vox/dsp viz/analysis
    LINK qv_juce
    PCH ${QV_PCH_DSP})

qv_add_layer(qv_core
    DIRS processor/. platform/. services presets/builtin presets/model presets/packs
    LINK qv_dsp
    PCH ${QV_PCH_CORE})

qv_add_layer(qv_ui
    DIRS platform/ui platform/video editor visuals presets/ui mix/ui vox/ui viz/ui
    LINK qv_core
    PCH ${QV_PCH_UI})

# The MP4 writer (platform/video) is the only code that includes FFmpeg.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil)
target_link_libraries(qv_ui PRIVATE PkgConfig::QV_FFMPEG)
# Its colour conversion runs on every pixel of every frame: let the compiler vectorise it.
set_source_files_properties("${PROJECT_SOURCE_DIR}/platform/video/FfmpegWriter.cpp" PROPERTIES COMPILE_OPTIONS "-O3"
    SKIP_PRECOMPILE_HEADERS ON)
