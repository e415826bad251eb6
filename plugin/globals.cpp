#include "globals.h"

HINSTANCE g_module = 0;
HWND g_hostWindow = 0;
MotorControl* g_motor = 0;
MotorSettings* g_settings = 0;
uint8_t g_pendingInitialGoto = 1;
