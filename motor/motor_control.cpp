#include "motor_control.h"

#include <string.h>

#include "../plugin/host_interface.h"

void MotorControl::SendCommand(uint8_t command)
{
    Send(command, 0, 3);
}

void MotorControl::SendCommandData(uint8_t command, uint8_t data)
{
    Send(command, data, 4);
}

void MotorControl::Send(uint8_t command, uint8_t data, uint32_t count)
{
    // Built afresh for every message; the host copies what it needs before
    // SendMessageA returns. Bytes the plug-in has nothing for stay zero.
    DiseqcRequest request;
    memset(&request, 0, sizeof request);
    PutLe32(request.bytes + DISEQC_OFFSET_SIZE, DISEQC_REQUEST_SIZE);
    PutLe32(request.bytes + DISEQC_OFFSET_COUNT, count);
    uint8_t* message = request.bytes + DISEQC_OFFSET_MESSAGE;
    message[0] = DISEQC_FRAMING;
    message[1] = DISEQC_ADDRESS_POSITIONER;
    message[2] = command;
    if (count > 3)
        message[3] = data;
    SendMessageA(m_hostWindow, WM_USER, HOST_REQ_SEND_DISEQC, reinterpret_cast<LPARAM>(&request));
}
