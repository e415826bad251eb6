// Automatic drive: on a channel change, Goto the slot linked to the
// channel's satellite unless the dish is already there.
#include "../plugin/exports.h"
#include "../plugin/globals.h"
#include "../plugin/settings_changed.h"
#include "../settings/motor_settings.h"
#include "motor_control.h"

extern "C" uint8_t __cdecl On_Channel_Change(ChannelRecord record)
{
    MotorSettings* settings = RunningSettings();
    if (settings == nullptr)
        return 0;
    if (!settings->GetAutoDrive())
        return 0;

    uint8_t slot = settings->FindSlot(ChannelSatellite(record.bytes));
    if (slot == SLOT_NOT_FOUND)
        return SLOT_NOT_FOUND;
    if (slot == settings->GetPosition() && g_pendingInitialGoto == 0)
        return 0;

    // Recorded, and shown, before the host gets the Goto: while it sends,
    // and while a dialog shows the new slot, the host may stop the plug-in,
    // start it anew or report the next channel change, and afterwards
    // nothing read before the call may be used any more. A change reported
    // meanwhile then leaves Position at the slot of the last Goto.
    settings->SetPosition(slot);
    g_pendingInitialGoto = 0;
    SettingsChanged();
    // A change the host reported while the dialogs showed this one has sent
    // the dish on already: this Goto would take it back from there.
    MotorSettings* now = RunningSettings();
    MotorControl* motor = RunningMotor();
    if (now != nullptr && now->GetPosition() == slot)
        motor->GotoSlot(slot);
    return slot;
}
