#ifndef TARVIMOTOR_CURRENT_SAT_H
#define TARVIMOTOR_CURRENT_SAT_H

#include <stdint.h>

// Asks the host for the channel now tuned and returns its satellite value.
uint16_t QueryCurrentSat();

#endif
