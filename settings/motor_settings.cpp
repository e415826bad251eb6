#include "motor_settings.h"

#include <string.h>

#include "decimal_text.h"

static const char FILE_NAME[] = ".\\Tarvimotor.ini";
static const char SECTION_PARAMETERS[] = "Parameters";
static const char SECTION_SAT_POSITIONS[] = "SatPositions";
static const char KEY_POSITION[] = "Position";
static const char KEY_STEPS[] = "Steps";
static const char KEY_AUTO_DRIVE[] = "AutoDrive";
static const char AUTO_DRIVE_ON[] = "On";
static const char AUTO_DRIVE_OFF[] = "Off";

// At most nine characters and the zero byte reach the conversion.
const DWORD VALUE_BUFFER = 10;

static void ReadText(const char* section, const char* key, const char* fallback, const char* file,
                     char (&text)[VALUE_BUFFER])
{
    GetPrivateProfileStringA(section, key, fallback, text, VALUE_BUFFER, file);
    text[VALUE_BUFFER - 1] = '\0';
}

static int32_t ReadNumber(const char* section, const char* key, const char* fallback, const char* file)
{
    char text[VALUE_BUFFER];
    ReadText(section, key, fallback, file, text);
    return DecimalValue(text);
}

static void WriteNumber(const char* section, const char* key, const char* format, int value, const char* file)
{
    char text[16];
    wsprintfA(text, format, value);
    WritePrivateProfileStringA(section, key, text, file);
}

MotorSettings::MotorSettings()
    : AutoDrive(0), Steps(1), Position(0)
{
    DWORD length = GetFullPathNameA(FILE_NAME, MAX_PATH, m_fileName, 0);
    if (length == 0 || length >= MAX_PATH)
        memcpy(m_fileName, FILE_NAME, sizeof FILE_NAME); // too long to pin: keep the relative name

    Position = static_cast<uint8_t>(ReadNumber(SECTION_PARAMETERS, KEY_POSITION, "0", m_fileName));
    Steps = static_cast<uint8_t>(ReadNumber(SECTION_PARAMETERS, KEY_STEPS, "1", m_fileName));

    char text[VALUE_BUFFER];
    ReadText(SECTION_PARAMETERS, KEY_AUTO_DRIVE, AUTO_DRIVE_OFF, m_fileName, text);
    AutoDrive = strcmp(text, AUTO_DRIVE_ON) == 0 ? 1 : 0;

    SatPositions[0] = SAT_UNLINKED; // never read, saved or searched
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        char key[4];
        wsprintfA(key, "%d", static_cast<int>(slot));
        SatPositions[slot] = static_cast<uint16_t>(ReadNumber(SECTION_SAT_POSITIONS, key, "9999", m_fileName));
    }
}

// A file the user marked read-only is left alone, also where the process
// has the rights to write it anyway.
static bool IsWritable(const char* file)
{
    DWORD attributes = GetFileAttributesA(file);
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

MotorSettings::~MotorSettings()
{
    if (!IsWritable(m_fileName))
        return;
    WriteNumber(SECTION_PARAMETERS, KEY_POSITION, "%d", Position, m_fileName);
    WriteNumber(SECTION_PARAMETERS, KEY_STEPS, "%d", Steps, m_fileName);
    WritePrivateProfileStringA(SECTION_PARAMETERS, KEY_AUTO_DRIVE, AutoDrive ? AUTO_DRIVE_ON : AUTO_DRIVE_OFF, m_fileName);
    for (unsigned slot = 1; slot < SLOT_COUNT; ++slot) {
        char key[4];
        wsprintfA(key, "%d", static_cast<int>(slot));
        WriteNumber(SECTION_SAT_POSITIONS, key, "%04d", SatPositions[slot], m_fileName);
    }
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
