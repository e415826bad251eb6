/*
 * Reads the settings file through the Windows profile functions and puts it into words: as lines
 * for the start of a session, as a printed listing, and as a sentence when saving cannot work.
 * Every value passes through one helper that limits its length, and satellite values are then cut
 * to 16 bits. Nothing is kept between calls, so each function builds the path and reads the file
 * again.
 */
#include "settings_view.h"

#include <stdio.h>
#include <windows.h>

#include "files.h"
#include "positioner.h"
#include "settings/decimal_text.h"

const char SETTINGS_FILE[] = "Tarvimotor.ini";

namespace {

std::string Ini(const std::string& file, const char* section, const char* key, const char* missing = "")
{
    // At most 9 characters, as the plug-in reads them.
    char value[10];
    // The size includes the terminating zero, so a longer value is cut, not refused: "1234567890"
    // comes back as "123456789". An absent file, section or key gives `missing`.
    GetPrivateProfileStringA(section, key, missing, value, sizeof value, file.c_str());
    return value;
}

// A number of the file, converted by the plug-in's own code.
long Number(const std::string& text)
{
    return DecimalValue(text.c_str());
}

// Empty when no listed channel is on the satellite; the callers test for that to leave out the
// colon.
std::string ChannelsOn(int satellite, const std::vector<Channel>& channels)
{
    std::string names;
    for (const Channel& c : channels)
        if (c.satellite == satellite)
            names += (names.empty() ? "" : ", ") + c.name;
    return names;
}

// The folder goes in front because the profile functions look for a bare file name in the Windows
// folder.
std::string FileIn(const std::string& dir)
{
    return dir + "\\" + SETTINGS_FILE;
}

// The satellite linked to a slot, in 16 bits as the plug-in keeps it;
// `text`, when given, gets it as written.
int SatelliteIn(const std::string& file, int slot, std::string* text = nullptr)
{
    std::string value = Ini(file, "SatPositions", std::to_string(slot).c_str(), "9999");
    if (text != nullptr)
        *text = value;
    // Only the low 16 bits count: a converted -1 becomes 65535, and 65537 becomes 1.
    return static_cast<int>(static_cast<unsigned long>(Number(value)) & 0xFFFF);
}

} // namespace

std::vector<std::string> SettingsAtStart(const std::string& dir, const std::vector<Channel>& channels)
{
    std::vector<std::string> lines;
    std::string file = FileIn(dir);
    DWORD attributes = GetFileAttributesA(file.c_str());
    // A folder of that name counts as no file, since no value can be read from it.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        lines.push_back(std::string("no ") + SETTINGS_FILE +
                        " yet: the plug-in starts with Position 0, Steps 1, Auto Drive off and no slot linked");
        return lines;
    }
    unsigned position = static_cast<unsigned>(PositionAtStart(dir));
    // Only the low byte stays, so 257 is reported as 1 and 256 as 0.
    unsigned steps = static_cast<unsigned>(Number(Ini(file, "Parameters", "Steps", "1"))) & 0xFF;
    bool autoDrive = AutoDriveAtStart(dir);
    lines.push_back(std::string("the plug-in will read ") + SETTINGS_FILE + ": Position " + std::to_string(position) +
                    ", Steps " + std::to_string(steps) + ", Auto Drive " + (autoDrive ? "on" : "off"));
    int linked = 0;
    for (int slot = 1; slot <= 59; ++slot) {
        int satellite = SatelliteIn(file, slot);
        if (satellite == NO_SATELLITE)
            continue;
        ++linked;
        std::string names = ChannelsOn(satellite, channels);
        lines.push_back("  slot " + std::to_string(slot) + " is linked to " + SatelliteWithValue(satellite) +
                        (names.empty() ? "" : ": " + names));
    }
    if (linked == 0)
        lines.push_back("  no slot is linked to a satellite");
    return lines;
}

int PositionAtStart(const std::string& dir)
{
    return static_cast<int>(static_cast<unsigned>(Number(Ini(FileIn(dir), "Parameters", "Position", "0"))) & 0xFF);
}

bool AutoDriveAtStart(const std::string& dir)
{
    // The comparison is exact: "on" or "1" counts as off, and so does a missing key.
    return Ini(FileIn(dir), "Parameters", "AutoDrive", "Off") == "On";
}

std::string SettingsSaveProblem(const std::string& dir)
{
    std::string file = FileIn(dir);
    DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "";
    // Tested before the read-only bit, because a folder can carry that bit too and would then be
    // described as a read-only file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return file + " is a folder, not a file: the plug-in reads its defaults and cannot save this session's changes";
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return file + " is read-only: the plug-in cannot save this session's changes";
    return "";
}

void ShowSettingsFile(const std::string& dir, const std::vector<Channel>& channels)
{
    std::string file = FileIn(dir);
    DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        printf("no settings file was written in %s\n", BothSides(dir).c_str());
        return;
    }
    // These three are printed as written, with no conversion or default: a missing key leaves
    // nothing after its equals sign, and a Position of 300 stays 300 here while PositionAtStart
    // gives 44.
    printf("settings file %s:\n  Position=%s Steps=%s AutoDrive=%s\n", BothSides(file).c_str(),
           Ini(file, "Parameters", "Position").c_str(), Ini(file, "Parameters", "Steps").c_str(),
           Ini(file, "Parameters", "AutoDrive").c_str());
    for (int slot = 1; slot <= 59; ++slot) {
        std::string value;
        int satellite = SatelliteIn(file, slot, &value);
        if (satellite == NO_SATELLITE)
            continue;
        std::string names = ChannelsOn(satellite, channels);
        printf("  slot %d linked to %s (%s)%s%s\n", slot, SatelliteName(satellite).c_str(), value.c_str(),
               names.empty() ? "" : ": ", names.c_str());
    }
}
