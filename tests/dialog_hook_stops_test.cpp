// A hook of the host (WH_CALLWNDPROC, as a theme engine or an accessibility
// tool may install, or a subclassed control) that stops the plug-in, or
// stops and starts it anew, inside a message a control of the dialog
// receives: from the dialog's own calls (reading and filling the boxes, the
// check box, closing) and from the window manager. Whatever message it is,
// the dialog touches no memory the plug-in freed (a guarded heap ends the
// program at the first touch), and it closes.
#include <map>
#include <memory>
#include <string>
#include <vector>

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
            ++actions;
            Click(dialog, ID_STEP_EAST); // every button sends its request and touches nothing afterwards
            ++actions;
            Click(dialog, ID_LINK_SAVE);
            ++actions;
            Type(dialog, ID_POSITION, "4");
            ++actions;
            Type(dialog, ID_STEPS, "300"); // refused: the box shows the value in force again
            ++actions;
            Click(dialog, ID_AUTO_DRIVE);
            ++actions;
            Click(dialog, ID_AUTO_DRIVE);
            ++actions;
            ChangeChannel(130);
            ++actions;
            SetFocus(GetDlgItem(dialog, ID_STEPS));
        })
            .Then([this](HWND dialog) {
                ++actions;
                SetFocus(GetDlgItem(dialog, ID_OK));
            })
            .Then([this](HWND dialog) {
                ++actions;
                PressOk(dialog);
            });
        return script;
    }
    // Edits in an inner dialog, shown in the outer one.
    DialogScript TwoDialogs()
    {
        DialogScript script = Script();
        script.Then([this](HWND dialog) {
            DialogScript inner = Script();
            inner.Inside(dialog)
                .Then([this](HWND innerDialog) {
                    ++actions;
                    Type(innerDialog, ID_POSITION, "9");
                    ++actions;
                    Type(innerDialog, ID_STEPS, "2");
                    ++actions;
                    Click(innerDialog, ID_AUTO_DRIVE);
                })
                .Then([this](HWND innerDialog) {
                    ++actions;
                    PressOk(innerDialog);
                });
            ++actions;
            RunDialog(inner);
        }).Then([this](HWND dialog) {
            ++actions;
            PressOk(dialog);
        });
        return script;
    }
    DialogScript Session(bool twoDialogs) { return twoDialogs ? TwoDialogs() : OneDialog(); }
    // How far the test's one session is, the same in every run of it
    // whatever the plug-in does: a moment begins with each control made and
    // with each of the user's actions (opening the inner dialog is one);
    // the messages the dialog handles after an action are of its moment.
    int Moment() const { return hook.ControlsMade() + actions; }

    std::unique_ptr<GuardedHeap> heap;
    ControlMessageHook hook{ host.Window() };
    int actions = 0; // of the sessions' scripts, begun so far in this test
};

// One session, and the messages of the dialog's calls stopped in: those
// numbered `first`, `first` + `every`, ... up to the session's last.
struct OwnCallsCase {
    std::string name;
    bool twoDialogs;
    bool restart;
    int every;
    int first;
};

