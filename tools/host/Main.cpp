// kivo-host: loads a VST3 bundle by path through its module entry points, the way a DAW
// does, and either describes it or renders a WAV file through it.

#include "EditorWindow.h"
#include "FactoryInfo.h"
#include "ParameterLookup.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <unistd.h>

namespace
{
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char* const usageText = "usage:\n"
                              "  kivo-host info BUNDLE\n"
                              "  kivo-host render BUNDLE IN.wav OUT.wav [--rate R] [--block N] [--set ID=VALUE ...]\n"
                              "                   [--state FILE] [--save-state FILE] [--realtime]\n"
                              "  kivo-host editor BUNDLE [--screenshot FILE] [--seconds S] [--silent]\n"
                              "\n"
                              "ID is a parameter's string ID (such as lo2), its VST3 number, index or name.\n"
                              "VALUE is a plain value in the parameter's unit (1500, 1.5k, 6.0) or on/off.\n"
                              "--state loads a component state (as a DAW stores it) before rendering;\n"
                              "--save-state writes the component state after rendering;\n"
                              "render processes offline, as a DAW does when it exports: as fast as the\n"
                              "plug-in goes, with the plug-in told so; --realtime instead delivers the\n"
                              "blocks at the pace of playback, as a DAW does while playing.\n"
                              "editor shows the plug-in's editor for S seconds (default 2) while playing a\n"
                              "test signal through it (--silent: no audio), and can save a screenshot.\n";

struct Failure
{
    juce::String message;
    int exitCode = exitFailure;
};

[[noreturn]] void fail (const juce::String& message, int exitCode = exitFailure)
{
    throw Failure { message, exitCode };
}

void printLine (const juce::String& text) { std::cout << text << '\n'; }

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

//==============================================================================
struct LoadedPlugin
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::unique_ptr<LoadedPlugin> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (! bundle.exists())
        fail ("no VST3 bundle at " + bundle.getFullPathName());

    auto plugin = std::make_unique<LoadedPlugin>();
    juce::OwnedArray<juce::PluginDescription> found;
    plugin->format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        fail (bundle.getFullPathName() + " is not a loadable VST3 plug-in");

    plugin->description = *found.getFirst();
    juce::String error;
    plugin->instance = plugin->format.createInstanceFromDescription (plugin->description, sampleRate, blockSize, error);
    if (plugin->instance == nullptr)
        fail ("cannot create the plug-in from " + bundle.getFullPathName() + ": " + error);
    return plugin;
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    instance.getExtensions (visitor);
    if (visitor.component == nullptr)
        fail ("the plug-in exposes no VST3 component");
    return visitor.component;
}

void loadComponentState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        fail ("cannot read the state file " + file.getFullPathName());

    auto* stream = new Steinberg::MemoryStream (data.getData(), static_cast<Steinberg::TSize> (data.getSize()));
    Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
    if (componentOf (instance)->setState (stream) != Steinberg::kResultOk)
        fail ("the plug-in refused the state in " + file.getFullPathName());
}

void saveComponentState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    auto* stream = new Steinberg::MemoryStream();
    Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
    if (componentOf (instance)->getState (stream) != Steinberg::kResultOk)
        fail ("the plug-in gave no state");

    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (stream->getData(), static_cast<size_t> (stream->getSize())) ||
        ! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write the state file " + file.getFullPathName());
}

