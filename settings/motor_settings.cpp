#include "motor_settings.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "decimal_text.h"
#include "profile_file.h"

static const WCHAR FILE_NAME[] = L".\\Tarvimotor.ini";
static const WCHAR SECTION_PARAMETERS[] = L"Parameters";
static const WCHAR SECTION_SAT_POSITIONS[] = L"SatPositions";
static const WCHAR KEY_POSITION[] = L"Position";
static const WCHAR KEY_STEPS[] = L"Steps";
static const WCHAR KEY_AUTO_DRIVE[] = L"AutoDrive";
static const WCHAR AUTO_DRIVE_ON[] = L"On";
static const WCHAR AUTO_DRIVE_OFF[] = L"Off";

// At most nine characters and the zero byte reach the conversion.
const size_t VALUE_BUFFER = 10;
// Position, Steps, AutoDrive and the 59 slots.
const size_t VALUE_COUNT = 3 + SLOT_COUNT - 1;

static int32_t ReadNumber(const WCHAR* section, const WCHAR* key, const WCHAR* fallback, const WCHAR* file)
{
    char text[VALUE_BUFFER];
    ReadProfileText(file, section, key, fallback, text, sizeof text);
    return DecimalValue(text);
}

// The key of a slot, "1" to "59".
static void SlotKey(unsigned slot, WCHAR (&key)[10])
{
    swprintf(key, sizeof key / sizeof key[0], L"%u", slot);
}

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
    // A name longer than the profile functions take, or a file that is
    // there but cannot be read: neither read nor written, so that the
    // defaults are never written over the user's file.
    DWORD length = GetFullPathNameW(FILE_NAME, MAX_PATH, m_fileName, nullptr);
    if (length == 0 || length >= MAX_PATH || !ProfileReadable(m_fileName))
        m_fileName[0] = L'\0';

    Position = static_cast<uint8_t>(ReadNumber(SECTION_PARAMETERS, KEY_POSITION, L"0", m_fileName));
    Steps = static_cast<uint8_t>(ReadNumber(SECTION_PARAMETERS, KEY_STEPS, L"1", m_fileName));

    char text[VALUE_BUFFER];
    ReadProfileText(m_fileName, SECTION_PARAMETERS, KEY_AUTO_DRIVE, AUTO_DRIVE_OFF, text, sizeof text);
    AutoDrive = strcmp(text, "On") == 0 ? 1 : 0;

    SatPositions[0] = SAT_UNLINKED; // never read, saved or searched
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        WCHAR key[10];
        SlotKey(slot, key);
        SatPositions[slot] = static_cast<uint16_t>(ReadNumber(SECTION_SAT_POSITIONS, key, L"9999", m_fileName));
    }
}

MotorSettings::~MotorSettings()
{
    ProfileValue values[VALUE_COUNT];
    const WCHAR* names[3] = { KEY_POSITION, KEY_STEPS, KEY_AUTO_DRIVE };
    for (size_t i = 0; i < 3; ++i) {
        values[i].section = SECTION_PARAMETERS;
        wcscpy(values[i].key, names[i]);
    }
    NumberText(values[0].text, L"%d", Position);
    NumberText(values[1].text, L"%d", Steps);
    wcscpy(values[2].text, AutoDrive ? AUTO_DRIVE_ON : AUTO_DRIVE_OFF);
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        ProfileValue& value = values[2 + slot];
        value.section = SECTION_SAT_POSITIONS;
        SlotKey(slot, value.key);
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
    uint8_t index = static_cast<uint8_t>(slot);
    if (index < SLOT_COUNT)
        SatPositions[index] = static_cast<uint16_t>(satellite);
}
