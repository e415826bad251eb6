/*
 * Tells the user what the plug-in's settings file holds, before a session and after it. The
 * functions build the file's path from the folder and leave the reading to ReadAsPlugin,
 * PluginText and CheckSettingsFile, so that no second set of parsing rules grows here.
 * SettingsAtStart returns its lines for the caller to show, while ShowSettingsFile prints straight
 * to stdout. Nothing is kept between calls: the file is read anew, and an answer holds only until
 * the plug-in saves again.
 */
#include "settings_view.h"

#include <stdio.h>
#include <windows.h>

#include "files.h"
#include "positioner.h"
#include "settings_check.h"

const char SETTINGS_FILE[] = "Tarvimotor.ini";

namespace {

std::string Ini(const std::string& file, const char* section, const char* key, const char* missing = "")
{
    return PluginText(file, section, key, missing); // at most 9 characters, as the plug-in reads them
}

// The names come in the order of the channel list, joined by commas. The result is empty when no
// channel is on the satellite, which both callers test to leave out the colon before the names.
std::string ChannelsOn(int satellite, const std::vector<Channel>& channels)
{
    std::string names;
    for (const Channel& c : channels)
        if (c.satellite == satellite)
            names += (names.empty() ? "" : ", ") + c.name;
    return names;
}

std::string FileIn(const std::string& dir)
{
    return dir + "\\" + SETTINGS_FILE;
}

} // namespace

std::vector<std::string> SettingsAtStart(const std::string& dir, const std::vector<Channel>& channels)
{
    std::vector<std::string> lines;
    std::string file = FileIn(dir);
    DWORD attributes = GetFileAttributesW(Utf16(file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // These values come from the initialisers in PluginSettings, not from a read, so they must
        // stay equal to what the plug-in itself starts with. The slots in it are 0, not
        // NO_SATELLITE, and so must not go through the loop below, which would list all 59 as
        // linked.
        PluginSettings defaults;
        lines.push_back(std::string("no ") + SETTINGS_FILE + " yet: the plug-in starts with Position " +
                        std::to_string(defaults.position) + ", Steps " + std::to_string(defaults.steps) +
                        ", Auto Drive " + (defaults.autoDrive ? "on" : "off") + " and no slot linked");
        return lines;
    }
    PluginSettings settings = ReadAsPlugin(file);
    lines.push_back(std::string("the plug-in will read ") + SETTINGS_FILE + ": Position " +
                    std::to_string(settings.position) + ", Steps " + std::to_string(settings.steps) + ", Auto Drive " +
                    (settings.autoDrive ? "on" : "off"));
    int linked = 0;
    for (int slot = 1; slot <= 59; ++slot) {
        int satellite = static_cast<int>(settings.slots[slot]);
        // Only 9999 means unlinked. A slot that reads as 0 is listed as linked to satellite value
        // 0.
        if (satellite == NO_SATELLITE)
            continue;
        ++linked;
        std::string names = ChannelsOn(satellite, channels);
        lines.push_back("  slot " + std::to_string(slot) + " is linked to " + SatelliteWithValue(satellite) +
                        (names.empty() ? "" : ": " + names));
    }
    if (linked == 0)
        lines.push_back("  no slot is linked to a satellite");
    std::string problem;
    // When a problem is set the findings are empty, so both counts below are 0 and the problem is
    // the last line given.
    std::vector<SettingsFinding> findings = CheckSettingsFile(file, problem);
    if (!problem.empty())
        lines.push_back(std::string("the settings check cannot read ") + SETTINGS_FILE + ": " + problem);
    int change = LinesWithFindings(findings, false), notes = LinesWithFindings(findings, true);
    std::string look = std::to_string(notes) + (notes == 1 ? " line" : " lines") + " to look at";
    if (change > 0)
        lines.push_back(std::string("! ") + SETTINGS_FILE + " holds " + std::to_string(change) +
                        (change == 1 ? " line" : " lines") + " that the plug-in takes otherwise than written" +
                        (notes == 0 ? "" : ", and " + look) + ":");
    else if (notes > 0)
        lines.push_back(std::string("! ") + SETTINGS_FILE + " holds " + look +
                        ", which the plug-in takes as written:");
    for (const std::string& line : FindingLines(findings))
        lines.push_back("  " + line);
    return lines;
}

int PositionAtStart(const std::string& dir)
{
    return static_cast<int>(ReadAsPlugin(FileIn(dir)).position);
}

bool AutoDriveAtStart(const std::string& dir)
{
    return ReadAsPlugin(FileIn(dir)).autoDrive;
}

std::string SettingsSaveProblem(const std::string& dir)
{
    std::string file = FileIn(dir);
    DWORD attributes = GetFileAttributesW(Utf16(file).c_str());
    // This test has to come before the bit tests: INVALID_FILE_ATTRIBUTES has all bits set, so a
    // missing file would otherwise pass for a folder.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return file + " is a folder, not a file: the plug-in reads its defaults and cannot save this session's changes";
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return file + " is read-only: the plug-in cannot save this session's changes";
    return "";
}

void ShowSettingsFile(const std::string& dir, const std::vector<Channel>& channels)
{
    std::string file = FileIn(dir);
    DWORD attributes = GetFileAttributesW(Utf16(file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        printf("no settings file was written in %s\n", BothSides(dir).c_str());
        return;
    }
    // These three are the texts the plug-in gets, cut at 9 characters but not converted, so a
    // value that is no number shows as it stands.
    printf("settings file %s:\n  Position=%s Steps=%s AutoDrive=%s\n", BothSides(file).c_str(),
           Ini(file, "Parameters", "Position").c_str(), Ini(file, "Parameters", "Steps").c_str(),
           Ini(file, "Parameters", "AutoDrive").c_str());
    PluginSettings settings = ReadAsPlugin(file);
    for (int slot = 1; slot <= 59; ++slot) {
        int satellite = static_cast<int>(settings.slots[slot]);
        if (satellite == NO_SATELLITE)
            continue;
        // The converted number decides whether the slot is linked and names the satellite, while
        // the text beside it is the file's own, so 0192 keeps its leading zero.
        std::string value = Ini(file, "SatPositions", std::to_string(slot).c_str());
        std::string names = ChannelsOn(satellite, channels);
        printf("  slot %d linked to %s (%s)%s%s\n", slot, SatelliteName(satellite).c_str(), value.c_str(),
               names.empty() ? "" : ": ", names.c_str());
    }
}
