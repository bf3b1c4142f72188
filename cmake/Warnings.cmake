# Warnings for the project's own code, stated once; JUCE's sources keep their own settings.
set(KIVO_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor)

# For targets whose sources are all ours.
add_library(kivo_warnings INTERFACE)
target_compile_options(kivo_warnings INTERFACE ${KIVO_WARNING_FLAGS})

# For our sources in targets that also compile JUCE's modules (the plug-in, kivo-host).
function(kivo_warnings_for_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${KIVO_WARNING_FLAGS}")
endfunction()
