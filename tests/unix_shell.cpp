#include "unix_shell.h"

#include <windows.h>

#include "wide_names.h"

typedef char*(CDECL* UnixNameFn)(LPCWSTR);

static std::string UnixName(const std::string& path)
{
    UnixNameFn unixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return "";
    std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    if (name == nullptr)
        return "";
    std::string unix = name;
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}

std::string UnixQuoted(const std::string& path)
{
    const std::string name = UnixName(path);
    if (name.empty())
        return "";
    std::string quoted = "'";
    for (char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RunUnix(const ScratchDir& dir, const std::string& command)
{
    const std::string status = dir.File("status.txt");
    DeleteFileA(status.c_str());
    const std::string statusName = UnixQuoted(status);
    if (statusName.empty())
        return "this is not Wine";
    std::string script =
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin; export PATH; " + command + " >/dev/null 2>&1; echo $? >" + statusName;
    std::string quoted; // (the script holds no backslash before a quote)
    for (char c : script)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    // By its wide form: the Unix names in it are in UTF-8, and may hold
    // letters the ANSI code page has not (a checkout in such a folder).
    std::wstring line = Utf16("/bin/sh -c \"" + quoted + "\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "cannot start /bin/sh";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess); // a Unix process's handle cannot be waited for: its status file can
    for (int waited = 0; waited < 2000; ++waited) {
        std::string said = ReadBytes(status);
        if (said != "<unreadable>" && !said.empty() && said.back() == '\n') {
            DeleteFileA(status.c_str());
            return said == "0\n" ? "" : "it failed with status " + said.substr(0, said.size() - 1);
        }
        Sleep(10);
    }
    return "it did not finish";
}
