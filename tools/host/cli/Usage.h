#pragma once

// The command line's usage text, printed with usage errors and --help.
extern const char* const usageText;
