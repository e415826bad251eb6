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

// The plug-in runs while both objects exist. With one of them only (an
// allocation at the start failed) it acts as stopped: it sends nothing,
// shows nothing and changes nothing, until the host stops it.
inline bool PluginRunning()
{
    return g_motor != nullptr && g_settings != nullptr;
}

// The running instance's objects, or null while it does not run. Any call
// that may run the host's code (a request, and every window-manager call
// that sends a message) may stop or restart the plug-in: afterwards, ask
// again.
inline MotorSettings* RunningSettings()
{
    return PluginRunning() ? g_settings : nullptr;
}

inline MotorControl* RunningMotor()
{
    return PluginRunning() ? g_motor : nullptr;
}

#endif
