#include "current_sat.h"

#include <string.h>

#include "../plugin/globals.h"
#include "../plugin/host_interface.h"

uint16_t QueryCurrentSat()
{
    // Zeroed first: a host that leaves the buffer unwritten yields 0, not
    // whatever the stack held.
    ChannelRecord record;
    memset(&record, 0, sizeof record);
    SendMessageA(g_hostWindow, WM_USER, HOST_REQ_GET_CHANNEL, reinterpret_cast<LPARAM>(&record));
    return ChannelSatellite(record.bytes);
}
