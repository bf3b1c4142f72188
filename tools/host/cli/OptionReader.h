#pragma once

#include <juce_core/juce_core.h>

// Reads a command's options after its fixed arguments, one at a time: switches ("--float"),
// options with a value ("--block 512") and, for commands that take them, arguments that are
// no option (a batch's inputs). A missing value and an option no command takes are usage
// failures with the same words in every command.
class OptionReader
{
public:
    OptionReader (const juce::StringArray& args, int firstOption);

    bool more() const { return next < args.size(); }

    // Takes the switch `name` if it comes next, setting `flag`.
    bool takeSwitch (const char* name, bool& flag);

    // Takes the option `name` and its value if it comes next; a usage failure when the
    // value is missing.
    bool takeValue (const char* name, juce::String& value);

    // Takes the next argument if it is no option (does not start with "--").
    bool takeArgument (juce::String& value);

    // A usage failure for the option that comes next: no reader took it.
    [[noreturn]] void rejectNext() const;

private:
    juce::StringArray args;
    int next;
};

// A whole-number option's value from `lowest` to `highest`; otherwise a usage failure such as
// "--jobs takes a number of files at once from 1 to 256, not 0".
int wholeNumberFrom (const char* option, const juce::String& value, const char* what, int lowest, int highest,
                     const char* unit = "");

// --block's value, for render and batch alike: a block size from 1 to 65536 samples.
int blockSizeFrom (const juce::String& value);
