// "The settings changed": said by whatever changes the running instance's
// Position, Steps, Auto Drive or links, and by a start, whose new instance
// holds values of its own; heard by whatever shows them (the dialog), so
// that the start and the automatic drive need not know the dialog.
#ifndef TARVIMOTOR_SETTINGS_CHANGED_H
#define TARVIMOTOR_SETTINGS_CHANGED_H

typedef void (*SettingsListener)();

// The one listener (null: none); the dialog registers its refresh here.
void ListenToSettings(SettingsListener listener);

// Runs the listener, if there is one. It may run the host's code (it
// writes into windows): afterwards, trust only what the globals hold now.
void SettingsChanged();

#endif
