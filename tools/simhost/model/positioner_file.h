// The virtual positioner's memory between sessions, as a real one keeps its
// stored slots through a power cut: where the dish points and the angle of
// every stored slot, in "Positioner.ini" in the working directory.
#ifndef SIMHOST_POSITIONER_FILE_H
#define SIMHOST_POSITIONER_FILE_H

#include <map>
#include <string>

extern const char POSITIONER_FILE[];

struct PositionerState {
    double angle = 0;
    std::map<int, double> slots;
};

// The file by its wide name. False when it is missing or holds no angle.
bool LoadPositionerState(const std::wstring& file, PositionerState& state);
// False when the file could not be written.
bool SavePositionerState(const std::wstring& file, const PositionerState& state);

#endif
