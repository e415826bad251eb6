// The two columns of --help and of the script's "help": what to type, and
// what it does.
#ifndef SIMHOST_HELP_TEXT_H
#define SIMHOST_HELP_TEXT_H

#include <stddef.h>

#include <string>

// What to type: "zap CHANNEL", or "signal" without arguments ("").
std::string Usage(const char* name, const char* arguments);

// One entry, indented by two: `usage` in a column `width` wide (at least two
// blanks after it), then `help`; each further line of `help` (after a '\n')
// starts under its first.
std::string HelpRow(const std::string& usage, const char* help, size_t width);

#endif
