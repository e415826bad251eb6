// Decimal text of the settings file as a number.
#ifndef TARVIMOTOR_DECIMAL_TEXT_H
#define TARVIMOTOR_DECIMAL_TEXT_H

#include <stdint.h>

// Leading blanks, tabs, line feeds, vertical tabs, form feeds and carriage
// returns are skipped, and nothing else, whatever locale the host has set;
// one sign may follow, then decimal digits up to the first other character.
// Text without digits gives 0. At most nine characters reach this, so the
// number cannot overflow.
int32_t DecimalValue(const char* text);

#endif
