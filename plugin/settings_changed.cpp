/*
 * Keeps one callback, replaced by each registration, and calls it synchronously.
 */
#include "settings_changed.h"

static SettingsListener s_listener = nullptr;

void ListenToSettings(SettingsListener listener)
{
    s_listener = listener;
}

void SettingsChanged()
{
    if (SettingsListener listener = s_listener)
        listener();
}
