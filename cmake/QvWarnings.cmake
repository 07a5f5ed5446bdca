# Warnings as errors on the project's own targets only; JUCE's own sources are compiled elsewhere.
function(qv_target_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Werror -Wimplicit-fallthrough -Wshadow=local -Wno-missing-field-initializers)
    if(QV_SANITIZE)
        # Line tables are all a sanitizer report needs; full debug information would double the compile.
        target_compile_options(${target} PRIVATE -fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer -g1)
        target_link_options(${target} PUBLIC -fsanitize=${QV_SANITIZE})
        # A finding stops the program (and fails its test) whatever the run-time options say.
        if(QV_SANITIZE MATCHES "undefined")
            target_compile_options(${target} PRIVATE -fno-sanitize-recover=all)
        endif()
    endif()
endfunction()

# Fast-math would make std::isnan report false on real NaNs and remove every output guard.
string(REGEX MATCH "(-Ofast|-ffast-math)" qv_fast_math "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}")
if(qv_fast_math)
    message(FATAL_ERROR "Do not build with -Ofast or -ffast-math")
endif()
