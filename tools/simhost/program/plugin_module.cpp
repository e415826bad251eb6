#include "plugin_module.h"

#include "files.h"
#include "pe_image.h"

template <typename T>
static void Find(HMODULE module, const char* name, T& function, std::string& missing)
{
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (function == nullptr)
        missing += std::string(missing.empty() ? "" : ", ") + name;
}

namespace {

// The DLLs that a plug-in imports from and Windows cannot find, by name.
std::string MissingDlls(const std::string& path)
{
    std::string image, missing;
    int count = 0;
    ReadWholeFile(path, image);
    for (const std::string& name : ReadPeImage(image).imports) {
        HMODULE found = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (found != nullptr) {
            FreeLibrary(found);
            continue;
        }
        missing += (missing.empty() ? "" : ", ") + name;
        ++count;
    }
    if (count == 0)
        return "a DLL that " + path + " needs is missing (not one it names itself: one that those need in turn)";
    return path + " needs " + missing + ", which Windows does not find" +
           " (it looks next to simhost.exe, in the system folders and on PATH)";
}

} // namespace

std::string MenuLabel(const std::string& text)
{
    std::string label;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i; // "&&" stands for one '&'
        label += text[i];
    }
    return label;
}

std::string PluginModule::Load(const std::string& path, std::string* detail)
{
    const std::wstring wide = Utf16(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "there is no plug-in file " + path;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return path + " is a folder, not a plug-in DLL";
    module = LoadLibraryW(wide.c_str());
    if (module == nullptr) {
        DWORD error = GetLastError();
        if (detail != nullptr)
            *detail = "LoadLibrary failed with Windows error " + std::to_string(error);
        switch (error) {
        case ERROR_BAD_EXE_FORMAT:
            return path + " is not a 32-bit Windows DLL";
        case ERROR_MOD_NOT_FOUND:
            return MissingDlls(path);
        case ERROR_PROC_NOT_FOUND:
            return "a DLL that " + path + " needs lacks a function it uses";
        case ERROR_DLL_INIT_FAILED:
            return path + " failed to start when it was loaded";
        default:
            return "cannot load " + path + " (Windows error " + std::to_string(error) + ")";
        }
    }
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
