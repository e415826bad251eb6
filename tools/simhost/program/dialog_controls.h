// Finds the controls of an open dialog by the labels a user reads: a
// button by its text, or by "GROUP / TEXT" where the text is not unique; a
// box by the label of the group it sits in.
#ifndef SIMHOST_DIALOG_CONTROLS_H
#define SIMHOST_DIALOG_CONTROLS_H

#include <windows.h>

#include <string>
#include <vector>

enum class ControlKind { PushButton, CheckBox, Edit, Other };

struct DialogControl {
    HWND window;
    ControlKind kind;
    std::string label; // the text without '&'
    std::string group; // the label of the group box around it, or empty
};

std::vector<DialogControl> ListControls(HWND dialog);

// Null and a reason in `error` when no single control matches.
HWND FindControl(HWND dialog, ControlKind kind, const std::string& name, std::string& error);

// The visible dialog owned by `owner`, or null.
HWND FindOwnedDialog(HWND owner);

#endif
