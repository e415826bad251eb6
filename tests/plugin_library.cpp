/*
 * Maps the DLL under test into the test process, fills the function pointers that the tests call,
 * and takes it out again. Load and Unload report by text, empty for success, and look the module
 * up by name, before loading and after freeing.
 */
#include "plugin_library.h"

std::string ProgramDir()
{
    return ProgramFolder();
}

std::string PluginPath()
{
    std::string named = EnvironmentValue(L"TARVIMOTOR_DLL");
    return named.empty() ? ProgramDir() + "Tarvimotor.dll" : named;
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
    // LoadLibraryW on a module already in the process only raises its reference count, so its
    // globals would carry over into the next test.
    if (GetModuleHandleA("Tarvimotor.dll") != nullptr)
        return "Tarvimotor.dll is already loaded";
    std::string path = PluginPath();
    m_module = LoadLibraryW(Utf16(path).c_str());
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
    // Load keeps m_module when only an export is missing, so that module is freed here too.
    if (m_module == nullptr)
        return "";
    FreeLibrary(m_module);
    m_module = nullptr;
    if (GetModuleHandleA("Tarvimotor.dll") != nullptr)
        return "Tarvimotor.dll is still loaded after FreeLibrary";
    return "";
}
