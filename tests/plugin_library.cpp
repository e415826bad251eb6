#include "plugin_library.h"

std::string ProgramDir()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of("\\/") + 1);
}

std::string PluginPath()
{
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TARVIMOTOR_DLL", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return std::string(path, length);
    return ProgramDir() + "Tarvimotor.dll";
}

template <typename T>
static bool Find(HMODULE module, const char* name, T& function, std::string& error)
{
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (function == nullptr)
        error += std::string("missing export ") + name + "; ";
    return function != nullptr;
}

std::string PluginLibrary::Load()
{
    if (GetModuleHandleA("Tarvimotor.dll") != nullptr)
        return "Tarvimotor.dll is already loaded";
    std::string path = PluginPath();
    m_module = LoadLibraryA(path.c_str());
    if (m_module == nullptr)
        return "LoadLibrary(" + path + ") failed with error " + std::to_string(GetLastError());
    std::string error;
    Find(m_module, "On_Start", Start, error);
    Find(m_module, "On_Exit", Exit, error);
    Find(m_module, "On_Send_Dll_ID_Name", SendDllIdName, error);
    Find(m_module, "On_Menu_Select", MenuSelect, error);
    Find(m_module, "On_Channel_Change", ChannelChange, error);
    return error;
}

std::string PluginLibrary::Unload()
{
    if (m_module == nullptr)
        return "";
    FreeLibrary(m_module);
    m_module = nullptr;
    if (GetModuleHandleA("Tarvimotor.dll") != nullptr)
        return "Tarvimotor.dll is still loaded after FreeLibrary";
    return "";
}
