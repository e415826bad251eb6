// Loads the built Tarvimotor.dll afresh, looks up its five entry points and
// unloads it again, checking that it really left the process.
#ifndef TARVIMOTOR_PLUGIN_LIBRARY_H
#define TARVIMOTOR_PLUGIN_LIBRARY_H

#include <stdint.h>
#include <windows.h>

#include <string>

#include "test_host.h"
#include "wide_names.h"

typedef void* (__cdecl* OnStartFn)(uint32_t, HWND, uint32_t, uint32_t);
typedef void (__cdecl* OnExitFn)(void);
typedef uint32_t (__cdecl* OnSendDllIdNameFn)(char*);
typedef void (__cdecl* OnMenuSelectFn)(uint32_t);
typedef uint8_t (__cdecl* OnChannelChangeFn)(Record804);

// The folder of the running test program, with a closing backslash. Both
// paths are in UTF-8: Windows takes them by their wide names (Utf16), as
// they may hold letters the ANSI code page has not.
std::string ProgramDir();
// The DLL under test: the one that TARVIMOTOR_DLL names (a Windows path),
// else Tarvimotor.dll next to the running test program.
std::string PluginPath();

class PluginLibrary {
public:
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Empty on success, else what went wrong.
    std::string Load();
    // Empty when the module is gone from the process afterwards.
    std::string Unload();
    HMODULE Module() const { return m_module; }

    OnStartFn Start = nullptr;
    OnExitFn Exit = nullptr;
    OnSendDllIdNameFn SendDllIdName = nullptr;
    OnMenuSelectFn MenuSelect = nullptr;
    OnChannelChangeFn ChannelChange = nullptr;

private:
    HMODULE m_module = nullptr;
};

#endif
