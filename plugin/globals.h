// The plug-in's global state. Everything but the first-Goto flag is zero
// when the library is loaded; nothing here has a constructor.
#ifndef TARVIMOTOR_GLOBALS_H
#define TARVIMOTOR_GLOBALS_H

#include <stdint.h>
#include <windows.h>

class MotorControl;
class MotorSettings;

extern HINSTANCE g_module;          // this library; locates the dialog resource
extern HWND g_hostWindow;           // target of host requests, owner of the dialog
extern MotorControl* g_motor;       // the one positioner command object
extern MotorSettings* g_settings;   // the one settings object
extern uint8_t g_pendingInitialGoto; // 1 until the first automatic Goto

#endif