//==============================================================================
int runInfo (const juce::StringArray& args)
{
    if (args.size() != 2)
        fail (usageText, exitUsage);

    const auto bundle = fileFromArgument (args[1]);
    if (! bundle.exists())
        fail ("no VST3 bundle at " + bundle.getFullPathName());

    FactoryInfo factory;
    if (const auto error = readFactoryInfo (bundle, factory); error.isNotEmpty())
        fail (error);

    printLine ("factory vendor: " + factory.vendor);
    printLine ("factory url: " + factory.url);
    printLine ("factory email: " + factory.email);
    printLine ("factory flags: " + juce::String (factory.flags));
    printLine ("classes: " + juce::String (static_cast<int> (factory.classes.size())));
    for (size_t i = 0; i < factory.classes.size(); ++i)
    {
        const auto& c = factory.classes[i];
        const auto prefix = "class " + juce::String (static_cast<int> (i)) + " ";
        printLine (prefix + "category: " + c.category);
        printLine (prefix + "id: " + c.classIdHex);
        printLine (prefix + "name: " + c.name);
        printLine (prefix + "subcategories: " + c.subCategories);
        printLine (prefix + "vendor: " + c.vendor);
        printLine (prefix + "version: " + c.version);
        printLine (prefix + "sdk: " + c.sdkVersion);
        printLine (prefix + "cardinality: " + juce::String::toHexString (c.cardinality));
        printLine (prefix + "flags: " + juce::String (c.classFlags));
    }

    auto plugin = loadPlugin (bundle, 48000.0, 512);
    auto& instance = *plugin->instance;

    for (const bool isInput : { true, false })
    {
        const auto direction = juce::String (isInput ? "input" : "output");
        printLine (direction + " buses: " + juce::String (instance.getBusCount (isInput)));
        for (int b = 0; b < instance.getBusCount (isInput); ++b)
        {
            const auto* bus = instance.getBus (isInput, b);
            printLine (direction + " bus " + juce::String (b) + ": " + bus->getName() + ", " +
                       bus->getCurrentLayout().getDescription() + ", " + juce::String (bus->getNumberOfChannels()) +
                       " channels");
        }
    }
    printLine ("midi input: " + juce::String (instance.acceptsMidi() ? "yes" : "no"));
    printLine ("midi output: " + juce::String (instance.producesMidi() ? "yes" : "no"));
    printLine ("latency: " + juce::String (instance.getLatencySamples()) + " samples");
    printLine ("tail: " + juce::String (instance.getTailLengthSeconds(), 3) + " s");
    printLine ("programs: " + juce::String (instance.getNumPrograms()));

    const auto& params = instance.getParameters();
    printLine ("parameters: " + juce::String (params.size()));
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        juce::String id;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            id = hosted->getParameterID();
        const auto defaultValue = p->getDefaultValue();
        printLine ("parameter " + juce::String (i) + ": id " + id + ", \"" + p->getName (1024) + "\", default " +
                   juce::String (defaultValue, 6) + " (\"" + p->getText (defaultValue, 1024) + "\")");
    }
    return exitOk;
}

//==============================================================================
int runEditor (const juce::StringArray& args)
{
    if (args.size() < 2)
        fail (usageText, exitUsage);
    double seconds = 2.0;
    bool withAudio = true;
    juce::File screenshot;
    for (int i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--silent")
            withAudio = false;
        else if (args[i] == "--seconds" && i + 1 < args.size())
        {
            seconds = args[++i].getDoubleValue();
            if (! (seconds > 0.0 && seconds <= 3600.0))
                fail ("--seconds takes a time from 0 to 3600 s, not " + args[i], exitUsage);
        }
        else if (args[i] == "--screenshot" && i + 1 < args.size())
            screenshot = fileFromArgument (args[++i]);
        else
            fail ("unknown option " + args[i], exitUsage);
    }

    auto plugin = loadPlugin (fileFromArgument (args[1]), 48000.0, 512);
    plugin->instance->prepareToPlay (48000.0, 512);
    const auto error = showEditor (*plugin->instance, seconds, withAudio, screenshot);
    plugin->instance->releaseResources();
    if (error.isNotEmpty())
        fail (error);
    return exitOk;
}

//==============================================================================
struct RenderOptions
{
    juce::File bundle, input, output, stateIn, stateOut;
    double sampleRate = 0.0;
    int blockSize = 512;
    bool realtime = false;
    juce::StringArray settings;
};

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    if (args.size() < 4)
        fail (usageText, exitUsage);

    RenderOptions options;
    options.bundle = fileFromArgument (args[1]);
    options.input = fileFromArgument (args[2]);
    options.output = fileFromArgument (args[3]);

    for (int i = 4; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--realtime")
        {
            options.realtime = true;
            continue;
        }
        if (! juce::StringArray { "--rate", "--block", "--set", "--state", "--save-state" }.contains (flag))
            fail ("unknown option " + flag, exitUsage);
        if (i + 1 >= args.size())
            fail ("missing value after " + flag, exitUsage);
        const auto value = args[++i];

        if (flag == "--rate")
        {
            options.sampleRate = value.getDoubleValue();
            if (! value.containsOnly ("0123456789.") || options.sampleRate < 8000.0 || options.sampleRate > 768000.0)
                fail ("--rate takes a sample rate from 8000 to 768000 Hz, not " + value, exitUsage);
        }
        else if (flag == "--block")
        {
            options.blockSize = value.getIntValue();
            if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                fail ("--block takes a block size from 1 to 65536 samples, not " + value, exitUsage);
        }
        else if (flag == "--set")
        {
            if (! value.containsChar ('='))
                fail ("--set takes ID=VALUE, not " + value, exitUsage);
            options.settings.add (value);
        }
        else if (flag == "--state")
            options.stateIn = fileFromArgument (value);
        else
            options.stateOut = fileFromArgument (value);
    }
    return options;
}

void applySettings (juce::AudioProcessor& processor, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        const auto key = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* parameter = findParameter (processor, key);
        if (parameter == nullptr)
            fail ("unknown parameter " + key + " (kivo-host info lists them)");

        juce::String error;
        const float normalised = normalisedValueFor (*parameter, text, error);
        if (error.isNotEmpty())
            fail ("--set " + setting + ": " + error);
        parameter->setValueNotifyingHost (normalised);
    }
}

float toDecibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

class Progress
{
public:
    explicit Progress (juce::int64 totalIn) : total (std::max<juce::int64> (1, totalIn)), onTerminal (isatty (2) != 0)
    {
    }

    void show (juce::int64 done)
    {
        if (! onTerminal)
            return;
        const int percent = static_cast<int> (100 * done / total);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent * 30 / 100;
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
                  << std::string (static_cast<size_t> (30 - filled), ' ') << "] " << percent << "%" << std::flush;
    }

    void finish()
    {
        if (onTerminal)
            std::cerr << "\r" << std::string (40, ' ') << "\r" << std::flush;
    }

private:
    juce::int64 total;
    bool onTerminal;
    int lastPercent = -1;
};

int runRender (const juce::StringArray& args)
{
    const auto options = parseRenderOptions (args);

    if (! options.input.existsAsFile())
        fail ("no input file at " + options.input.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (options.input.createInputStream().release(), true));
    if (reader == nullptr)
        fail (options.input.getFullPathName() + " is not a readable WAV file");

    const int numChannels = static_cast<int> (reader->numChannels);
    if (numChannels < 1 || numChannels > 2)
        fail ("the input has " + juce::String (numChannels) + " channels; mono or stereo only");

    const double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : reader->sampleRate;
    const int blockSize = options.blockSize;

    if (options.output.isDirectory() || ! options.output.getParentDirectory().isDirectory())
        fail ("cannot write " + options.output.getFullPathName());

    auto plugin = loadPlugin (options.bundle, sampleRate, blockSize);
    auto& instance = *plugin->instance;

    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (! instance.setBusesLayout (layout))
        fail ("the plug-in does not take " + channelSet.getDescription() + " in and out");

    if (options.stateIn != juce::File())
        loadComponentState (instance, options.stateIn);
    applySettings (instance, options.settings);

    // An export: the plug-in learns it is not real time before it is prepared, as the
    // process mode of its processing setup.
    instance.setNonRealtime (! options.realtime);
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    juce::TemporaryFile temp (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            fail ("cannot write " + options.output.getFullPathName());
        writer.reset (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), 32, {}, 0));
        if (writer == nullptr)
            fail ("cannot write a WAV file at " + options.output.getFullPathName());
        stream.release(); // the writer owns it now
    }

    const auto startTicks = juce::Time::getHighResolutionTicks();
    const juce::int64 length = reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f;
    Progress progress (length);

    for (juce::int64 pos = 0; pos < length; pos += blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (blockSize, length - pos));
        buffer.clear();
        reader->read (&buffer, 0, n, pos, true, numChannels > 1);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            peakIn = std::max (peakIn, block.getMagnitude (c, 0, n));

        midi.clear();
        instance.processBlock (block, midi);

        for (int c = 0; c < numChannels; ++c)
            peakOut = std::max (peakOut, block.getMagnitude (c, 0, n));
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            fail ("writing " + options.output.getFullPathName() + " failed");
        progress.show (pos + n);

        if (options.realtime)
        {
            const double due = static_cast<double> (pos + n) / sampleRate;
            const double elapsed =
                juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
            if (due > elapsed)
                juce::Thread::sleep (static_cast<int> ((due - elapsed) * 1000.0));
        }
    }
    progress.finish();
    instance.releaseResources();

    if (options.stateOut != juce::File())
        saveComponentState (instance, options.stateOut);

    writer.reset(); // finishes the header
    if (! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write " + options.output.getFullPathName());

    const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double audioSeconds = static_cast<double> (length) / sampleRate;
    printLine ("rendered " + juce::String (audioSeconds, 2) + " s (" + juce::String (numChannels) + " ch, " +
               juce::String (sampleRate, 0) + " Hz, blocks of " + juce::String (blockSize) + "): peak in " +
               juce::String (toDecibels (peakIn), 1) + " dBFS, peak out " + juce::String (toDecibels (peakOut), 1) +
               " dBFS, " + juce::String (seconds > 0.0 ? audioSeconds / seconds : 0.0, 1) + "x real time -> " +
               options.output.getFullPathName());
    return exitOk;
}
} // namespace

//==============================================================================
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usageText;
        return args.isEmpty() ? exitUsage : exitOk;
    }

    if (args[0] == "editor")
        prepareX11ForPlugins();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    try
    {
        if (args[0] == "info")
            return runInfo (args);
        if (args[0] == "render")
            return runRender (args);
        if (args[0] == "editor")
            return runEditor (args);
        fail ("unknown command " + args[0] + "\n\n" + usageText, exitUsage);
    }
    catch (const Failure& failure)
    {
        std::cerr << "kivo-host: " << failure.message << std::endl;
        return failure.exitCode;
    }
}
