/*
 * Loads the settings into memory on construction, answers slot lookups and link changes from
 * there, and hands all 62 values to the file writer on destruction. The file name resolved first
 * serves both reading and writing. Changes in between touch memory only.
 */
#include "motor_settings.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "profile_file.h"
#include "stored_settings.h"

// Position, Steps, AutoDrive and the 59 slots.
const size_t VALUE_COUNT = 3 + SLOT_COUNT - 1;

// A number as the file holds it ("%d" or "%04d"); the buffer's size is
// checked here, where it is known, for the longest text of a 16-bit value.
template <size_t N>
static void NumberText(WCHAR (&text)[N], const WCHAR* format, uint32_t value)
{
    static_assert(N >= sizeof "65535", "room for every 16-bit number and its zero");
    if (swprintf(text, N, format, static_cast<int>(value)) < 0)
        text[0] = L'\0';
}

MotorSettings::MotorSettings()
    : AutoDrive(0), Steps(1), Position(0)
{
    SettingsFileName(m_fileName);
    StoredSettings stored;
    ReadStoredSettings(m_fileName, stored);
    AutoDrive = stored.autoDrive;
    Steps = stored.steps;
    Position = stored.position;
    memcpy(SatPositions, stored.satPositions, sizeof SatPositions);
}

MotorSettings::~MotorSettings()
{
    ProfileValue values[VALUE_COUNT];
    const WCHAR* names[3] = { KEY_POSITION, KEY_STEPS, KEY_AUTO_DRIVE };
    for (size_t i = 0; i < 3; ++i) {
        values[i].section = SECTION_PARAMETERS;
        wcscpy(values[i].key, names[i]);
    }
    // The indices follow the order of names above: 0 Position, 1 Steps, 2 AutoDrive.
    NumberText(values[0].text, L"%d", Position);
    NumberText(values[1].text, L"%d", Steps);
    wcscpy(values[2].text, AutoDrive ? AUTO_DRIVE_ON : AUTO_DRIVE_OFF);
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        // Slot 1 goes to index 3, right after the three parameters, and slot 59 to 61, the last.
        ProfileValue& value = values[2 + slot];
        value.section = SECTION_SAT_POSITIONS;
        SlotKey(slot, value.key);
        // Padded to four digits: 192 is written as 0192, while 12345 keeps all five.
        NumberText(value.text, L"%04d", SatPositions[slot]);
    }
    WriteProfileValues(m_fileName, values, VALUE_COUNT);
}

uint8_t MotorSettings::FindSlot(uint16_t satellite) const
{
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        if (SatPositions[slot] == satellite)
            return static_cast<uint8_t>(slot);
    }
    return SLOT_NOT_FOUND;
}

void MotorSettings::LinkSlot(uint32_t slot, uint32_t satellite)
{
    // Only the low 8 bits count: 300 becomes 44 and links slot 44, while 60 is ignored.
    uint8_t index = static_cast<uint8_t>(slot);
    if (index < SLOT_COUNT)
        SatPositions[index] = static_cast<uint16_t>(satellite);
}
