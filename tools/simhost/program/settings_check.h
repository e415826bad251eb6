// The plug-in's settings file read as the plug-in reads it, and checked line
// by line for every value that the plug-in takes otherwise than it is
// written, with what to write instead.
#ifndef SIMHOST_SETTINGS_CHECK_H
#define SIMHOST_SETTINGS_CHECK_H

#include <string>
#include <vector>

// What the plug-in holds after reading `file` (a full path), read by the
// plug-in's own reading: its defaults where a key is missing, its
// conversion of the text.
struct PluginSettings {
    unsigned position = 0;
    unsigned steps = 1;
    bool autoDrive = false;
    unsigned slots[60] = {}; // 1 to 59 are read
};
PluginSettings ReadAsPlugin(const std::string& file);
// The text the plug-in gets for one key of `file`: at most 9 characters in
// the ANSI code page, `fallback` where the key is missing.
std::string PluginText(const std::string& file, const char* section, const std::string& key, const char* fallback);

// One line of the file that the plug-in takes otherwise than written.
struct SettingsFinding {
    int line;         // 1 for the first line of the file
    std::string what; // the line as written, what the plug-in takes, and what to write
    bool note;        // the plug-in takes it as written, but it does what a dish owner should know
};

// The findings for `file`, in the order of its lines; `problem` gets why
// the file cannot be checked at all (missing, a folder, UTF-16), else empty.
std::vector<SettingsFinding> CheckSettingsFile(const std::string& file, std::string& problem);

// How many lines of the file have findings to change (one at least that is
// no note), or, with `notesOnly`, only notes.
int LinesWithFindings(const std::vector<SettingsFinding>& findings, bool notesOnly);

// "line 2: ..." for each finding, for a session's start and for --check.
std::vector<std::string> FindingLines(const std::vector<SettingsFinding>& findings);

#endif
