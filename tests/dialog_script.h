// Drives the plug-in's modal dialog as a user and the host would: the test
// opens it through On_Menu_Select, and each step runs inside the dialog's
// own message loop, dispatched to the test host's window procedure. The
// first step starts when the loop first goes idle (the dialog manager shows
// the dialog then and tells the owner with WM_ENTERIDLE). Steps
// do not run from a timer: the dialog manager swallows a crash inside a
// timer callback, while a crash inside a window procedure ends the test
// program. Every step counts itself done after it returned, so a step that
// was cut short shows too. A watchdog closes a dialog that would hang.
#ifndef TARVIMOTOR_DIALOG_SCRIPT_H
#define TARVIMOTOR_DIALOG_SCRIPT_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "test_host.h"

class DialogScript {
public:
    typedef std::function<void(HWND dialog)> Step;

    explicit DialogScript(TestHost& host) : m_host(host) {}
    DialogScript& Then(Step step)
    {
        m_steps.push_back(step);
        return *this;
    }
    // For a dialog opened from a step of another script: that one's dialog
    // stays open meanwhile and is not the one these steps drive.
    DialogScript& Inside(HWND outerDialog)
    {
        m_outer = outerDialog;
        return *this;
    }

    // Runs On_Menu_Select(command) with every step inside the dialog; the
    // last step must close it. Empty when all went as planned, else why not.
    std::string Run(OnMenuSelectFn menuSelect, uint32_t command = 40700);

private:
    void OnHostMessage(UINT message, WPARAM step);
    static void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD);

    TestHost& m_host;
    std::vector<Step> m_steps;
    HWND m_outer = nullptr;
    bool m_started = false;
    size_t m_completed = 0;
    std::string m_error;
};

// The dialog of the plug-in owned by the host window, visible, other than
// the one given; null if none.
HWND FindPluginDialog(HWND host, HWND except = nullptr);

// What a user does in the dialog.
void Click(HWND dialog, int control);                        // a mouse click on a button
void Type(HWND dialog, int control, const char* text);       // the box's text becomes this
void PressKey(HWND dialog, WPARAM key);                      // a key press at the focus
std::string BoxText(HWND dialog, int control);

#endif
