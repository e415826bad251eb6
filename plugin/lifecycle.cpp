// DLL entry point and the exports that start, stop and name the plug-in.
#include <new>
#include <string.h>

#include "exports.h"
#include "globals.h"
#include "../motor/motor_control.h"
#include "../settings/motor_settings.h"
#include "settings_changed.h"

static const char ID_NAME[] = "Tarvimotor";

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" MotorSettings* __cdecl On_Start(uint32_t /*unused1*/, HWND hostWindow, uint32_t /*unused3*/, uint32_t /*unused4*/)
{
    // A second start without a stop first finishes what the first made (a
    // running instance, or the one object a failed allocation left), so
    // its settings are written and nothing leaks.
    On_Exit();
    g_hostWindow = hostWindow;
    g_motor = new (std::nothrow) MotorControl(hostWindow);
    g_settings = new (std::nothrow) MotorSettings();
    // Started anew while a dialog is open: it shows the new instance, and
    // may run the host's code, which may stop or restart the plug-in: the
    // host gets the settings object in force afterwards, never a freed one.
    SettingsChanged();
    return g_settings;
}

extern "C" void __cdecl On_Exit(void)
{
    MotorControl* motor = g_motor;
    MotorSettings* settings = g_settings;
    // Cleared first: anything the host calls while the file is written sees
    // a stopped plug-in.
    g_motor = nullptr;
    g_settings = nullptr;
    g_hostWindow = nullptr;
    delete motor;
    delete settings; // writes the settings file
}

extern "C" uint32_t __cdecl On_Send_Dll_ID_Name(char* buffer)
{
    if (buffer == nullptr)
        return 0;
    memcpy(buffer, ID_NAME, sizeof ID_NAME);
    return sizeof ID_NAME;
}
