// Decimal text to integer, as the settings file's values are read:
// leading white space, one optional sign, digits up to the first other
// character; no digits gives 0.
#ifndef TARVIMOTOR_DECIMAL_H
#define TARVIMOTOR_DECIMAL_H

#include <stdint.h>

int32_t ParseDecimal(const char* text);

#endif
