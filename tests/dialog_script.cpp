/*
 * Plays a list of steps against a modal dialog from inside that dialog's own message loop. Run
 * hooks the host window's messages, calls the menu entry, which blocks while the dialog is up, and
 * then turns what was recorded into a result text. The first WM_ENTERIDLE with a dialog visible
 * posts WM_APP with step 0; OnHostMessage runs that step and posts the next index. s_running leads
 * the timer callback, which gets no object, to the script that started last.
 */
#include "dialog_script.h"

#include <string.h>

namespace {

const UINT WATCHDOG_MS = 20000;
DialogScript* s_running = nullptr;

struct Search {
    HWND owner;
    HWND except;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first match wins. "#32770" is the system's class
// for dialogs.
BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    Search* search = reinterpret_cast<Search*>(param);
    char name[16];
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window) &&
        window != search->except) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindPluginDialog(HWND host, HWND except)
{
    Search search = { host, except, nullptr };
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void Click(HWND dialog, int control)
{
    SendDlgItemMessageA(dialog, control, BM_CLICK, 0, 0);
}

void Type(HWND dialog, int control, const char* text)
{
    SetDlgItemTextA(dialog, control, text);
}

void PressKey(HWND dialog, WPARAM key)
{
    HWND focus = GetFocus();
    // Posted, not sent: the dialog's loop must fetch the key itself to treat Tab, Enter or Esc as
    // dialog keys.
    PostMessageA(focus ? focus : dialog, WM_KEYDOWN, key, 1);
    PostMessageA(focus ? focus : dialog, WM_KEYUP, key, 0xC0000001);
}

std::string BoxText(HWND dialog, int control)
{
    // Text beyond 63 characters is cut; a failed read leaves it empty.
    char text[64] = "";
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return text;
}

std::string DialogScript::Run(OnMenuSelectFn menuSelect, uint32_t command)
{
    m_started = false;
    m_completed = 0;
    m_error.clear();
    // The outer hook and script are put back after the call, so a step may itself run another
    // script.
    std::function<void(UINT, WPARAM)> outerHook = m_host.MessageHook();
    DialogScript* outerScript = s_running;
    m_host.SetMessageHook([this](UINT message, WPARAM step) { OnHostMessage(message, step); });
    s_running = this;
    UINT_PTR watchdog = SetTimer(nullptr, 0, WATCHDOG_MS, Watchdog);

    menuSelect(command);

    KillTimer(nullptr, watchdog);
    s_running = outerScript;
    m_host.SetMessageHook(outerHook);
    MSG leftover;
    // The last step's post can outlive the dialog: after 3 steps, WM_APP with 3 may still be
    // queued and would reach the next script as its step.
    while (PeekMessageA(&leftover, m_host.Window(), WM_APP, WM_APP, PM_REMOVE)) {
    }
    if (!m_started)
        return "the dialog did not open";
    if (m_error.empty() && m_completed != m_steps.size())
        m_error = "only " + std::to_string(m_completed) + " of " + std::to_string(m_steps.size()) + " steps completed";
    if (m_error.empty() && FindPluginDialog(m_host.Window(), m_outer) != nullptr)
        m_error = "a dialog is still open after On_Menu_Select returned";
    return m_error;
}

void DialogScript::OnHostMessage(UINT message, WPARAM step)
{
    if (message == WM_ENTERIDLE) {
        // Only once this one is shown: the host also hears of the idle
        // loops of dialogs of other threads, which it owns as well.
        if (!m_started && FindPluginDialog(m_host.Window(), m_outer) != nullptr) {
            m_started = true;
            PostMessageA(m_host.Window(), WM_APP, 0, 0);
        }
        return;
    }
    HWND dialog = FindPluginDialog(m_host.Window(), m_outer);
    // Index m_steps.size() is the check that the last step closed the dialog; ending it here lets
    // the menu call return.
    if (step == m_steps.size()) { // after the last step
        if (dialog != nullptr) {
            m_error = "the dialog is still open after the last step";
            EndDialog(dialog, 0);
        }
        return;
    }
    if (dialog == nullptr) {
        m_error = step == 0 ? "the dialog did not open" : "the dialog closed before step " + std::to_string(step + 1);
        return;
    }
    m_steps[step](dialog);
    ++m_completed;
    PostMessageA(m_host.Window(), WM_APP, step + 1, 0);
}

void CALLBACK DialogScript::Watchdog(HWND, UINT, UINT_PTR, DWORD)
{
    // The timer repeats until Run kills it.
    if (s_running == nullptr)
        return;
    HWND dialog = FindPluginDialog(s_running->m_host.Window(), s_running->m_outer);
    s_running->m_error = "the watchdog closed a dialog that did not finish";
    if (dialog != nullptr)
        EndDialog(dialog, 0);
}
