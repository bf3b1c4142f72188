// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

#include "Lv2UiInstance.h"

#include "Lv2PluginInstance.h"

namespace kivo::lv2
{
UiInstance::UiInstance (PluginInstance& pluginToUse, const HostFeatures& hostFeatures, LV2UI_Widget* widget)
    : plugin (pluginToUse)
    , host (hostFeatures)
    , editor (plugin.createEditor())
    , hostPortValues (plugin.getNumParameters(), std::numeric_limits<float>::quiet_NaN())
{
    jassert (editor != nullptr);
    if (editor == nullptr)
        return;

    const auto bounds = getSizeToContainChild();
    setSize (bounds.getWidth(), bounds.getHeight());
    addAndMakeVisible (*editor);

    setBroughtToFrontOnMouseClick (true);
    setOpaque (true);
    setVisible (false);
    removeFromDesktop();
    addToDesktop (editor->wantsLayerBackedView() ? 0
                                                 : juce::ComponentPeer::windowRequiresSynchronousCoreGraphicsRendering,
                  host.parent);
    editor->addComponentListener (this);

    *widget = getWindowHandle();
    setVisible (true);

    editor->setScaleFactor (getScaleFactor());
    requestResize();
}

UiInstance::~UiInstance() { plugin.editorBeingDeleted (editor.get()); }

// The host tells us a port's value. The editor follows the processor, whose parameters the
// plug-in sets from the ports itself; what the host holds is kept so that a change made in
// the editor can be told to the host.
void UiInstance::portEvent (uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    const auto first = plugin.getPortIndexForParameter (0);
    if (portIndex >= first && portIndex - first < hostPortValues.size())
        hostPortValues[portIndex - first] = juce::readUnaligned<float> (buffer);
}

int UiInstance::resize (int width, int height)
{
    const juce::ScopedValueSetter<bool> scope (hostRequestedResize, true);
    setSize (width, height);
    return 0;
}

void UiInstance::idle()
{
#if JUCE_LINUX || JUCE_BSD
    messageThread->processPendingEvents();
#endif
    writeChangedParameters();
}

void UiInstance::resized()
{
    const juce::ScopedValueSetter<bool> scope (hostRequestedResize, true);
    if (editor != nullptr)
    {
        const auto localArea = editor->getLocalArea (this, getLocalBounds());
        editor->setBoundsConstrained ({ localArea.getWidth(), localArea.getHeight() });
    }
}

uint32_t UiInstance::getOptions (LV2_Options_Option* options)
{
    const auto scaleFactorUrid = host.uridMap->map (host.uridMap->handle, LV2_UI__scaleFactor);
    const auto floatUrid = host.uridMap->map (host.uridMap->handle, LV2_ATOM__Float);

    for (auto* option = options; option->key != 0; ++option)
    {
        if (option->context != LV2_OPTIONS_INSTANCE || option->subject != 0 || option->key != scaleFactorUrid)
            continue;
        if (host.scaleFactor.hasValue())
        {
            option->type = floatUrid;
            option->size = sizeof (float);
            option->value = &(*host.scaleFactor);
        }
    }
    return LV2_OPTIONS_SUCCESS;
}

uint32_t UiInstance::setOptions (const LV2_Options_Option* options)
{
    const auto scaleFactorUrid = host.uridMap->map (host.uridMap->handle, LV2_UI__scaleFactor);
    const auto floatUrid = host.uridMap->map (host.uridMap->handle, LV2_ATOM__Float);

    for (auto* option = options; option->key != 0; ++option)
    {
        if (option->context != LV2_OPTIONS_INSTANCE || option->subject != 0 || option->key != scaleFactorUrid ||
            option->type != floatUrid || option->size != sizeof (float))
            continue;
        host.scaleFactor = *static_cast<const float*> (option->value);
        updateScale();
    }
    return LV2_OPTIONS_SUCCESS;
}

// What the user changes in the editor is written to the host's ports, on the host's UI
// thread, where it differs from what a port holds: so a host that renders on another
// instance (an editor's "Apply", an offline bounce) renders what the user set here. Only the
// user's changes: what the host sets wins, whatever the processor still holds.
void UiInstance::writeChangedParameters()
{
    for (size_t i = 0; i < hostPortValues.size(); ++i)
    {
        if (! plugin.takeEditorChange (i) || plugin.portValueGivesParameter (i, hostPortValues[i]))
            continue;

        const auto value = plugin.getParameterPlainValue (i);
        hostPortValues[i] = value;
        host.writeFunction (host.controller, plugin.getPortIndexForParameter (i), sizeof (float), 0, &value);
    }
}

void UiInstance::updateScale()
{
    editor->setScaleFactor (getScaleFactor());
    requestResize();
}

juce::Rectangle<int> UiInstance::getSizeToContainChild() const
{
    if (editor != nullptr)
        return getLocalArea (editor.get(), editor->getLocalBounds());
    return {};
}

void UiInstance::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! hostRequestedResize && wasResized)
        requestResize();
}

void UiInstance::requestResize()
{
    if (editor == nullptr || host.resize == nullptr)
        return;

    const auto bounds = getSizeToContainChild();
    if (auto* resizeFn = host.resize->ui_resize)
        resizeFn (host.resize->handle, bounds.getWidth(), bounds.getHeight());

    setSize (bounds.getWidth(), bounds.getHeight());
    repaint();
}
} // namespace kivo::lv2
