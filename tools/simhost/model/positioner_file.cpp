/*
 * Keeps the dish angle and the stored slots in an ini file through the Windows profile calls: the
 * angle under [Dish], each slot as number=angle under [Slots]. Loading needs a valid angle before
 * it touches the slots, while saving builds the file anew from the state.
 */
#include "positioner_file.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

const char POSITIONER_FILE[] = "Positioner.ini";

namespace {

// A missing key gives the empty default text, which is refused, as are "12.5x" for its trailing
// letter and "inf" for not being finite. `angle` is overwritten even when the result is false.
bool ReadAngle(const std::wstring& file, const WCHAR* section, const WCHAR* key, double& angle)
{
    WCHAR text[64] = L"";
    GetPrivateProfileStringW(section, key, L"", text, 64, file.c_str());
    WCHAR* end = nullptr;
    angle = wcstod(text, &end);
    return text[0] != L'\0' && *end == L'\0' && isfinite(angle);
}

// Numbers and keys: digits, a point and a sign, the same in either width.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

std::wstring Number(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.4f", value);
    return Wide(text);
}

} // namespace

bool LoadPositionerState(const std::wstring& file, PositionerState& state)
{
    if (!ReadAngle(file, L"Dish", L"Angle", state.angle))
        return false;
    state.slots.clear();
    WCHAR section[16384];
    DWORD length = GetPrivateProfileSectionW(L"Slots", section, 16384, file.c_str());
    // Entries follow each other, each ended by a NUL: "3=9.2" stores 9.2 for slot 3, while "0=5",
    // "256=5" and "x=1" are skipped without failing the load.
    for (const WCHAR* entry = section; entry < section + length && *entry != L'\0'; entry += wcslen(entry) + 1) {
        WCHAR* end = nullptr;
        long slot = wcstol(entry, &end, 10);
        if (end == entry || *end != L'=' || slot < 1 || slot > 255)
            continue;
        double angle = wcstod(end + 1, &end);
        if (*end == L'\0' && isfinite(angle))
            state.slots[static_cast<int>(slot)] = angle;
    }
    return true;
}

bool SavePositionerState(const std::wstring& file, const PositionerState& state)
{
    DeleteFileW(file.c_str()); // slots forgotten since are not kept
    bool written = WritePrivateProfileStringW(L"Dish", L"Angle", Number(state.angle).c_str(), file.c_str()) != 0;
    // The write stands before `&& written`, so one failure does not keep the remaining slots from
    // being written.
    for (const auto& slot : state.slots)
        written = WritePrivateProfileStringW(L"Slots", Wide(std::to_string(slot.first)).c_str(),
                                             Number(slot.second).c_str(), file.c_str()) != 0 && written;
    return written;
}
