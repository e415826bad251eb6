/*
 * Builds the padded text of help entries.
 */
#include "help_text.h"

std::string Usage(const char* name, const char* arguments)
{
    return std::string(name) + (*arguments != '\0' ? " " : "") + arguments;
}

std::string HelpRow(const std::string& usage, const char* help, size_t width)
{
    // At width 18, a usage of 6 characters gets 12 blanks, one of 17 gets 2.
    std::string row = "  " + usage + std::string(usage.size() + 2 <= width ? width - usage.size() : 2, ' ');
    for (const char* c = help; *c != '\0'; ++c) {
        row += *c;
        if (*c == '\n')
            row.append(width + 2, ' ');
    }
    return row + "\n";
}
