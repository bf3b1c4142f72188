// Message-thread cost of the editor on JUCE's software renderer: the spectrum display's
// full repaint (what every 33 ms tick costs) and a full repaint of the whole window.
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace
{
// A processor and its open editor, filled with made-up levels so that every slot and display band
// has something to paint. No audio runs.
struct LiveEditor
{
    KivoAudioProcessor processor;
    std::unique_ptr<KivoAudioProcessorEditor> editor;

    explicit LiveEditor (int width)
    {
        // Stopped first, so that no display thread runs alongside the writes below.
        KivoProcessorInspector { processor }.stopDisplayThread();
        for (int s = 0; s < numSlots; ++s)
        {
            exchangeOf (processor).rawParams[s][slotOn]->store (1.0f);
            exchangeOf (processor).slotStatus[static_cast<size_t> (s)].enabled = true;
            // Each slot gets its own reduction: 3 dB for slot 0, 4 dB for slot 1 and so on.
            exchangeOf (processor).slotStatus[static_cast<size_t> (s)].gainReductionDb = 3.0f + static_cast<float> (s);
        }
        for (int k = 0; k < numDisplayBands; ++k)
        {
            exchangeOf (processor).inputBandDb[k] = -30.0f - 0.4f * static_cast<float> (k);
            exchangeOf (processor).outputBandDb[k] = -33.0f - 0.4f * static_cast<float> (k);
        }
        editor.reset (static_cast<KivoAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        // Keeps the proportions of 936 by 558, so a width of 1872 gives a height of 1116.
        editor->setSize (width, juce::roundToInt (width * 558.0 / 936.0));
        KivoEditorInspector { *editor }.showOnScreen (true);
        // Ticked by hand, because the benchmarks run no message loop that would fire a timer.
        KivoEditorInspector { *editor }.tick();
    }

    ~LiveEditor()
    {
        // The processor has to forget the editor before the editor is deleted, and both must
        // happen while the processor still exists.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
};

void setMillisecondCounter (benchmark::State& state)
{
    // An inverted rate is seconds per counted unit, and counting thousandths turns that into
    // milliseconds: 200 iterations in 1 s count as 0.2, and 1 / 0.2 gives 5 ms.
    state.counters["ms_per_paint"] = benchmark::Counter (static_cast<double> (state.iterations()) * 1.0e-3,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void spectrumDisplayRepaint (benchmark::State& state)
{
    LiveEditor live (static_cast<int> (state.range (0)));
    auto& display = KivoEditorInspector { *live.editor }.analyzer();
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
    }
    setMillisecondCounter (state);
}

// One iteration refreshes and paints every slot's panel, so ms_per_paint covers all of them
// together here.
static void slotPanelsTickAndRepaint (benchmark::State& state)
{
    LiveEditor live (static_cast<int> (state.range (0)));
    const KivoEditorInspector inspect { *live.editor };
    juce::Image image (juce::Image::ARGB, inspect.panel (0).getWidth(), inspect.panel (0).getHeight(), true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        for (int k = 0; k < numSlots; ++k)
        {
            inspect.panel (k).refresh();
            juce::Graphics g (image);
            inspect.panel (k).paintEntireComponent (g, true);
        }
    }
    setMillisecondCounter (state);
}

static void wholeWindowRepaint (benchmark::State& state)
{
    LiveEditor live (static_cast<int> (state.range (0)));
    juce::Image image (juce::Image::ARGB, live.editor->getWidth(), live.editor->getHeight(), true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        live.editor->paintEntireComponent (g, true);
    }
    setMillisecondCounter (state);
}

BENCHMARK (spectrumDisplayRepaint)->Arg (936)->Arg (1872)->Unit (benchmark::kMillisecond);
BENCHMARK (slotPanelsTickAndRepaint)->Arg (936)->Arg (1872)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeWindowRepaint)->Arg (936)->Arg (1872)->Unit (benchmark::kMillisecond);
