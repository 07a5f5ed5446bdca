# The thin plug-in target: only app/ is compiled here; both deliverables wrap the same shared code.
juce_add_plugin(QUORVANE
    PRODUCT_NAME "QUORVANE"
    COMPANY_NAME "QUORVANE Audio"
    VERSION 0.7.256
    FORMATS VST3 Standalone
    PLUGIN_MANUFACTURER_CODE Qvne
    PLUGIN_CODE Qvn1
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Distortion Reverb
    COPY_PLUGIN_AFTER_BUILD ${QV_COPY_PLUGIN})

file(GLOB qv_app_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/app/*.cpp" "${PROJECT_SOURCE_DIR}/app/*.h")
target_sources(QUORVANE PRIVATE ${qv_app_sources})
target_link_libraries(QUORVANE PUBLIC qv_ui)
qv_target_warnings(QUORVANE)
