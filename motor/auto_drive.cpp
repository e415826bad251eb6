// Automatic drive: on a channel change, Goto the slot linked to the
// channel's satellite unless the dish is already there.
#include "../plugin/exports.h"
#include "../plugin/globals.h"
#include "../settings/motor_settings.h"
#include "motor_control.h"
#include "../ui/config_dialog.h"

extern "C" uint8_t __cdecl On_Channel_Change(ChannelRecord record)
{
    MotorSettings* settings = g_settings;
    if (settings == nullptr || g_motor == nullptr) // not started, stopped, or out of memory
        return 0;
    if (!settings->GetAutoDrive())
        return 0;

    uint8_t slot = settings->FindSlot(ChannelSatellite(record.bytes));
    if (slot == SLOT_NOT_FOUND)
        return SLOT_NOT_FOUND;
    if (slot == settings->GetPosition() && g_pendingInitialGoto == 0)
        return 0;

    // Recorded before the host gets the Goto: while it sends, the host may
    // stop the plug-in, start it anew or report the next channel change, and
    // afterwards nothing read before the call may be used any more. A change
    // reported meanwhile then leaves Position at the slot of the last Goto.
    settings->SetPosition(slot);
    g_pendingInitialGoto = 0;
    ShowPositionInOpenDialog(slot);
    if (MotorControl* motor = g_motor)
        motor->GotoSlot(slot);
    return slot;
}
