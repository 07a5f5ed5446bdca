# The embedded fonts and background pictures, compiled into both deliverables. The generated arrays live in
# namespace QvResourceData; services/EmbeddedResources.h names them and looks them up.
set(QV_RESOURCE_FILES
    resources/fonts/DotGothic16-Regular.ttf
    resources/fonts/ChakraPetch-Bold.ttf
    resources/fonts/LilitaOne-Regular.ttf
    resources/fonts/Shrikhand-Regular.ttf
    resources/fonts/TitanOne-Regular.ttf
    resources/fonts/VT323-Regular.ttf
    resources/fonts/PatrickHand-Regular.ttf
    resources/fonts/GochiHand-Regular.ttf
    resources/pictures/golden_beach.jpg
    resources/pictures/throwed.jpg
    resources/pictures/blood_moon.jpg
    resources/pictures/neon_rain.jpg
    resources/pictures/crates.jpg
    resources/pictures/kyoto.jpg
    resources/pictures/blossom.jpg
    resources/pictures/christmas.jpg)

list(TRANSFORM QV_RESOURCE_FILES PREPEND "${PROJECT_SOURCE_DIR}/")
juce_add_binary_data(qv_resources
    NAMESPACE QvResourceData
    HEADER_NAME QvResourceData.h
    SOURCES ${QV_RESOURCE_FILES})
set_target_properties(qv_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(qv_core PUBLIC qv_resources)

# The fallback typeface for the symbols the theme typefaces lack, apart from the resource table above (whose
# lookup knows only its sixteen files).
juce_add_binary_data(qv_symbol_font
    NAMESPACE QvSymbolFontData
    HEADER_NAME QvSymbolFontData.h
    SOURCES "${PROJECT_SOURCE_DIR}/resources/fonts/DejaVuSans-Symbols.ttf")
set_target_properties(qv_symbol_font PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(qv_ui PUBLIC qv_symbol_font)
