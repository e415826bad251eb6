/*
 * Turns UTF-8 paths into wide ones for the Windows calls; the functions that check, read or enter
 * a path answer with a phrase for the user, empty on success. ReadWholeFile asks ReadProblem
 * first, which looks at the attributes and then tries a real open, and the Windows errors are put
 * into words by ErrorWords. EnterFolder changes the current directory of the whole process, so a
 * relative path has to go through FullPath before it.
 */
#include "files.h"

#include <ctype.h>
#include <stdio.h>
#include <windows.h>

#include <vector>

// Paths on the command line are the user's: taken relative to the folder
// the simulator was started in, before it enters its working directory.
std::string FullPath(const std::string& path)
{
    std::wstring wide = Utf16(path);
    // Without a buffer the call returns the size with the closing null, with one the length
    // without it: for C:\a first 5, then 4. A second result not below full.size() means the path
    // no longer fitted, and it is returned as given.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::vector<WCHAR> full(length);
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    return length > 0 && length < full.size() ? Utf8(std::wstring(full.data(), length)) : path;
}

namespace {

// Under Wine: where a Windows path lies on the Linux side; empty elsewhere.
std::string LinuxPath(const std::string& path)
{
    typedef char* (CDECL * UnixName)(const WCHAR*);
    UnixName unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return "";
    char* name = unixName(Utf16(path).c_str());
    if (name == nullptr)
        return "";
    std::string result = name;
    // Wine allocates the name on the process heap, so it goes back there, after result has its
    // copy.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

bool Missing(DWORD error)
{
    // A name Windows does not allow, such as a?b, cannot exist either, so it counts as missing.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

} // namespace

std::string BothSides(const std::string& path)
{
    std::string onLinux = LinuxPath(path);
    return onLinux.empty() ? path : path + " (on Linux: " + onLinux + ")";
}

std::string ErrorWords(unsigned long error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "another program has it open";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_DISK_FULL: return "the disk is full";
    default: break;
    }
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    std::string words(text, length);
    // System messages end in a full stop and a line break, which would cut the caller's sentence.
    // A failed lookup has length 0 and leaves words empty.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    if (words.empty())
        return "Windows cannot open it";
    words[0] = static_cast<char>(tolower(static_cast<unsigned char>(words[0])));
    return words;
}

std::string ReadProblem(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (Missing(error))
            return "there is no file " + path;
        return path + " cannot be read: " + ErrorWords(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return path + " is a folder, not a file";
    // Attributes can often be had for a file whose content is denied or locked; only opening it
    // shows that.
    HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path + " cannot be read: " + ErrorWords(GetLastError());
    CloseHandle(file);
    return "";
}

std::string ReadWholeFile(const std::string& path, std::string& text)
{
    std::string problem = ReadProblem(path);
    if (!problem.empty())
        return problem;
    FILE* file = _wfopen(Utf16(path).c_str(), L"rb");
    if (file == nullptr)
        return path + " cannot be read";
    char chunk[4096];
    size_t got;
    // Appends to what text already holds; after a read error the part read so far stays in it.
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? path + " cannot be read to its end" : "";
}

std::string EnterFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return path + " is a file, not a folder";
    // Creates the last folder of the path only, so a missing parent gives ERROR_PATH_NOT_FOUND.
    if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(Utf16(path).c_str(), nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            return "cannot make the folder " + path + ": the folder it would be in does not exist";
        return "cannot make the folder " + path + ": " + ErrorWords(error);
    }
    if (!SetCurrentDirectoryW(Utf16(path).c_str()))
        return "cannot enter the folder " + path + ": " + ErrorWords(GetLastError());
    return "";
}
