// The profile calls that a start and a stop of the plug-in cannot avoid,
// made bare on the settings file of the current folder: 62 reads at the
// start; at the stop 62 reads to find what differs, and where a value
// differs, the file copied, that one value written into the copy, the room
// left asked for, the copy flushed, given the file's attributes and put in
// the file's place. The benchmark measures them; its stand-in plug-in makes
// them.
#ifndef TARVIMOTOR_PROFILE_CALLS_H
#define TARVIMOTOR_PROFILE_CALLS_H

#include <stdlib.h>
#include <windows.h>

class ProfileCalls {
public:
    ProfileCalls()
    {
        for (int slot = 1; slot <= 59; ++slot)
            wsprintfW(m_keys[slot - 1], L"%d", slot);
        GetFullPathNameW(L".\\Tarvimotor.ini", MAX_PATH, m_full, nullptr);
        GetFullPathNameW(L".\\Tarvimotor-bench.tmp", MAX_PATH, m_copy, nullptr);
        GetCurrentDirectoryW(MAX_PATH, m_folder);
    }

    // The 62 reads. Position as a number, and where `satellites` is given,
    // the 59 slots' satellite values into it.
    int ReadAll(int* satellites = nullptr) const
    {
        wchar_t value[16];
        GetPrivateProfileStringW(L"Parameters", L"Steps", L"1", value, 10, m_full);
        GetPrivateProfileStringW(L"Parameters", L"AutoDrive", L"Off", value, 10, m_full);
        for (int slot = 0; slot < 59; ++slot) {
            GetPrivateProfileStringW(L"SatPositions", m_keys[slot], L"9999", value, 10, m_full);
            if (satellites != nullptr)
                satellites[slot] = _wtoi(value);
        }
        GetPrivateProfileStringW(L"Parameters", L"Position", L"0", value, 10, m_full);
        return _wtoi(value);
    }

    void ReplaceWithOneChange(const wchar_t* position) const
    {
        CopyFileW(m_full, m_copy, FALSE);
        WritePrivateProfileStringW(L"Parameters", L"Position", position, m_copy);
        ULARGE_INTEGER available, total, free;
        GetDiskFreeSpaceExW(m_folder, &available, &total, &free);
        DWORD a, b, c, d;
        GetDiskFreeSpaceW(m_folder, &a, &b, &c, &d);
        HANDLE handle = CreateFileW(m_copy, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        FlushFileBuffers(handle);
        CloseHandle(handle);
        SetFileAttributesW(m_copy, FILE_ATTRIBUTE_ARCHIVE);
        MoveFileExW(m_copy, m_full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }

private:
    wchar_t m_keys[59][4];
    wchar_t m_full[MAX_PATH];
    wchar_t m_copy[MAX_PATH];
    wchar_t m_folder[MAX_PATH];
};

#endif
