/*
 * Text is converted in two calls, one to measure and one to fill; paths and environment values are
 * read wide, then leave through Utf8.
 */
#include "wide_names.h"

#include <windows.h>

#include <vector>

std::wstring Utf16(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
    return wide;
}

std::string Utf8(const std::wstring& text)
{
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &narrow[0], length, nullptr, nullptr);
    return narrow;
}

std::string ProgramFolder()
{
    std::vector<WCHAR> path(MAX_PATH);
    DWORD length;
    // A result equal to the buffer size means the path was cut short, so the buffer doubles, from
    // 260 to 520, and so on.
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    std::string name = Utf8(std::wstring(path.data(), length));
    return name.substr(0, name.find_last_of("\\/") + 1);
}

std::string EnvironmentValue(const wchar_t* name)
{
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return "";
    std::vector<WCHAR> value(size);
    DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // On success length omits the terminator that size counts; a value that grew between the calls
    // gives length >= size and reads as empty.
    return length < size ? Utf8(std::wstring(value.data(), length)) : "";
}