void PrintTo(const OwnCallsCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each session's messages shared out among tests of a few seconds: the
// one with `first` k takes the messages 4n+k (for `every` 4), so that every
// message falls to exactly one.
std::vector<OwnCallsCase> OwnCallsCases()
{
    const struct {
        const char* name;
        bool twoDialogs;
        bool restart;
        int every;
    } sessions[] = {
        { "OneDialogStops", false, false, 4 },
        { "OneDialogStopsAndStarts", false, true, 5 },
        { "TwoDialogsStop", true, false, 8 },
        { "TwoDialogsStopAndStart", true, true, 11 },
    };
    std::vector<OwnCallsCase> cases;
    for (const auto& session : sessions)
        for (int first = 1; first <= session.every; ++first)
            cases.push_back({ std::string(session.name) + "InMessage" + ShareName(session.every, first),
                              session.twoDialogs, session.restart, session.every, first });
    return cases;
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

// A stretch of one session: its moments from `from` up to, not with, `to`
// (TO_THE_END: to its end).
struct StretchCase {
    const char* name;
    bool twoDialogs;
    int from;
    int to;
};

void PrintTo(const StretchCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogStoppedAndStartedInEveryControlMessage : public DialogStoppedInAControlMessage,
                                                     public testing::WithParamInterface<StretchCase> {};

const int TO_THE_END = 1000;

} // namespace

// Stopped (or stopped and started) inside each message that a call of the
// dialog sends to a control, in turn, one whole session each: the case's
// share of the messages.
TEST_P(DialogStoppedInAMessageOfItsOwnCalls, TouchesNoFreedMemory)
{
    const OwnCallsCase& c = GetParam();
    ASSERT_TRUE(c.every > 0 && c.first >= 1 && c.first <= c.every) << "no share of the messages";
    DialogScript script = Session(c.twoDialogs);
    int stops = 0;
    int messages = 0; // of the session, as the last run, in which none was stopped, counted them
    for (int message = c.first;; message += c.every) {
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
        if (!called) {
            messages = hook.Seen();
            break; // the session has fewer messages: every one of the share was tried
        }
        ++stops;
        EXPECT_TRUE(result.empty() || result == "the dialog did not open") << "at message " << message << ": " << result;
        EXPECT_EQ(nullptr, FindPluginDialog(host.Window())) << "at message " << message;
        host.Clear();
    }
    EXPECT_GT(messages, 40) << "the dialog's calls sent too few messages to tell";
    // A message of the share that a run did not reach, though the session
    // has it, was never tried.
    EXPECT_EQ(MessagesOfShare(messages, c.every, c.first), stops)
        << "runs stopped in the messages " << c.first << ", " << c.first + c.every << ", ... of a session of "
        << messages;
}

INSTANTIATE_TEST_SUITE_P(Hook, DialogStoppedInAMessageOfItsOwnCalls, testing::ValuesIn(OwnCallsCases()),
                         [](const testing::TestParamInfo<OwnCallsCase>& param) { return param.param.name; });

// Stopped and started anew inside every message any control receives in a
// stretch of one session, each start in the state the starts before it
// left: the window manager's own messages too (creation, painting, focus,
// clicks), and those of the refreshes the starts cause. The stretches of
// a session follow each other without a gap, from its start to its end.
TEST_P(DialogStoppedAndStartedInEveryControlMessage, TouchesNoFreedMemory)
{
    const StretchCase& c = GetParam();
    DialogScript script = Session(c.twoDialogs);
    Start();
    std::map<int, int> stopsAt; // in each moment
    bool acting = false;
    std::function<void()> stopAndStart = [&] {
        const int moment = Moment();
        if (!acting && moment >= c.from && moment < c.to) { // not inside the messages of its own start
            acting = true;
            GuardedHeap::SetContext("stopped and started in control message " + std::to_string(++stopsAt[moment]) +
                                    " of moment " + std::to_string(moment));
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
    EXPECT_EQ("", result);
    EXPECT_EQ(nullptr, FindPluginDialog(host.Window()));
    const int last = Moment();
    EXPECT_LE(c.to == TO_THE_END ? c.from : c.to - 1, last) << "the session ended before the stretch did";
    // Every moment has a control message at least: one the stretch did not
    // stop in was never reached.
    for (int moment = c.from; moment < c.to && moment <= last; ++moment)
        EXPECT_LT(0, stopsAt[moment]) << "no control message of moment " << moment << " was stopped in";
}

// The moments of one dialog: 1 to 17 its controls made, 18 to 27 the
// user's actions (OK the last); of two: 1 to 17 the outer's controls, 18
// the inner opened, 19 to 35 its controls, 36 to 38 its edits, 39 its OK,
// 40 the outer's OK.
const StretchCase STRETCH_CASES[] = {
    { "OneDialogWhileItsFirstEightControlsAreMade", false, 0, 9 },
    { "OneDialogWhileItsOtherControlsAreMadeAndFilled", false, 9, 18 },
    { "OneDialogInTheUsersActionsBeforeOk", false, 18, 27 },
    { "OneDialogFromOkToTheEnd", false, 27, TO_THE_END },
    { "TwoDialogsWhileTheOutersFirstEightControlsAreMade", true, 0, 9 },
    { "TwoDialogsWhileTheOutersOtherControlsAreMadeAndFilled", true, 9, 18 },
    { "TwoDialogsWhileTheInnerOpensAndItsFirstSixControlsAreMade", true, 18, 25 },
    { "TwoDialogsWhileTheInnersNextSixControlsAreMade", true, 25, 31 },
    { "TwoDialogsWhileTheInnersLastControlsAreMadeAndFilled", true, 31, 36 },
    { "TwoDialogsInTheInnersEditsAndOk", true, 36, 40 },
    { "TwoDialogsFromTheOutersOkToTheEnd", true, 40, TO_THE_END },
};

INSTANTIATE_TEST_SUITE_P(Stretches, DialogStoppedAndStartedInEveryControlMessage, testing::ValuesIn(STRETCH_CASES),
                         [](const testing::TestParamInfo<StretchCase>& param) { return std::string(param.param.name); });
