# The JUCE options that the plug-in, kivo-host and the fuzzers share: no web browser, no
# network, none of the codecs Debian's JUCE leaves out, no splash screen or usage reports.
add_library(kivo_juce_defines INTERFACE)
target_compile_definitions(kivo_juce_defines INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)
