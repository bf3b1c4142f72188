/*
 * Renders the waiting items in parallel, each in a child process running this same executable, so
 * that a plug-in's crash ends one render and not the batch. Worker threads draw items from a
 * shared index, follow the child's output line by line and store the result in the item. The
 * caller collects finished indices with waitForFinished until allFinished says that none are left.
 */
#include "batch/BatchRunner.h"

#include "render/RenderProtocol.h"

#include <chrono>
#include <string>

BatchRunner::BatchRunner (std::vector<BatchItem>& itemsIn, const juce::StringArray& renderArgumentsIn, int jobs)
    : items (itemsIn)
    , renderArguments (renderArgumentsIn)
    , framesDone (std::make_unique<std::atomic<juce::int64>[]> (items.size()))
{
    // Counted before the first worker starts, since workers change the statuses.
    for (const auto& item : items)
        toRender += item.status == BatchItem::Status::waiting ? 1 : 0;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back ([this] { work(); });
}

// Joining waits until the workers have gone through the whole list; nothing here stops them early.
BatchRunner::~BatchRunner()
{
    for (auto& worker : workers)
        worker.join();
}

void BatchRunner::work()
{
    for (size_t index = nextItem++; index < items.size(); index = nextItem++)
        if (items[index].status == BatchItem::Status::waiting)
            render (index);
}

void BatchRunner::render (size_t index)
{
    auto& item = items[index];
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                "render" };
    // The render command takes bundle, input and output as its first three arguments and options
    // only after them, so the remaining render arguments have to follow the file paths.
    command.add (renderArguments[0]); // the bundle
    command.addArray ({ item.input.getFullPathName(), item.output.getFullPathName(), renderProtocol::progressOption });
    for (int i = 1; i < renderArguments.size(); ++i)
        command.add (renderArguments[i]);
    if (item.delta != juce::File())
        command.addArray ({ "--delta", item.delta.getFullPathName() });
    if (item.report != juce::File())
        command.addArray ({ "--report", item.report.getFullPathName() });

    // The pipe is read through a buffered stream that waits until a read is filled: byte by
    // byte, progress arrives as it is written.
    juce::String error, summaryJson;
    // The render refuses an output whose folder does not exist. Delta and report are siblings of
    // the output, so one call serves all three.
    item.output.getParentDirectory().createDirectory();
    juce::ChildProcess process;
    if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        std::string pending; // bytes, so that a character split between reads stays whole
        char byte = 0;
        while (process.readProcessOutput (&byte, 1) > 0)
        {
            if (byte != '\n')
            {
                pending += byte;
                continue;
            }
            using Kind = renderProtocol::Line::Kind;
            const auto line =
                renderProtocol::readLine (juce::String::fromUTF8 (pending.data(), static_cast<int> (pending.size())));
            pending.clear();
            // Each progress line carries the frames done so far, so it replaces the count. Of
            // several failure lines the first is kept.
            if (line.kind == Kind::progress)
                framesDone[index] = line.framesDone;
            else if (line.kind == Kind::summary)
                summaryJson = line.text;
            else if (line.kind == Kind::failure && error.isEmpty())
                error = line.text;
        }
        process.waitForProcessToFinish (-1);
    }
    else
        error = "cannot start " + command[0];

    const auto json = juce::JSON::parse (summaryJson);
    std::lock_guard<std::mutex> guard (lock);
    // Exit code 0 is not enough: without a summary line `json` is no object and the item fails.
    if (process.getExitCode() == 0 && json.isObject())
    {
        item.status = BatchItem::Status::rendered;
        item.summary = FileSummary::fromJson (json);
    }
    else
    {
        item.status = BatchItem::Status::failed;
        item.message = error.isNotEmpty() ? error : "the render stopped without finishing (the plug-in crashed?)";
    }
    finished (index);
}

// Called with `lock` held, so that the list and the count change together for waitForFinished and
// allFinished.
void BatchRunner::finished (size_t index)
{
    newlyFinished.push_back (index);
    ++finishedCount;
    changed.notify_all();
}

// Returns an empty list when the time runs out, which lets the caller do other work between
// results. The swap hands out each finished index once.
std::vector<size_t> BatchRunner::waitForFinished (int milliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait_for (guard, std::chrono::milliseconds (milliseconds), [this] { return ! newlyFinished.empty(); });
    std::vector<size_t> result;
    result.swap (newlyFinished);
    return result;
}

// The list must be empty too, or a caller looping on this could stop before collecting the last
// results. With nothing to render it is true from the start.
bool BatchRunner::allFinished()
{
    std::lock_guard<std::mutex> guard (lock);
    return finishedCount == toRender && newlyFinished.empty();
}

// Converts item by item because rates differ: 48000 frames at 48000 Hz and 88200 at 44100 Hz make
// 1 + 2 = 3 s. Items whose probe failed have rate 0 and are left out.
double BatchRunner::audioSecondsDone() const
{
    double seconds = 0.0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].sampleRate > 0.0)
            seconds += static_cast<double> (framesDone[i].load()) / items[i].sampleRate;
    return seconds;
}
