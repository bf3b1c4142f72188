/*
 * Puts the plug-in's editor in a child of the host's window and keeps sizes, scale and parameter
 * values in step between the two. portEvent records what the host says a port holds. The host's
 * regular call to idle then writes the editor's changes to the ports where they differ from that
 * record.
 */
#pragma once

#include "Lv2Juce.h"

#include <limits>
#include <memory>
#include <vector>

namespace kivo::lv2
{
class PluginInstance;

// The plug-in's editor in a window the host gives us, on the host's UI thread. What the user
// changes in the editor is written to the host's ports.
class UiInstance final : private juce::Component, private juce::ComponentListener
{
public:
    struct HostFeatures
    {
        LV2UI_Write_Function writeFunction = nullptr;
        LV2UI_Controller controller = nullptr;
        LV2UI_Widget parent = nullptr;
        const LV2_URID_Map* uridMap = nullptr;
        const LV2UI_Resize* resize = nullptr;
        juce::Optional<float> scaleFactor;
    };

    UiInstance (PluginInstance& plugin, const HostFeatures& host, LV2UI_Widget* widget);
    ~UiInstance() override;

    void portEvent (uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer);
    int resize (int width, int height);
    void idle();
    uint32_t getOptions (LV2_Options_Option* options);
    uint32_t setOptions (const LV2_Options_Option* options);

private:
    void resized() override;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    void writeChangedParameters();
    void updateScale();
    juce::Rectangle<int> getSizeToContainChild() const;
    float getScaleFactor() const noexcept { return host.scaleFactor.hasValue() ? *host.scaleFactor : 1.0f; }
    void requestResize();

#if JUCE_LINUX || JUCE_BSD
    // Declared ahead of the editor, so the event loop exists before the editor is created and
    // outlives it.
    juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> messageThread;
#endif

    PluginInstance& plugin;
    HostFeatures host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // True while a size is being applied from outside the editor, so that the editor's own resize
    // callback doesn't ask the host for another one.
    bool hostRequestedResize = false;
    // Indexed by parameter, not by port; NaN until a value is known.
    std::vector<float> hostPortValues;

    JUCE_DECLARE_NON_COPYABLE (UiInstance)
};
} // namespace kivo::lv2
