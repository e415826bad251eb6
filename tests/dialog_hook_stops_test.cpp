// A hook of the host (WH_CALLWNDPROC, as a theme engine or an accessibility
// tool may install, or a subclassed control) that stops the plug-in, or
// stops and starts it anew, inside a message a control of the dialog
// receives: from the dialog's own calls (reading and filling the boxes, the
// check box, closing) and from the window manager. Whatever message it is,
// the dialog touches no memory the plug-in freed (a guarded heap ends the
// program at the first touch), and it closes.
#include <memory>

#include "config_dialog_fixture.h"
#include "control_messages.h"
#include "guarded_heap.h"
#include "module_imports.h"

namespace {

// The plug-in's calls into the window manager that send a message, seen
// through its import table: inside one, s_pluginCalls is above 0.
int s_pluginCalls = 0;
struct PluginCall {
    PluginCall() { ++s_pluginCalls; }
    ~PluginCall() { --s_pluginCalls; }
};
const ReplacedImport* s_originals[7] = {};
enum { CHECK_DLG_BUTTON, END_DIALOG, GET_WINDOW_TEXT, GET_WINDOW_TEXT_LENGTH, IS_DLG_BUTTON_CHECKED, SEND_MESSAGE, SET_DLG_ITEM_INT };

BOOL WINAPI SeenCheckDlgButton(HWND dialog, int control, UINT check)
{
    PluginCall call;
    return Original<decltype(&CheckDlgButton)>(*s_originals[CHECK_DLG_BUTTON])(dialog, control, check);
}
BOOL WINAPI SeenEndDialog(HWND dialog, INT_PTR result)
{
    PluginCall call;
    return Original<decltype(&EndDialog)>(*s_originals[END_DIALOG])(dialog, result);
}
int WINAPI SeenGetWindowTextA(HWND window, LPSTR text, int size)
{
    PluginCall call;
    return Original<decltype(&GetWindowTextA)>(*s_originals[GET_WINDOW_TEXT])(window, text, size);
}
int WINAPI SeenGetWindowTextLengthA(HWND window)
{
    PluginCall call;
    return Original<decltype(&GetWindowTextLengthA)>(*s_originals[GET_WINDOW_TEXT_LENGTH])(window);
}
UINT WINAPI SeenIsDlgButtonChecked(HWND dialog, int control)
{
    PluginCall call;
    return Original<decltype(&IsDlgButtonChecked)>(*s_originals[IS_DLG_BUTTON_CHECKED])(dialog, control);
}
LRESULT WINAPI SeenSendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PluginCall call;
    return Original<decltype(&SendMessageA)>(*s_originals[SEND_MESSAGE])(window, message, wParam, lParam);
}
BOOL WINAPI SeenSetDlgItemInt(HWND dialog, int control, UINT value, BOOL isSigned)
{
    PluginCall call;
    return Original<decltype(&SetDlgItemInt)>(*s_originals[SET_DLG_ITEM_INT])(dialog, control, value, isSigned);
}

class DialogStoppedInAControlMessage : public ConfigDialog {
protected:
    void SetUp() override
    {
        ConfigDialog::SetUp();
        heap.reset(new GuardedHeap(plugin.Module()));
        ASSERT_TRUE(heap->InPlace()) << "the DLL's heap functions were not replaced";
        ASSERT_TRUE(hook.Installed()) << "the hook was not installed";
        host.SetTunedChannel(MakeChannel(192));
        // Read-only: every start reads it, no stop writes it (which costs
        // more than the whole session of the dialog under Wine).
        WriteSettings("[Parameters]\nPosition=3\nSteps=5\nAutoDrive=On\n[SatPositions]\n3=192\n5=130\n");
        ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));
    }
    void TearDown() override
    {
        plugin.Exit(); // every block freed while the guarded heap is in place
        heap.reset();
        GuardedHeap::SetContext("");
        ConfigDialog::TearDown();
    }

    // Every control of one dialog, and a channel change it shows.
    DialogScript OneDialog()
    {
        DialogScript script = Script();
        script.Then([this](HWND dialog) {
            Click(dialog, ID_STEP_EAST); // every button sends its request and touches nothing afterwards
            Click(dialog, ID_LINK_SAVE);
            Type(dialog, ID_POSITION, "4");
            Type(dialog, ID_STEPS, "300"); // refused: the box shows the value in force again
            Click(dialog, ID_AUTO_DRIVE);
            Click(dialog, ID_AUTO_DRIVE);
            ChangeChannel(130);
            SetFocus(GetDlgItem(dialog, ID_STEPS));
        })
            .Then(FocusOn(ID_OK))
            .Then(PressOk);
        return script;
    }
    // Edits in an inner dialog, shown in the outer one.
    DialogScript TwoDialogs()
    {
        DialogScript script = Script();
        script.Then([this](HWND dialog) {
            DialogScript inner = Script();
            inner.Inside(dialog)
                .Then([](HWND innerDialog) {
                    Type(innerDialog, ID_POSITION, "9");
                    Type(innerDialog, ID_STEPS, "2");
                    Click(innerDialog, ID_AUTO_DRIVE);
                })
                .Then(PressOk);
            RunDialog(inner);
        }).Then(PressOk);
        return script;
    }
    DialogScript Session(bool twoDialogs) { return twoDialogs ? TwoDialogs() : OneDialog(); }

    std::unique_ptr<GuardedHeap> heap;
    ControlMessageHook hook{ host.Window() };
};

