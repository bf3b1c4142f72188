/*
 * Everything a check needs from a host is set up and taken down by one object. Effect loads the
 * module, finds the first audio effect in its factory, creates and connects the two halves in its
 * constructor, and undoes this in reverse in its destructor. The stream and the handler are passed
 * to the plug-in as plain pointers. Their reference counts are constant, so their owner has to
 * keep them alive for as long as the plug-in may use them.
 */
#pragma once

// A bare VST3 host on the SDK's interfaces alone, for checks that need to be the host: it
// loads a module with dlopen, creates the effect's component and controller, connects them
// and hands them states, as a DAW does, without JUCE on the host's side.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The SDK's interfaces are released through release(), never deleted through a base pointer,
// so they have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace vst3host
{
using namespace Steinberg;

// Reference counting for host objects that live on the stack of their owner.
#define KIVO_HOST_OBJECT_REFS                                                                                          \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                  \
    uint32 PLUGIN_API release() override { return 1; }

// A state in memory, as a host keeps one in its project or a preset file.
class MemoryStream final : public IBStream
{
public:
    // After a state has been written here, position stands at its end, so seek back to 0 before
    // handing the stream to a reader.
    std::vector<char> bytes;
    int64 position = 0;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, IBStream::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    KIVO_HOST_OBJECT_REFS

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads are cut to what is left: with 10 bytes and position 8, a request for 4 gives 2. At
        // the end the result is 0 bytes and still kResultOk, so a reader learns of the end from
        // numBytesRead alone.
        const auto n =
            static_cast<int32> (std::clamp<int64> (static_cast<int64> (bytes.size()) - position, 0, numBytes));
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (n));
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto end = static_cast<size_t> (position + numBytes);
        // The buffer grows but never shrinks here: at position 8 of 10 bytes, writing 4 makes it
        // 12, while at position 2 the same write overwrites and leaves it at 10.
        bytes.resize (std::max (bytes.size(), end));
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // A mode other than kIBSeekCur and kIBSeekEnd counts from the start.
        const int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? static_cast<int64> (bytes.size()) : 0;
        // Clamping to the present size means a seek cannot leave a gap for a later write to fill:
        // seeking to 50 in 10 bytes lands on 10.
        position = std::clamp<int64> (base + pos, 0, static_cast<int64> (bytes.size()));
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
};

// The host's side of the controller's notices; what it does with them is the owner's.
class ComponentHandler final : public Vst::IComponentHandler
{
public:
    // May stay empty; restart requests are then acknowledged and dropped.
    std::function<void (int32 flags)> onRestart;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Vst::IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    KIVO_HOST_OBJECT_REFS

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    // The new value is accepted and goes no further: this host does not pass the controller's
    // edits on to the component.
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (onRestart)
            onRestart (flags);
        return kResultOk;
    }
};

// One effect of a module: its component and controller, initialised and connected.
class Effect
{
public:
    // Throws std::runtime_error at the first step that fails, so a constructed Effect has both a
    // component and a controller.
    explicit Effect (const std::string& modulePath)
    {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a check;
        // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
        library = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            throw std::runtime_error (std::string ("cannot load the module: ") + dlerror());
        using EntryFn = bool (*) (void*);
        // The module's entry function has to succeed before its factory is asked for, and it
        // receives the handle from dlopen.
        if (auto entry = reinterpret_cast<EntryFn> (dlsym (library, "ModuleEntry"));
            entry == nullptr || ! entry (library))
            throw std::runtime_error ("ModuleEntry failed");
        using FactoryFn = IPluginFactory* (*)();
        auto getFactory = reinterpret_cast<FactoryFn> (dlsym (library, "GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            throw std::runtime_error ("no factory");

        // A factory lists classes of several kinds, controllers among them. The loop passes over
        // the others by category and ends once a component exists.
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            throw std::runtime_error ("no component");

        // The component names the class of its controller, which is then created from the same
        // factory as an object of its own.
        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultOk ||
            factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) !=
                kResultOk ||
            controller->initialize (nullptr) != kResultOk)
            throw std::runtime_error ("no controller");

        // Connection points are optional: the pair is connected only if both sides offer one.
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~Effect()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        // Each queryInterface that succeeded gave a reference of its own, so the points are
        // released apart from the objects they belong to.
        for (FUnknown* point : { static_cast<FUnknown*> (componentPoint), static_cast<FUnknown*> (controllerPoint) })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            // The controller lets go of the owner's handler before it terminates. It may call
            // release() on it here, so a handler should outlive the Effect.
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        // The factory's code lives in the library too, so it goes before ModuleExit, and dlclose
        // comes last.
        if (factory != nullptr)
            factory->release();
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            exit();
        dlclose (library);
    }

    // A copy would release the same interfaces and close the same library twice.
    Effect (const Effect&) = delete;
    Effect& operator= (const Effect&) = delete;

    // Open to the checks, which call the interfaces directly. The references belong to this
    // object, so a check must not release them.
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

#undef KIVO_HOST_OBJECT_REFS
} // namespace vst3host

#pragma GCC diagnostic pop
