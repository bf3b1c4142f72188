#pragma once

// What of JUCE our LV2 client builds on: the plug-in client's utilities (the plug-in's
// message thread, the processor's factory), JUCE's LV2 helpers and the LV2 headers JUCE
// carries. Every source of the client includes this first, since the native headers must be
// asked for before any JUCE header is read.

#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

// These read what the headers above define.
#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
#include <juce_audio_processors/format_types/juce_LV2Common.h>

#include "Lv2ClientExtensions.h"

#ifndef JucePlugin_LV2URI
#error "JucePlugin_LV2URI names the plug-in: set LV2URI in juce_add_plugin"
#endif
