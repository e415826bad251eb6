// The five entry points the host calls, with undecorated cdecl names.
#ifndef TARVIMOTOR_EXPORTS_H
#define TARVIMOTOR_EXPORTS_H

#include <stdint.h>
#include <windows.h>

#include "host_interface.h"

class MotorSettings;

extern "C" {
MotorSettings* __cdecl On_Start(uint32_t unused1, HWND hostWindow, uint32_t unused3, uint32_t unused4);
void __cdecl On_Exit(void);
uint32_t __cdecl On_Send_Dll_ID_Name(char* buffer);
void __cdecl On_Menu_Select(uint32_t command);
uint8_t __cdecl On_Channel_Change(ChannelRecord record);
}

#endif
