// Ctrl-C, Ctrl-Break or the console closing: one event, set from the
// console's own thread, that every wait of the session also waits for, so
// that the session ends at once (with On_Exit) and not when the wait is over.
#ifndef SIMHOST_INTERRUPT_H
#define SIMHOST_INTERRUPT_H

#include <windows.h>

// The event; made at the first call, which the session makes before it
// installs the console handler.
HANDLE InterruptEvent();
bool Interrupted();
void Interrupt();

#endif