struct OwnCallsCase {
    const char* name;
    bool twoDialogs;
    bool restart;
};

void PrintTo(const OwnCallsCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogStoppedInAMessageOfItsOwnCalls : public DialogStoppedInAControlMessage,
                                             public testing::WithParamInterface<OwnCallsCase> {
protected:
    void SetUp() override
    {
        DialogStoppedInAControlMessage::SetUp();
        const char* names[7] = { "CheckDlgButton",     "EndDialog",    "GetWindowTextA", "GetWindowTextLengthA",
                                 "IsDlgButtonChecked", "SendMessageA", "SetDlgItemInt" };
        void* seen[7] = { reinterpret_cast<void*>(&SeenCheckDlgButton),     reinterpret_cast<void*>(&SeenEndDialog),
                          reinterpret_cast<void*>(&SeenGetWindowTextA),     reinterpret_cast<void*>(&SeenGetWindowTextLengthA),
                          reinterpret_cast<void*>(&SeenIsDlgButtonChecked), reinterpret_cast<void*>(&SeenSendMessageA),
                          reinterpret_cast<void*>(&SeenSetDlgItemInt) };
        for (int i = 0; i < 7; ++i) {
            calls[i].reset(new ReplacedImport(plugin.Module(), names[i], seen[i]));
            s_originals[i] = calls[i].get();
            ASSERT_TRUE(calls[i]->Replaced()) << names[i] << " was not replaced";
        }
        hook.CountOnly([] { return s_pluginCalls > 0; });
    }
    void TearDown() override
    {
        for (std::unique_ptr<ReplacedImport>& call : calls)
            call.reset();
        DialogStoppedInAControlMessage::TearDown();
    }

    std::unique_ptr<ReplacedImport> calls[7];
};

} // namespace

// Stopped (or stopped and started) inside each message that a call of the
// dialog sends to a control, in turn, one whole session each.
TEST_P(DialogStoppedInAMessageOfItsOwnCalls, TouchesNoFreedMemory)
{
    const OwnCallsCase& c = GetParam();
    DialogScript script = Session(c.twoDialogs);
    int stops = 0;
    for (int message = 1;; ++message) {
        ASSERT_LT(message, 5000) << "the session does not end";
        GuardedHeap::SetContext("stopped in the control message " + std::to_string(message) +
                                " of the dialog's own calls");
        Start();
        bool called = false;
        hook.CallBackOnMessageNumber(message, [&] {
            called = true;
            plugin.Exit();
            if (c.restart)
                Start();
        });
        std::string result = RunDialog(script);
        plugin.Exit();
        if (!called)
            break; // the session has fewer messages: every one was tried
        ++stops;
        EXPECT_TRUE(result.empty() || result == "the dialog did not open") << "at message " << message << ": " << result;
        EXPECT_EQ(nullptr, FindPluginDialog(host.Window())) << "at message " << message;
        host.Clear();
    }
    EXPECT_GT(stops, 40) << "the dialog's calls sent too few messages to tell";
}

const OwnCallsCase OWN_CALLS_CASES[] = {
    { "OneDialogStops", false, false },
    { "OneDialogStopsAndStarts", false, true },
    { "TwoDialogsStop", true, false },
    { "TwoDialogsStopAndStart", true, true },
};

INSTANTIATE_TEST_SUITE_P(Hook, DialogStoppedInAMessageOfItsOwnCalls, testing::ValuesIn(OWN_CALLS_CASES),
                         [](const testing::TestParamInfo<OwnCallsCase>& param) { return std::string(param.param.name); });

// Stopped and started anew inside every message any control receives, in
// one session each: the window manager's own messages too (creation,
// painting, focus, clicks), and those of the refreshes the starts cause.
TEST_F(DialogStoppedInAControlMessage, StopAndStartInEveryMessageTouchNoFreedMemory)
{
    for (bool twoDialogs : { false, true }) {
        DialogScript script = Session(twoDialogs);
        Start();
        int stops = 0;
        bool acting = false;
        std::function<void()> stopAndStart = [&] {
            if (!acting) { // not inside the messages of its own start
                acting = true;
                ++stops;
                GuardedHeap::SetContext("stopped and started in control message " + std::to_string(stops));
                plugin.Exit();
                Start();
                acting = false;
            }
            hook.CallBackOnMessageNumber(1, stopAndStart);
        };
        hook.CallBackOnMessageNumber(1, stopAndStart);
        std::string result = RunDialog(script);
        hook.CallBackOnMessageNumber(0, nullptr);
        plugin.Exit();
        EXPECT_EQ("", result) << (twoDialogs ? "two dialogs" : "one dialog");
        EXPECT_EQ(nullptr, FindPluginDialog(host.Window()));
        EXPECT_GT(stops, 200) << "the controls received too few messages to tell";
    }
}
