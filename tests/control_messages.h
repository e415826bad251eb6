// Runs the test's code inside the messages that the controls of the
// plug-in's dialogs receive, as a host's WH_CALLWNDPROC hook does (or a
// control the host subclassed): before the control handles a message sent
// to it, whether the plug-in's own call sent it or the window manager did.
#ifndef TARVIMOTOR_CONTROL_MESSAGES_H
#define TARVIMOTOR_CONTROL_MESSAGES_H

#include <windows.h>

#include <functional>

class ControlMessageHook {
public:
    // The controls of the dialogs owned by this window, on this thread.
    explicit ControlMessageHook(HWND host);
    ~ControlMessageHook();
    ControlMessageHook(const ControlMessageHook&) = delete;
    ControlMessageHook& operator=(const ControlMessageHook&) = delete;

    bool Installed() const { return m_hook != nullptr; }

    // Runs once, when a control receives its count-th message from now on
    // (1: the next one).
    void CallBackOnMessageNumber(int count, std::function<void()> callBack)
    {
        m_seen = 0;
        m_onNumber = count;
        m_onNumberCallBack = callBack;
    }
    // Runs once, when the control with this number (of this dialog; null:
    // of any) next receives a message of this kind.
    void CallBackOnNext(UINT message, int control, HWND dialog, std::function<void()> callBack)
    {
        m_message = message;
        m_control = control;
        m_dialog = dialog;
        m_onMessageCallBack = callBack;
    }
    // Messages the controls received since the last CallBackOnMessageNumber
    // (and for which `counted` held, when one is set).
    int Seen() const { return m_seen; }
    void CountOnly(std::function<bool()> counted) { m_counted = counted; }
    // Controls made so far (the WM_CREATE each receives, counted before the
    // call-backs of that message run): how far the making of a dialog is.
    int ControlsMade() const { return m_made; }

private:
    static LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam);
    bool IsControlOfAPluginDialog(HWND window) const;

    HWND m_host;
    HHOOK m_hook;
    std::function<bool()> m_counted;
    int m_seen = 0;
    int m_made = 0;
    int m_onNumber = 0;
    std::function<void()> m_onNumberCallBack;
    UINT m_message = 0;
    int m_control = 0;
    HWND m_dialog = nullptr;
    std::function<void()> m_onMessageCallBack;
};

#endif
