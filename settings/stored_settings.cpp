/*
 * Reads the settings file through the profile functions and converts the texts into
 * StoredSettings. Each number passes through one short buffer and a decimal conversion, and the
 * casts in ReadStoredSettings then cut it to its field.
 */
#include "stored_settings.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "decimal_text.h"
#include "profile_file.h"

static const WCHAR FILE_NAME[] = L".\\Tarvimotor.ini";

// At most nine characters and the zero byte reach the conversion.
const size_t VALUE_BUFFER = 10;

// The fallback is text as well, so a default takes the same conversion as a stored value.
static int32_t ReadNumber(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback)
{
    char text[VALUE_BUFFER];
    ReadProfileText(file, section, key, fallback, text, sizeof text);
    return DecimalValue(text);
}

void SlotKey(unsigned slot, WCHAR (&key)[10])
{
    swprintf(key, sizeof key / sizeof key[0], L"%u", slot);
}

void SettingsFileName(WCHAR (&name)[MAX_PATH])
{
    // For a buffer too small the call returns the size needed, hence the upper bound.
    DWORD length = GetFullPathNameW(FILE_NAME, MAX_PATH, name, nullptr);
    if (length == 0 || length >= MAX_PATH || !ProfileReadable(name))
        name[0] = L'\0';
}

void ReadStoredSettings(const WCHAR* file, StoredSettings& settings)
{
    // Only the low 8 bits stay: 261 becomes 5.
    settings.position = static_cast<uint8_t>(ReadNumber(file, SECTION_PARAMETERS, KEY_POSITION, L"0"));
    settings.steps = static_cast<uint8_t>(ReadNumber(file, SECTION_PARAMETERS, KEY_STEPS, L"1"));
    char text[VALUE_BUFFER];
    ReadProfileText(file, SECTION_PARAMETERS, KEY_AUTO_DRIVE, AUTO_DRIVE_OFF, text, sizeof text);
    settings.autoDrive = strcmp(text, "On") == 0 ? 1 : 0;
    settings.satPositions[0] = SAT_UNLINKED; // never read, saved or searched
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        WCHAR key[10];
        SlotKey(slot, key);
        settings.satPositions[slot] = static_cast<uint16_t>(ReadNumber(file, SECTION_SAT_POSITIONS, key, L"9999"));
    }
}
