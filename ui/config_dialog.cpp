// The menu command and the configuration dialog: every control acts at once
// on the settings or sends a positioner command.
#include "config_dialog.h"

#include <stdlib.h>
#include <string.h>

#include "resource.h"
#include "current_sat.h"
#include "../motor/motor_control.h"
#include "../plugin/exports.h"
#include "../plugin/globals.h"
#include "../settings/motor_settings.h"

// The open dialogs, innermost first: each On_Menu_Select that runs one
// keeps its entry on its own stack while the dialog runs. A dialog opened
// from an open one leaves that one usable, so every one of them shows the
// values in force.
struct OpenDialog {
    HWND window; // null until the dialog is made, and again once it is gone
    OpenDialog* outer;
};
static OpenDialog* s_innermost = nullptr;

// Longer texts are no number from 0 to 255 a user would type.
const int BOX_TEXT = 64;

// The running instance's settings in the boxes and the check box; nothing
// when the plug-in is stopped. Each box's notification reads the number
// straight back; none of this calls the host.
static void ShowSettings(HWND dialog)
{
    const MotorSettings* settings = g_settings;
    if (settings == nullptr)
        return;
    SetDlgItemInt(dialog, IDC_POSITION, settings->GetPosition(), FALSE);
    SetDlgItemInt(dialog, IDC_STEPS, settings->GetSteps(), FALSE);
    CheckDlgButton(dialog, IDC_AUTO_DRIVE, settings->GetAutoDrive() ? BST_CHECKED : BST_UNCHECKED);
}

static INT_PTR OnInitDialog(HWND dialog)
{
    // The host gets messages while the dialog is made (its window is
    // disabled, activation moves) and may have stopped the plug-in then:
    // with nothing to show or drive, the dialog closes before it is shown.
    if (g_settings == nullptr || g_motor == nullptr) {
        EndDialog(dialog, 0);
        return FALSE;
    }
    if (s_innermost != nullptr)
        s_innermost->window = dialog;
    ShowSettings(dialog);
    return TRUE; // the dialog manager puts the focus on the first tab stop, OK
}

// A whole number from 0 to 255, or an empty box, which reads as 0. Any
// other text (a larger number, a sign, a pasted word) is no slot or step
// count and is refused.
static bool ReadBox(HWND dialog, int control, uint32_t& number)
{
    HWND box = GetDlgItem(dialog, control);
    if (GetWindowTextLengthA(box) >= BOX_TEXT)
        return false;
    char text[BOX_TEXT] = "";
    GetWindowTextA(box, text, BOX_TEXT);
    if (strspn(text, "0123456789") != strlen(text))
        return false;
    unsigned long value = strtoul(text, nullptr, 10); // beyond 32 bits: ULONG_MAX
    if (value > 255)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}

// The box's number; a refused text gives way to the value in force, shown
// again with the caret at the end, so that the user sees it was not taken.
static uint32_t TakeBox(HWND dialog, int control, uint8_t inForce)
{
    uint32_t number = 0;
    if (ReadBox(dialog, control, number))
        return number;
    SetDlgItemInt(dialog, control, inForce, FALSE);
    int end = GetWindowTextLengthA(GetDlgItem(dialog, control));
    SendDlgItemMessageA(dialog, control, EM_SETSEL, end, end);
    return inForce;
}

static INT_PTR OnCommand(HWND dialog, int control)
{
    MotorSettings* settings = g_settings;
    MotorControl* motor = g_motor;
    if (control == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (settings == nullptr || motor == nullptr) // the plug-in was stopped while the dialog is open
        return FALSE;

    switch (control) {
    case IDC_DRIVE_EAST: motor->DriveEast(0); break;
    case IDC_HALT:       motor->Halt(); break;
    case IDC_DRIVE_WEST: motor->DriveWest(0); break;
    case IDC_STEP_EAST:  motor->DriveEast(settings->GetSteps()); break;
    case IDC_STEPS:      settings->SetSteps(TakeBox(dialog, IDC_STEPS, settings->GetSteps())); break;
    case IDC_STEP_WEST:  motor->DriveWest(settings->GetSteps()); break;
    case IDC_AUTO_DRIVE: settings->SetAutoDrive(IsDlgButtonChecked(dialog, IDC_AUTO_DRIVE) == BST_CHECKED); break;
    case IDC_STORE:      motor->StoreSlot(settings->GetPosition()); break;
    case IDC_POSITION:   settings->SetPosition(TakeBox(dialog, IDC_POSITION, settings->GetPosition())); break;
    case IDC_GOTO:       motor->GotoSlot(settings->GetPosition()); break;
    case IDC_LINK_SAVE: {
        // The host answers from its window procedure and may stop, restart
        // or move the plug-in meanwhile: the link goes to the instance
        // running afterwards, at its Position then.
        uint16_t satellite = QueryCurrentSat();
        if (MotorSettings* now = g_settings)
            now->LinkSlot(now->GetPosition(), satellite);
        break;
    }
    default:
        return FALSE;
    }
    return TRUE;
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    case WM_DESTROY:
        // Destroyed by whoever: nothing is shown in it any more.
        for (OpenDialog* open = s_innermost; open != nullptr; open = open->outer) {
            if (open->window == dialog)
                open->window = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}

// Filling a box makes it notify the dialog, which reads the same number
// back; none of this calls the host, so the list stays as it is.
void ShowPositionInOpenDialog(uint8_t slot)
{
    for (OpenDialog* open = s_innermost; open != nullptr; open = open->outer) {
        if (open->window != nullptr)
            SetDlgItemInt(open->window, IDC_POSITION, slot, FALSE);
    }
}

void ShowSettingsInOpenDialog()
{
    for (OpenDialog* open = s_innermost; open != nullptr; open = open->outer) {
        if (open->window != nullptr)
            ShowSettings(open->window);
    }
}

extern "C" void __cdecl On_Menu_Select(uint32_t command)
{
    if (command != IDM_CONFIGURATION || g_settings == nullptr || g_motor == nullptr)
        return;
    OpenDialog self = { nullptr, s_innermost };
    s_innermost = &self;
    DialogBoxParamA(g_module, MAKEINTRESOURCEA(IDD_CONFIGURATION), g_hostWindow, ConfigDialogProc, 0);
    s_innermost = self.outer;
    // The inner dialog may have changed the settings, and the host may have
    // stopped the plug-in or started it anew meanwhile: the outer dialogs
    // show the instance running now, so that none of their controls can
    // set an old value back.
    ShowSettingsInOpenDialog();
    // Opened from the messages of a dialog that was closing, this one's
    // loop may have taken the message that was to wake that dialog's loop
    // to see it has ended: it is woken again.
    if (self.outer != nullptr && self.outer->window != nullptr)
        PostMessageA(self.outer->window, WM_NULL, 0, 0);
}
