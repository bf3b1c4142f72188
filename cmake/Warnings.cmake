# Warnings for the project's own code; JUCE's sources keep their own settings.
add_library(kivo_warnings INTERFACE)
target_compile_options(kivo_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
