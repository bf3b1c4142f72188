#pragma once

// Checks on the text of a saved state that run before any XML parser sees it.
// JUCE's parser expands DOCTYPE entities recursively and recurses once per nesting
// level, so a damaged or hostile project file could otherwise exhaust memory or the
// stack of whichever thread the host restores state on.

#include <cstddef>
#include <cstdint>

namespace kivo
{
namespace statetext
{
constexpr std::size_t maxTextBytes = 64 * 1024;
constexpr int maxElementDepth = 4; // a saved state has depth 2

// False for text longer than maxTextBytes, text that is not valid UTF-8 (JUCE's parser
// reads past the end of a truncated multi-byte sequence), text containing "<!" (DOCTYPE,
// entities, comments, CDATA) and elements nested deeper than maxElementDepth.
bool isAcceptable (const char* text, std::size_t length) noexcept;

// Reads a decimal integer the way atoi does (leading white space, an optional sign,
// then digits; 0 when there is no number) but saturates instead of overflowing.
int32_t parseLeadingInt (const char* text) noexcept;

// True when text[0 .. length) is well-formed UTF-8 (no overlong forms, surrogates or
// sequences cut short).
bool isValidUtf8 (const char* text, std::size_t length) noexcept;
} // namespace statetext
} // namespace kivo
