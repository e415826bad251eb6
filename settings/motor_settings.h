// Everything the plug-in remembers, read from the settings file when the
// object is made and written back when it is destroyed.
#ifndef TARVIMOTOR_MOTOR_SETTINGS_H
#define TARVIMOTOR_MOTOR_SETTINGS_H

#include <stdint.h>
#include <windows.h>

const uint8_t SLOT_NOT_FOUND = 255;
const uint16_t SAT_UNLINKED = 9999;
const unsigned SLOT_COUNT = 60; // entries 0..59; slots 1..59 are saved and searched

class MotorSettings {
public:
    MotorSettings();  // reads .\Tarvimotor.ini
    ~MotorSettings(); // writes it back, to the file it was read from
    MotorSettings(const MotorSettings&) = delete;
    MotorSettings& operator=(const MotorSettings&) = delete;

    bool GetAutoDrive() const { return AutoDrive != 0; }
    void SetAutoDrive(bool on) { AutoDrive = on ? 1 : 0; }
    uint8_t GetSteps() const { return Steps; }
    void SetSteps(uint32_t value) { Steps = static_cast<uint8_t>(value); }
    uint8_t GetPosition() const { return Position; }
    void SetPosition(uint32_t value) { Position = static_cast<uint8_t>(value); }

    // Lowest slot 1..59 linked to the value, or SLOT_NOT_FOUND.
    uint8_t FindSlot(uint16_t satellite) const;
    // Links the value to the slot (low 8 bits) when it is below 60.
    void LinkSlot(uint32_t slot, uint32_t satellite);

private:
    uint8_t AutoDrive;
    uint8_t Steps;
    uint8_t Position;
    uint16_t SatPositions[SLOT_COUNT];
    // The settings file resolved once against the current directory at
    // reading, so that writing goes back to the same file even when the
    // host's current directory has changed meanwhile; empty where it was
    // not read. A wide name: the folder's name need not be one the ANSI
    // code page can write.
    WCHAR m_fileName[MAX_PATH];
};

#endif
