# JUCE is compiled once, into qv_juce, and everything else links it.
pkg_check_modules(QV_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(QV_CURL REQUIRED IMPORTED_TARGET libcurl)
# Every FFT in the product (JUCE's and the convolution's) runs on FFTW's single-precision library. JUCE's
# "static" switch only means linked at build time rather than opened at run time; the system's shared
# library is what gets linked.
pkg_check_modules(QV_FFTW REQUIRED IMPORTED_TARGET fftw3f)

set(QV_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices
    juce::juce_audio_formats juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp)

set(QV_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Adds one JUCE static library named `name`; extra definitions follow the name.
function(qv_add_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${QV_JUCE_MODULES}
        PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::QV_CODECS PkgConfig::QV_CURL
               PkgConfig::QV_FFTW)
    target_compile_definitions(${name}
        PUBLIC ${QV_JUCE_DEFINITIONS} ${ARGN}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The benchmark build also hosts LV2 plug-ins: the peers the product's cost is measured against.
set(qv_juce_hosting JUCE_PLUGINHOST_VST3=0)
if(QV_BUILD_BENCH)
    list(APPEND qv_juce_hosting JUCE_PLUGINHOST_LV2=1)
endif()
qv_add_juce_library(qv_juce ${qv_juce_hosting})
