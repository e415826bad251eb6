// Turns positioner commands into DiSEqC 1.2 messages and hands each one to
// the host window, which puts it on the bus.
#ifndef TARVIMOTOR_MOTOR_CONTROL_H
#define TARVIMOTOR_MOTOR_CONTROL_H

#include <stdint.h>
#include <windows.h>

// Framing: command from master, no reply required, first transmission.
const uint8_t DISEQC_FRAMING = 0xE0;
// Address: polar/azimuth positioner.
const uint8_t DISEQC_ADDRESS_POSITIONER = 0x31;

const uint8_t DISEQC_CMD_HALT = 0x60;
const uint8_t DISEQC_CMD_DRIVE_EAST = 0x68;
const uint8_t DISEQC_CMD_DRIVE_WEST = 0x69;
const uint8_t DISEQC_CMD_STORE = 0x6A;
const uint8_t DISEQC_CMD_GOTO = 0x6B;

class MotorControl {
public:
    explicit MotorControl(HWND hostWindow) : m_hostWindow(hostWindow) {}

    void Halt() { SendCommand(DISEQC_CMD_HALT); }
    // Steps 0 drives until Halt; 1..128 drive that many steps; 129..255
    // reach the positioner as a timed drive of 256 - steps seconds.
    void DriveEast(uint8_t steps) { SendCommandData(DISEQC_CMD_DRIVE_EAST, StepData(steps)); }
    void DriveWest(uint8_t steps) { SendCommandData(DISEQC_CMD_DRIVE_WEST, StepData(steps)); }
    void StoreSlot(uint8_t slot) { SendCommandData(DISEQC_CMD_STORE, slot); }
    void GotoSlot(uint8_t slot) { SendCommandData(DISEQC_CMD_GOTO, slot); }

private:
    static uint8_t StepData(uint8_t steps) { return static_cast<uint8_t>(0u - steps); }
    void SendCommand(uint8_t command);
    void SendCommandData(uint8_t command, uint8_t data);
    void Send(uint8_t command, uint8_t data, uint32_t count);

    HWND m_hostWindow;
};

#endif
