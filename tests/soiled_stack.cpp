#include "soiled_stack.h"

#include <stddef.h>
#include <stdint.h>

// In a file of its own, so that it is never inlined into its caller.
void SoilStack()
{
    volatile uint8_t area[65536];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0x5A;
}
