/*
 * Walks a command's arguments from left to right with one position, `next`. A take method that
 * returns false leaves the position alone, so a command can try one after another on the same
 * argument and call rejectNext when none took it. The number helpers then check the text that
 * takeValue handed out.
 */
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
    // The value is taken whatever it looks like: "--out --float" gives "--float" as the value of
    // --out.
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

int wholeNumberFrom (const char* option, const juce::String& value, const char* what, int lowest, int highest,
                     const char* unit)
{
    // Nine digits at most keep the number within an int (999999999). Anything else, such as "-5",
    // "1.5" or an empty value, becomes -1, which is out of range as long as `lowest` is 0 or more.
    const bool digits = value.isNotEmpty() && value.length() <= 9 && value.containsOnly ("0123456789");
    const int number = digits ? value.getIntValue() : -1;
    if (number < lowest || number > highest)
        fail (juce::String (option) + " takes " + what + " from " + juce::String (lowest) + " to " +
                  juce::String (highest) + (*unit != 0 ? " " + juce::String (unit) : juce::String()) + ", not " + value,
              exitUsage);
    return number;
}

int blockSizeFrom (const juce::String& value)
{
    return wholeNumberFrom ("--block", value, "a block size", 1, 65536, "samples");
}
