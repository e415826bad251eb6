/*
 * Loads the plug-in DLL, looks up its entry points and notes the first item of its menu. Load
 * returns an empty text on success, else the reason. The function pointers hold only until Unload,
 * which does nothing when no module is loaded.
 */
#include "plugin_module.h"

// Missing names are gathered rather than stopping at the first, so that one message lists them
// all.
template <typename T>
static void Find(HMODULE module, const char* name, T& function, std::string& missing)
{
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (function == nullptr)
        missing += std::string(missing.empty() ? "" : ", ") + name;
}

std::string PluginModule::Load(const std::string& path)
{
    module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        return "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    std::string missing;
    Find(module, "On_Start", Start, missing);
    Find(module, "On_Exit", Exit, missing);
    Find(module, "On_Send_Dll_ID_Name", SendDllIdName, missing);
    Find(module, "On_Menu_Select", MenuSelect, missing);
    Find(module, "On_Channel_Change", ChannelChange, missing);
    if (!missing.empty()) {
        Unload();
        return path + " lacks the entry point" + (missing.find(',') != std::string::npos ? "s " : " ") + missing;
    }

    HMENU menu = LoadMenuA(module, "EXTERN");
    if (menu != nullptr) {
        // GetMenuItemID gives -1 for an item that opens a submenu, which has no command to send.
        // Having no usable menu is no error.
        if (GetMenuItemCount(menu) > 0 && GetMenuItemID(menu, 0) != static_cast<UINT>(-1)) {
            char text[128] = "";
            GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
            menuText = text;
            menuCommand = GetMenuItemID(menu, 0);
            hasMenu = true;
        }
        DestroyMenu(menu);
    }
    return "";
}

void PluginModule::Unload()
{
    if (module != nullptr)
        FreeLibrary(module);
    module = nullptr;
}
