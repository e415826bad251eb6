#include "interrupt.h"

HANDLE InterruptEvent()
{
    static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

bool Interrupted()
{
    return WaitForSingleObject(InterruptEvent(), 0) == WAIT_OBJECT_0;
}

void Interrupt()
{
    SetEvent(InterruptEvent());
}
