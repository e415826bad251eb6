// The settings file read as the plug-in reads it at start, for the plug-in
// and for tools that show what it will read.
#ifndef TARVIMOTOR_STORED_SETTINGS_H
#define TARVIMOTOR_STORED_SETTINGS_H

#include <stdint.h>
#include <windows.h>

#include "motor_settings.h"

// The file's sections, keys and texts.
const WCHAR SECTION_PARAMETERS[] = L"Parameters";
const WCHAR SECTION_SAT_POSITIONS[] = L"SatPositions";
const WCHAR KEY_POSITION[] = L"Position";
const WCHAR KEY_STEPS[] = L"Steps";
const WCHAR KEY_AUTO_DRIVE[] = L"AutoDrive";
const WCHAR AUTO_DRIVE_ON[] = L"On";
const WCHAR AUTO_DRIVE_OFF[] = L"Off";

// The key of a slot, "1" to "59".
void SlotKey(unsigned slot, WCHAR (&key)[10]);

// What the file gives, cut to the fields' widths; the defaults where a key
// or the file is missing.
struct StoredSettings {
    uint8_t autoDrive;
    uint8_t steps;
    uint8_t position;
    uint16_t satPositions[SLOT_COUNT]; // entry 0 unused, SAT_UNLINKED
};

// The settings file's full name in the current directory, as the plug-in
// keeps it from its start to its stop; empty where the name is longer than
// the profile functions take, or the file is there but cannot be read, so
// that it is neither read nor written.
void SettingsFileName(WCHAR (&name)[MAX_PATH]);

// The file of that name (a full name; empty for none) read as the plug-in
// reads it: "Position", "Steps", "AutoDrive", then slots 1 to 59, each as
// the ANSI profile function gives it.
void ReadStoredSettings(const WCHAR* file, StoredSettings& settings);

#endif
