#include "interrupt.h"

HANDLE InterruptEvent()
{
    static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

namespace {

// Set with the event: read for every line of a script, without a call to
// the Wine server each time.
volatile LONG s_interrupted = 0;

} // namespace

bool Interrupted()
{
    return s_interrupted != 0;
}

void Interrupt()
{
    InterlockedExchange(&s_interrupted, 1);
    SetEvent(InterruptEvent());
}
