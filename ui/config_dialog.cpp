// The menu command and the configuration dialog: every control acts at once
// on the settings or sends a positioner command, and every open dialog
// shows the values in force, whichever dialog or event changed them.
//
// Each window-manager call here that sends a message (reading or filling a
// box, reading or setting the check box, EndDialog) may run the host's
// code, from a hook or a subclassed control, and from there any entry
// point: nothing read from the globals before such a call is used after
// it.
#include "config_dialog.h"

#include <stdlib.h>
#include <string.h>

#include "resource.h"
#include "current_sat.h"
#include "../motor/motor_control.h"
#include "../plugin/exports.h"
#include "../plugin/globals.h"
#include "../plugin/settings_changed.h"
#include "../settings/motor_settings.h"

// Longer texts are no number from 0 to 255 a user would type.
const int BOX_TEXT = 64;

// The box the plug-in is filling now: its notifications tell of the
// plug-in's own text, no edit. Had the host changed the value meanwhile,
// the text would otherwise set the old value back.
static HWND s_filling = nullptr;

// The refreshes of the open dialogs begun so far.
static unsigned s_refreshes = 0;

// The open dialogs are the windows of this thread that run this procedure:
// the window manager's own list, which holds nothing once a dialog is gone.
static bool IsConfigDialog(HWND window)
{
    char name[8] = "";
    return GetClassNameA(window, name, sizeof name) > 0 && strcmp(name, "#32770") == 0 &&
           GetWindowLongPtrA(window, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(ConfigDialogProc);
}

// What a control shows of the running instance: a box the number, the check
// box BST_CHECKED or BST_UNCHECKED; -1 while the plug-in does not run.
static int InForce(int control)
{
    const MotorSettings* settings = RunningSettings();
    if (settings == nullptr)
        return -1;
    switch (control) {
    case IDC_POSITION: return settings->GetPosition();
    case IDC_STEPS:    return settings->GetSteps();
    default:           return settings->GetAutoDrive() ? BST_CHECKED : BST_UNCHECKED;
    }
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

// What a control shows, in InForce's terms; -1 for a refused text.
static int Shown(HWND dialog, int control)
{
    if (control == IDC_AUTO_DRIVE)
        return static_cast<int>(IsDlgButtonChecked(dialog, control));
    uint32_t number = 0;
    return ReadBox(dialog, control, number) ? static_cast<int>(number) : -1;
}

// The control shows the value in force, unless it shows that already (a
// box with "007" keeps the user's text for 7) and `always` is false (a new
// dialog's empty boxes read as 0). A box gets the caret at the end. True
// when it was written.
static bool ShowInForce(HWND dialog, int control, bool always)
{
    int shown = always ? -1 : Shown(dialog, control);
    int value = InForce(control); // after the reading, which may have changed it
    if (value < 0 || value == shown)
        return false;
    if (control == IDC_AUTO_DRIVE) {
        CheckDlgButton(dialog, control, static_cast<UINT>(value));
        return true;
    }
    HWND box = GetDlgItem(dialog, control);
    HWND outer = s_filling;
    s_filling = box;
    SetDlgItemInt(dialog, control, static_cast<UINT>(value), FALSE);
    s_filling = outer;
    int end = GetWindowTextLengthA(box);
    SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(end), end);
    return true;
}

static bool ShowSettings(HWND dialog, bool always)
{
    bool wrote = ShowInForce(dialog, IDC_POSITION, always);
    wrote |= ShowInForce(dialog, IDC_STEPS, always);
    wrote |= ShowInForce(dialog, IDC_AUTO_DRIVE, always);
    return wrote;
}

static BOOL CALLBACK ShowSettingsIn(HWND window, LPARAM wrote)
{
    if (IsConfigDialog(window) && ShowSettings(window, false))
        *reinterpret_cast<bool*>(wrote) = true;
    return TRUE;
}

// Every open dialog shows the values in force. The host's code that runs
// while a control is filled may change a value after it was read: its own
// refresh then runs inside this one, and the box this one was filling may
// take the older text last. So a round that wrote a control while another
// refresh began is followed by another round, which finds that box.
static void ShowSettingsInEveryDialog()
{
    bool wrote = false;
    unsigned round = 0;
    do {
        wrote = false;
        round = ++s_refreshes;
        EnumThreadWindows(GetCurrentThreadId(), ShowSettingsIn, reinterpret_cast<LPARAM>(&wrote));
    } while (wrote && round != s_refreshes);
}

// A box's number or the check box's state becomes the value in force, and
// every open dialog shows it. A refused text gives way to the value in
// force, so that the user sees it was not taken.
static void TakeControl(HWND dialog, int control)
{
    if (GetDlgItem(dialog, control) == s_filling)
        return;
    int shown = Shown(dialog, control);
    MotorSettings* settings = RunningSettings(); // after the reading
    if (settings == nullptr)
        return;
    if (shown < 0) {
        ShowInForce(dialog, control, true);
        return;
    }
    if (shown == InForce(control))
        return; // nothing changed, nothing to show anywhere
    switch (control) {
    case IDC_POSITION: settings->SetPosition(static_cast<uint32_t>(shown)); break;
    case IDC_STEPS:    settings->SetSteps(static_cast<uint32_t>(shown)); break;
    default:           settings->SetAutoDrive(shown == BST_CHECKED); break;
    }
    SettingsChanged();
}

static INT_PTR OnInitDialog(HWND dialog)
{
    // The host gets messages while the dialog is made (its window is
    // disabled, activation moves) and may have stopped the plug-in then:
    // with nothing to show or drive, the dialog closes before it is shown.
    if (!PluginRunning()) {
        EndDialog(dialog, 0);
        return FALSE;
    }
    ShowSettings(dialog, true);
    // A value the host changed while a box was filled reaches it too.
    ShowSettingsInEveryDialog();
    return TRUE; // the dialog manager puts the focus on the first tab stop, OK
}

// The motor commands read the settings and the motor in one go, with no
// call in between.
static INT_PTR OnCommand(HWND dialog, int control)
{
    if (control == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    MotorSettings* settings = RunningSettings();
    MotorControl* motor = RunningMotor();
    if (settings == nullptr) // the plug-in was stopped while the dialog is open
        return FALSE;
    switch (control) {
    case IDC_DRIVE_EAST: motor->DriveEast(0); break;
    case IDC_HALT:       motor->Halt(); break;
    case IDC_DRIVE_WEST: motor->DriveWest(0); break;
    case IDC_STEP_EAST:  motor->DriveEast(settings->GetSteps()); break;
    case IDC_STEP_WEST:  motor->DriveWest(settings->GetSteps()); break;
    case IDC_STORE:      motor->StoreSlot(settings->GetPosition()); break;
    case IDC_GOTO:       motor->GotoSlot(settings->GetPosition()); break;
    case IDC_STEPS:
    case IDC_POSITION:
    case IDC_AUTO_DRIVE: TakeControl(dialog, control); break;
    case IDC_LINK_SAVE: {
        // The host answers from its window procedure and may stop, restart
        // or move the plug-in meanwhile: the link goes to the instance
        // running afterwards, at its Position then.
        uint16_t satellite = QueryCurrentSat();
        if (MotorSettings* now = RunningSettings()) {
            now->LinkSlot(now->GetPosition(), satellite);
            SettingsChanged();
        }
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
    }
    return FALSE;
}

static BOOL CALLBACK Wake(HWND window, LPARAM)
{
    if (IsConfigDialog(window))
        PostMessageA(window, WM_NULL, 0, 0);
    return TRUE;
}

extern "C" void __cdecl On_Menu_Select(uint32_t command)
{
    if (command != IDM_CONFIGURATION || !PluginRunning())
        return;
    ListenToSettings(ShowSettingsInEveryDialog);
    DialogBoxParamA(g_module, MAKEINTRESOURCEA(IDD_CONFIGURATION), g_hostWindow, ConfigDialogProc, 0);
    // Opened from the messages of a dialog that was closing, this one's
    // loop may have taken the message that was to wake that dialog's loop
    // to see it has ended: the dialogs still open are woken again.
    EnumThreadWindows(GetCurrentThreadId(), Wake, 0);
}
