#include "plugin_module.h"

#include <stdio.h>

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

// The plug-in being loaded, for LoaderCrashed.
const char* s_loading = nullptr;

// A fault in Windows' loader while it loads the plug-in, or reads its tables
// (Wine's follows a damaged file's fields without looking): said, and the
// simulator ends, rather than waiting for a debugger. Nothing more of the
// process is run: the loader may be stuck midway.
LONG WINAPI LoaderCrashed(EXCEPTION_POINTERS* exception)
{
    fflush(stdout);
    fprintf(stderr, "simhost: %s is a damaged DLL: Windows' loader failed on it (exception %08lX at %p); rebuild it\n",
            s_loading != nullptr ? s_loading : "the plug-in",
            static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
            exception->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

// While a plug-in is loaded and its entry points and menu are looked up
// (Windows reads its tables then too), a fault is LoaderCrashed's.
struct LoaderWatch {
    explicit LoaderWatch(const std::string& path)
    {
        s_loading = path.c_str();
        before = SetUnhandledExceptionFilter(LoaderCrashed);
    }
    ~LoaderWatch()
    {
        SetUnhandledExceptionFilter(before);
        s_loading = nullptr;
    }
    LoaderWatch(const LoaderWatch&) = delete;
    LoaderWatch& operator=(const LoaderWatch&) = delete;
    LPTOP_LEVEL_EXCEPTION_FILTER before;
};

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
    // What the file's own headers tell of a layout that no sound DLL has,
    // before Windows' loader follows it.
    std::string bytes;
    if (ReadWholeFile(path, bytes).empty()) {
        std::string problem = LoaderProblem(ReadPeImage(bytes));
        if (!problem.empty())
            return path + " is a damaged DLL: " + problem + " (rebuild it)";
    }
    LoaderWatch watch(path);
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
