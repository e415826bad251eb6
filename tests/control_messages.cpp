#include "control_messages.h"

#include <string.h>

namespace {

ControlMessageHook* s_active = nullptr;

// Empties the slot before the call: whatever the call causes runs without it.
void RunOnce(std::function<void()>& callBack)
{
    if (!callBack)
        return;
    std::function<void()> once;
    once.swap(callBack);
    once();
}

} // namespace

ControlMessageHook::ControlMessageHook(HWND host)
    : m_host(host), m_hook(SetWindowsHookExA(WH_CALLWNDPROC, OnMessage, nullptr, GetCurrentThreadId()))
{
    s_active = this;
}

ControlMessageHook::~ControlMessageHook()
{
    if (m_hook != nullptr)
        UnhookWindowsHookEx(m_hook);
    s_active = nullptr;
}

bool ControlMessageHook::IsControlOfAPluginDialog(HWND window) const
{
    if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) == 0)
        return false;
    HWND dialog = GetParent(window);
    char name[16] = "";
    GetClassNameA(dialog, name, sizeof name);
    return strcmp(name, "#32770") == 0 && GetWindow(dialog, GW_OWNER) == m_host;
}

LRESULT CALLBACK ControlMessageHook::OnMessage(int code, WPARAM, LPARAM lParam)
{
    ControlMessageHook* self = s_active;
    if (code == HC_ACTION && self != nullptr) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (self->IsControlOfAPluginDialog(sent->hwnd)) {
            if (sent->message == WM_CREATE)
                ++self->m_made;
            if ((!self->m_counted || self->m_counted()) && ++self->m_seen == self->m_onNumber)
                RunOnce(self->m_onNumberCallBack);
            if (sent->message == self->m_message && GetDlgCtrlID(sent->hwnd) == self->m_control &&
                (self->m_dialog == nullptr || GetParent(sent->hwnd) == self->m_dialog))
                RunOnce(self->m_onMessageCallBack);
        }
    }
    // The thread's only hook: there is no next one to call (and under Wine
    // each call would cost a round trip to the server, in every message).
    return 0;
}
