#include "decimal_text.h"

#include <stdlib.h>
#include <string.h>

int32_t DecimalValue(const char* text)
{
    // The C runtime is shared with the host: what its strtol takes for white
    // space depends on the locale the host has set, so the six characters
    // are skipped here, and strtol sees a sign or a digit first or nothing.
    const char* number = text + strspn(text, " \t\n\v\f\r");
    const char* digits = number + (*number == '+' || *number == '-' ? 1 : 0);
    if (*digits < '0' || *digits > '9')
        return 0;
    return static_cast<int32_t>(strtol(number, nullptr, 10));
}
