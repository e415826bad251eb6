// The plug-in's settings file as the user needs to see it: what the plug-in
// will read at its start, a warning when it cannot save there, and what it
// wrote at its stop.
#ifndef SIMHOST_SETTINGS_VIEW_H
#define SIMHOST_SETTINGS_VIEW_H

#include <string>
#include <vector>

#include "channels.h"

extern const char SETTINGS_FILE[];

// Lines that say what the plug-in reads from SETTINGS_FILE in `dir` (or that
// there is none yet, and its defaults), read by the plug-in's own rules.
std::vector<std::string> SettingsAtStart(const std::string& dir, const std::vector<Channel>& channels);
// Whether the plug-in will start with Auto Drive on, by its own rule: the
// text "On" exactly.
bool AutoDriveAtStart(const std::string& dir);
// The Position the plug-in will read at its start.
int PositionAtStart(const std::string& dir);
// Empty when the plug-in can save its settings in `dir`, else why not:
// the file is read-only or is not a file.
std::string SettingsSaveProblem(const std::string& dir);
// The file as the plug-in left it, printed after the session.
void ShowSettingsFile(const std::string& dir, const std::vector<Channel>& channels);

#endif
