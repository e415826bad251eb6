/*
 * Defines the state shared by start, stop and automatic drive.
 */
#include "globals.h"

HINSTANCE g_module = nullptr;
HWND g_hostWindow = nullptr;
MotorControl* g_motor = nullptr;
MotorSettings* g_settings = nullptr;
uint8_t g_pendingInitialGoto = 1;
