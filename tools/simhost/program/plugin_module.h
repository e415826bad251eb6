// Loads a plug-in DLL as the host does and finds its five entry points and
// its menu.
#ifndef SIMHOST_PLUGIN_MODULE_H
#define SIMHOST_PLUGIN_MODULE_H

#include <stdint.h>
#include <windows.h>

#include <string>

#include "host_protocol.h"

struct PluginModule {
    HMODULE module = nullptr;
    OnStartFunction Start = nullptr;
    OnExitFunction Exit = nullptr;
    OnSendDllIdNameFunction SendDllIdName = nullptr;
    OnMenuSelectFunction MenuSelect = nullptr;
    OnChannelChangeFunction ChannelChange = nullptr;

    // The menu item the host shows, from the menu "EXTERN".
    std::string menuText;
    uint32_t menuCommand = 0;
    bool hasMenu = false;

    // Empty on success, else what is wrong in words: no such file, a
    // folder, not a 32-bit Windows DLL, a DLL it needs is missing, a missing
    // entry point. `detail` gets the Windows error number.
    std::string Load(const std::string& path, std::string* detail = nullptr);
    void Unload();
};

// A menu text as the user reads it: "&Configuration" is "Configuration".
std::string MenuLabel(const std::string& text);

#endif
