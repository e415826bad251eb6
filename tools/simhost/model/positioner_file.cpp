#include "positioner_file.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

const char POSITIONER_FILE[] = "Positioner.ini";

namespace {

bool ReadAngle(const std::string& file, const char* section, const char* key, double& angle)
{
    char text[64] = "";
    GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
    char* end = nullptr;
    angle = strtod(text, &end);
    return text[0] != '\0' && *end == '\0' && isfinite(angle);
}

std::string Number(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

bool LoadPositionerState(const std::string& file, PositionerState& state)
{
    if (!ReadAngle(file, "Dish", "Angle", state.angle))
        return false;
    state.slots.clear();
    char section[16384];
    DWORD length = GetPrivateProfileSectionA("Slots", section, sizeof section, file.c_str());
    for (const char* entry = section; entry < section + length && *entry != '\0'; entry += strlen(entry) + 1) {
        char* end = nullptr;
        long slot = strtol(entry, &end, 10);
        if (end == entry || *end != '=' || slot < 1 || slot > 255)
            continue;
        double angle = strtod(end + 1, &end);
        if (*end == '\0' && isfinite(angle))
            state.slots[static_cast<int>(slot)] = angle;
    }
    return true;
}

bool SavePositionerState(const std::string& file, const PositionerState& state)
{
    DeleteFileA(file.c_str()); // slots forgotten since are not kept
    bool written = WritePrivateProfileStringA("Dish", "Angle", Number(state.angle).c_str(), file.c_str()) != 0;
    for (const auto& slot : state.slots)
        written = WritePrivateProfileStringA("Slots", std::to_string(slot.first).c_str(), Number(slot.second).c_str(),
                                             file.c_str()) != 0 && written;
    return written;
}
