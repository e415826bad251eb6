// The menu command and the configuration dialog: every control acts at once
// on the settings or sends a positioner command.
#include "config_dialog.h"

#include "resource.h"
#include "current_sat.h"
#include "../motor/motor_control.h"
#include "../plugin/exports.h"
#include "../plugin/globals.h"
#include "../settings/motor_settings.h"

// The dialog now open, if any.
static HWND s_openDialog = 0;

static INT_PTR OnInitDialog(HWND dialog)
{
    s_openDialog = dialog;
    SetDlgItemInt(dialog, IDC_POSITION, g_settings->GetPosition(), FALSE);
    SetDlgItemInt(dialog, IDC_STEPS, g_settings->GetSteps(), FALSE);
    CheckDlgButton(dialog, IDC_AUTO_DRIVE, g_settings->GetAutoDrive() ? BST_CHECKED : BST_UNCHECKED);
    return TRUE; // the dialog manager puts the focus on the first tab stop, OK
}

// An empty box, text that is not a number or one beyond 32 bits reads as 0.
static uint32_t ReadBox(HWND dialog, int control)
{
    return GetDlgItemInt(dialog, control, 0, FALSE);
}

static INT_PTR OnCommand(HWND dialog, int control)
{
    MotorSettings* settings = g_settings;
    MotorControl* motor = g_motor;
    if (control == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (settings == 0 || motor == 0) // the plug-in was stopped while the dialog is open
        return FALSE;

    switch (control) {
    case IDC_DRIVE_EAST: motor->DriveEast(0); break;
    case IDC_HALT:       motor->Halt(); break;
    case IDC_DRIVE_WEST: motor->DriveWest(0); break;
    case IDC_STEP_EAST:  motor->DriveEast(settings->GetSteps()); break;
    case IDC_STEPS:      settings->SetSteps(ReadBox(dialog, IDC_STEPS)); break;
    case IDC_STEP_WEST:  motor->DriveWest(settings->GetSteps()); break;
    case IDC_AUTO_DRIVE: settings->SetAutoDrive(IsDlgButtonChecked(dialog, IDC_AUTO_DRIVE) == BST_CHECKED); break;
    case IDC_STORE:      motor->StoreSlot(settings->GetPosition()); break;
    case IDC_POSITION:   settings->SetPosition(ReadBox(dialog, IDC_POSITION)); break;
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

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    }
    return FALSE;
}

void ShowPositionInOpenDialog(uint8_t slot)
{
    if (s_openDialog != 0)
        SetDlgItemInt(s_openDialog, IDC_POSITION, slot, FALSE);
}

extern "C" void __cdecl On_Menu_Select(uint32_t command)
{
    if (command != IDM_CONFIGURATION || g_settings == 0 || g_motor == 0)
        return;
    HWND outer = s_openDialog; // a dialog opened from within an open one returns to it
    DialogBoxParamA(g_module, MAKEINTRESOURCEA(IDD_CONFIGURATION), g_hostWindow, ConfigDialogProc, 0);
    s_openDialog = outer;
    // The inner dialog may have changed Position: the outer box shows it
    // again, so that its next notification cannot set an old slot back.
    if (outer != 0 && g_settings != 0)
        ShowPositionInOpenDialog(g_settings->GetPosition());
}
