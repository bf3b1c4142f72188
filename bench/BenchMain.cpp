/*
 * Runs the benchmarks that the command line selects, with JUCE initialised throughout; an argument
 * it doesn't recognise ends it with 1.
 */
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser; // the parameter tree wants a message manager
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
