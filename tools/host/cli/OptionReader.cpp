#include "cli/OptionReader.h"

#include "hosting/Failure.h"

OptionReader::OptionReader (const juce::StringArray& argsIn, int firstOption) : args (argsIn), next (firstOption) {}

bool OptionReader::takeSwitch (const char* name, bool& flag)
{
    if (! more() || args[next] != name)
        return false;
    flag = true;
    ++next;
    return true;
}

bool OptionReader::takeValue (const char* name, juce::String& value)
{
    if (! more() || args[next] != name)
        return false;
    if (next + 1 >= args.size())
        fail ("missing value after " + args[next], exitUsage);
    value = args[next + 1];
    next += 2;
    return true;
}

bool OptionReader::takeArgument (juce::String& value)
{
    if (! more() || args[next].startsWith ("--"))
        return false;
    value = args[next++];
    return true;
}

void OptionReader::rejectNext() const { fail ("unknown option " + args[next], exitUsage); }

int blockSizeFrom (const juce::String& value)
{
    const int blockSize = value.getIntValue();
    if (! value.containsOnly ("0123456789") || blockSize < 1 || blockSize > 65536)
        fail ("--block takes a block size from 1 to 65536 samples, not " + value, exitUsage);
    return blockSize;
}
