/*
 * Opens a VST3 module's shared library directly and copies what its factory reports into plain
 * JUCE types. The binary is located, loaded and entered, then asked for its factory, whose classes
 * are walked one by one. Strings are copied out before the library is unloaded, so the results
 * outlive it. Fields are stored as they are read, so `info` may be partly filled when an error
 * message comes back.
 */
#include "hosting/FactoryInfo.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

namespace
{
// Two digits per byte in memory order, so the 16 bytes give 32 digits. The padding keeps a byte
// such as 0x0A as "0A" instead of "A", which would shift the digits after it.
juce::String hexOf (const Steinberg::TUID id)
{
    juce::String hex;
    for (int i = 0; i < 16; ++i)
        hex << juce::String::toHexString (static_cast<juce::uint8> (id[i])).paddedLeft ('0', 2).toUpperCase();
    return hex;
}

juce::String textOf (const Steinberg::char8* text) { return juce::String (text); }

// No length is passed, so the text must end with a null. With the 8-bit overload above, it lets
// factoryClassOf handle both string widths.
juce::String textOf (const Steinberg::char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// PClassInfo2 and PClassInfoW carry the same fields, in 8-bit or in 16-bit strings.
template <typename ClassInfo>
FactoryClass factoryClassOf (const ClassInfo& c)
{
    FactoryClass cls;
    // The category and subcategories are 8-bit text in both structs, so they bypass textOf.
    cls.category = c.category;
    cls.classIdHex = hexOf (c.cid);
    cls.name = textOf (c.name);
    cls.subCategories = c.subCategories;
    cls.vendor = textOf (c.vendor);
    cls.version = textOf (c.version);
    cls.sdkVersion = textOf (c.sdkVersion);
    cls.cardinality = c.cardinality;
    cls.classFlags = c.classFlags;
    return cls;
}

struct Module
{
    void* handle = nullptr;
    // Set after ModuleEntry succeeds, so that a module whose entry failed gets no ModuleExit call.
    bool entered = false;

    ~Module()
    {
        // ModuleExit has to run while the library is still mapped, hence before dlclose. A module
        // without that symbol is just unloaded.
        if (entered)
            if (auto exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exitFn();
        if (handle != nullptr)
            dlclose (handle);
    }
};
} // namespace

// "Gain.vst3" on x86-64 leads to Gain.vst3/Contents/x86_64-linux/Gain.so. The folder follows the
// architecture this host was built for. The result may not exist, so readFactoryInfo tests it.
juce::File findModuleBinary (const juce::File& bundle)
{
    if (bundle.existsAsFile())
        return bundle;
    const auto arch = bundle.getChildFile ("Contents")
                          .getChildFile (
#if defined(__aarch64__)
                              "aarch64-linux"
#else
                              "x86_64-linux"
#endif
                          );
    return arch.getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::String readFactoryInfo (const juce::File& bundle, FactoryInfo& info)
{
    const auto binary = findModuleBinary (bundle);
    if (! binary.existsAsFile())
        return "no plug-in binary at " + binary.getFullPathName();

    // Must be declared before the factory pointers: locals are destroyed in reverse order, so
    // these release their references while the module's code is still loaded.
    Module module;
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, not at a later
    // call.
    module.handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr)
        return "cannot load " + binary.getFullPathName() + ": " + juce::String (dlerror());

    auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (module.handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (module.handle, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr)
        return binary.getFileName() + " exports no VST3 entry points";
    if (! entry (module.handle))
        return "ModuleEntry of " + binary.getFileName() + " failed";
    module.entered = true;

    // `false` takes over the reference GetPluginFactory already returned; adding another would
    // leak it.
    Steinberg::IPtr<Steinberg::IPluginFactory> factory (getFactory(), false);
    if (factory == nullptr)
        return "GetPluginFactory returned no factory";

    Steinberg::PFactoryInfo factoryInfo {};
    if (factory->getFactoryInfo (&factoryInfo) != Steinberg::kResultOk)
        return "the factory gives no factory information";
    info.vendor = factoryInfo.vendor;
    info.url = factoryInfo.url;
    info.email = factoryInfo.email;
    info.flags = factoryInfo.flags;

    // These stay null when the factory doesn't implement the newer interface.
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3 (factory);

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info2 {};
        Steinberg::PClassInfoW infoW {};
        // The richest description wins: Unicode first, then PClassInfo2, then the basic one.
        // `continue` keeps it to one entry per class.
        if (factory3 != nullptr && factory3->getClassInfoUnicode (i, &infoW) == Steinberg::kResultOk)
        {
            info.classes.push_back (factoryClassOf (infoW));
            continue;
        }
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
        {
            info.classes.push_back (factoryClassOf (info2));
            continue;
        }

        // The basic struct has no vendor, versions, subcategories or flags, so those keep their
        // defaults.
        Steinberg::PClassInfo basic {};
        if (factory->getClassInfo (i, &basic) != Steinberg::kResultOk)
            return "the factory gives no information on class " + juce::String (i);
        FactoryClass cls;
        cls.category = basic.category;
        cls.classIdHex = hexOf (basic.cid);
        cls.name = basic.name;
        cls.cardinality = basic.cardinality;
        info.classes.push_back (cls);
    }
    return {};
}
