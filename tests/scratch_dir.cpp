#include "scratch_dir.h"

#include <windows.h>

#include <vector>

// Wide, so that names the ANSI code page cannot write are removed too.
static void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following ".." would climb out and delete the parent folder. The continue goes to
            // the FindNextFileW test, so the search still moves on.
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            // DeleteFileW and RemoveDirectoryW refuse read-only entries, so the attribute is
            // cleared first.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &found));
        // An open search handle holds the folder, and RemoveDirectoryW needs it empty and
        // released.
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

ScratchDir::ScratchDir()
{
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    m_previous = buffer;
    GetTempPathA(MAX_PATH, buffer);
    static unsigned counter = 0;
    // CreateDirectoryA fails on a name that exists, such as one left by an earlier process with
    // the same ID; the counter then gives the next name, -2 after -1.
    for (;;) {
        m_path = std::string(buffer) + "tarvimotor-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++counter);
        if (CreateDirectoryA(m_path.c_str(), nullptr))
            break;
    }
    SetCurrentDirectoryA(m_path.c_str());
}

ScratchDir::~ScratchDir()
{
    // Windows does not remove a directory that is current in a process, so this step comes before
    // RemoveTree.
    SetCurrentDirectoryA(m_previous.c_str());
    std::vector<wchar_t> wide(m_path.size() + 1);
    if (MultiByteToWideChar(CP_ACP, 0, m_path.c_str(), -1, wide.data(), static_cast<int>(wide.size())) > 0)
        RemoveTree(wide.data());
}

std::string MakeSubdir(const ScratchDir& dir, const std::string& name)
{
    std::string path = dir.File(name);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name != "." && name != "..")
                names.insert(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadBytes(const std::string& path)
{
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return "<unreadable>";
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    return ReadBytesW(wide.data());
}

std::string ReadBytesW(const std::wstring& path)
{
    // Opening fails while another handle can still write to the file, so one left open for writing
    // reads as "<unreadable>".
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<unreadable>";
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

std::string IniValue(const std::string& file, const char* section, const char* key)
{
    std::vector<char> buffer(200000);
    GetPrivateProfileStringA(section, key, "<none>", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    return buffer.data();
}

std::string Utf16LeFile(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}
