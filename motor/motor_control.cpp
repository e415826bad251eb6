#include "motor_control.h"

#include <string.h>

#include "../plugin/host_interface.h"

void MotorControl::SendCommand(uint8_t command)
{
    const uint8_t message[3] = { DISEQC_FRAMING, DISEQC_ADDRESS_POSITIONER, command };
    Send(message, sizeof message);
}

void MotorControl::SendCommandData(uint8_t command, uint8_t data)
{
    const uint8_t message[4] = { DISEQC_FRAMING, DISEQC_ADDRESS_POSITIONER, command, data };
    Send(message, sizeof message);
}

void MotorControl::Send(const uint8_t* message, uint32_t count)
{
    // Built afresh for every message; the host copies what it needs before
    // SendMessageA returns. Bytes the plug-in has nothing for stay zero.
    DiseqcRequest request;
    memset(&request, 0, sizeof request);
    PutLe32(request.bytes + DISEQC_OFFSET_SIZE, DISEQC_REQUEST_SIZE);
    PutLe32(request.bytes + DISEQC_OFFSET_COUNT, count);
    memcpy(request.bytes + DISEQC_OFFSET_MESSAGE, message, count);
    SendMessageA(m_hostWindow, WM_USER, HOST_REQ_SEND_DISEQC, reinterpret_cast<LPARAM>(&request));
}
