// Two dialogs open at once (the host opens the dialog again from its window
// procedure; both are owned by the host window, so both are usable): every
// value in force shows in both, whichever of them or whatever event
// changed it, and no box of either sets an old value back.
#include "config_dialog_fixture.h"
#include "control_messages.h"
#include "soiled_stack.h"

namespace {

class OpenDialogs : public ConfigDialog {
protected:
    // Runs the step inside a dialog opened from the outer one; the inner
    // closes afterwards.
    void Inside(HWND outer, DialogScript::Step step)
    {
        DialogScript inner = Script();
        inner.Inside(outer).Then(step).Then(PressOk);
        EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
    }
    // Every notification a box or the check box can send that reads it:
    // none may change what is in force.
    static void PassEveryControl(HWND dialog)
    {
        for (int control : { ID_POSITION, ID_STEPS, ID_AUTO_DRIVE })
            SetFocus(GetDlgItem(dialog, control));
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ID_AUTO_DRIVE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, ID_AUTO_DRIVE)));
        SetFocus(GetDlgItem(dialog, ID_OK));
    }
    static void ExpectShown(HWND dialog, const char* position, const char* steps, UINT autoDrive, const char* which)
    {
        EXPECT_EQ(position, BoxText(dialog, ID_POSITION)) << "Position in the " << which << " dialog";
        EXPECT_EQ(steps, BoxText(dialog, ID_STEPS)) << "Steps in the " << which << " dialog";
        EXPECT_EQ(autoDrive, IsDlgButtonChecked(dialog, ID_AUTO_DRIVE)) << "Auto Drive in the " << which << " dialog";
    }

    ControlMessageHook hook{ host.Window() };
};

class EditInOneOfTwoDialogs : public OpenDialogs, public testing::WithParamInterface<bool> {};

} // namespace

TEST_P(EditInOneOfTwoDialogs, ShowsInTheOtherAtOnceAndNothingSetsTheOldValueBack)
{
    const bool inInner = GetParam();
    StartWith("[Parameters]\nPosition=5\nSteps=3\nAutoDrive=On\n");
    DialogScript outer = Script();
    outer.Then([&](HWND outerDialog) {
        Inside(outerDialog, [&](HWND innerDialog) {
            HWND edited = inInner ? innerDialog : outerDialog;
            HWND other = inInner ? outerDialog : innerDialog;
            Type(edited, ID_POSITION, "42");
            EXPECT_EQ("42", BoxText(other, ID_POSITION)) << "right after the edit";
            Type(edited, ID_STEPS, "13");
            EXPECT_EQ("13", BoxText(other, ID_STEPS)) << "right after the edit";
            Click(edited, ID_AUTO_DRIVE);
            EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(other, ID_AUTO_DRIVE)) << "right after the click";
            PassEveryControl(other);
            PassEveryControl(edited);
            ExpectShown(other, "42", "13", BST_UNCHECKED, "other");
            ExpectShown(edited, "42", "13", BST_UNCHECKED, "edited");
            host.Clear();
            Click(other, ID_STORE);
            Click(other, ID_STEP_EAST);
            EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 2A", "E0 31 68 F3" }), host.Messages());
        });
        PassEveryControl(outerDialog);
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    plugin.Exit();
    EXPECT_EQ("42", SavedParameter("Position"));
    EXPECT_EQ("13", SavedParameter("Steps"));
    EXPECT_EQ("Off", SavedParameter("AutoDrive"));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EditInOneOfTwoDialogs, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Inner" : "Outer");
                         });

// The host reports a channel change from a hook inside the message that
// fills a Position box, before the box takes its text: the box and the
// others end at the new slot, and nothing sets the old one back.
TEST_F(OpenDialogs, ChannelChangeWhileTheNewDialogFillsItsBoxEndsInTheBox)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n");
    hook.CallBackOnNext(WM_SETTEXT, ID_POSITION, nullptr, [this] { EXPECT_EQ(5, ChangeChannel(192)); });
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        EXPECT_EQ("5", BoxText(dialog, ID_POSITION));
        PassEveryControl(dialog);
        host.Clear();
        Click(dialog, ID_STORE);
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 05" }), host.Messages());
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
}

TEST_F(OpenDialogs, ChannelChangeWhileAnEditIsShownInTheOtherDialogEndsInBoth)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n");
    DialogScript outer = Script();
    outer.Then([this](HWND outerDialog) {
        Inside(outerDialog, [this, outerDialog](HWND innerDialog) {
            hook.CallBackOnNext(WM_SETTEXT, ID_POSITION, outerDialog, [this] { EXPECT_EQ(5, ChangeChannel(192)); });
            Type(innerDialog, ID_POSITION, "42");
            // The edit came first, the channel change last: the slot of the Goto holds.
            EXPECT_EQ("5", BoxText(outerDialog, ID_POSITION));
            EXPECT_EQ("5", BoxText(innerDialog, ID_POSITION));
            PassEveryControl(outerDialog);
            host.Clear();
            Click(innerDialog, ID_STORE);
            EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 05" }), host.Messages());
        });
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
}

// The host's window gets messages while the dialog is made (DialogBoxParamA
// disables it first), before the dialog procedure first runs.
TEST_F(OpenDialogs, ChannelChangeWhileTheDialogIsMadeShowsInIt)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n");
    bool changed = false;
    host.CallBackOnNext(WM_ENABLE, FALSE, [&] {
        changed = true;
        EXPECT_EQ(5, ChangeChannel(192));
    });
    DialogScript script = Script();
    script.Then([](HWND dialog) { EXPECT_EQ("5", BoxText(dialog, ID_POSITION)); }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    ASSERT_TRUE(changed) << "the host was not disabled while the dialog was made";
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 05" }), host.Messages());
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
}

TEST_F(OpenDialogs, MenuChosenAgainWhileTheOuterIsMadeRunsTheInnerFirst)
{
    StartWith("[Parameters]\nPosition=3\nSteps=2\n");
    bool innerRan = false;
    host.CallBackOnNext(WM_ENABLE, FALSE, [&] {
        innerRan = true;
        DialogScript inner = Script();
        inner.Then([](HWND innerDialog) {
            Type(innerDialog, ID_POSITION, "8");
            Type(innerDialog, ID_STEPS, "13");
        }).Then(PressOk);
        EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
    });
    DialogScript outer = Script();
    outer.Then([this](HWND dialog) {
        ExpectShown(dialog, "8", "13", BST_UNCHECKED, "outer");
        host.Clear();
        Click(dialog, ID_STORE);
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 08" }), host.Messages());
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    ASSERT_TRUE(innerRan) << "the host was not disabled while the dialog was made";
    EXPECT_EQ(nullptr, FindPluginDialog(host.Window())) << "a dialog is still open";
    plugin.Exit();
    EXPECT_EQ("8", SavedParameter("Position"));
}

// The host reports the next channel change while the open dialog shows the
// slot of the first, before the first one's Goto: the dish is sent to the
// slot of the last change only, and every box shows that slot.
TEST_F(OpenDialogs, ChannelChangeReportedWhileTheDialogShowsTheLastOneSendsNoGotoBack)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n6=130\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        hook.CallBackOnNext(WM_SETTEXT, ID_POSITION, dialog, [this] { EXPECT_EQ(6, ChangeChannel(130)); });
        ChangeChannel(192);
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 06" }), host.Messages()) << "the Goto of the first went out after the last";
        EXPECT_EQ("6", BoxText(dialog, ID_POSITION));
    })
        .Then(FocusOn(ID_POSITION))
        .Then(FocusOn(ID_OK))
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("6", SavedParameter("Position"));
}

// A dialog of the host's own, with boxes of the same numbers, is none of
// the plug-in's open dialogs: an edit shown in those leaves it alone.
TEST_F(OpenDialogs, EditLeavesADialogOfTheHostsOwnAlone)
{
    StartWith("[Parameters]\nPosition=5\n");
    HWND own = CreateWindowExA(0, "#32770", "The host's own", WS_POPUP, 0, 0, 100, 100, host.Window(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, own);
    HWND box = CreateWindowExA(0, "EDIT", "77", WS_CHILD, 0, 0, 50, 20, own,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_POSITION)), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, box);
    DialogScript script = Script();
    script.Then([](HWND dialog) { Type(dialog, ID_POSITION, "42"); }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ("77", BoxText(own, ID_POSITION)) << "the plug-in wrote into a dialog not its own";
    DestroyWindow(own);
    plugin.Exit();
    EXPECT_EQ("42", SavedParameter("Position"));
}

// A start refreshes the open dialog; a hook that stops the plug-in there
// leaves the host no settings object: On_Start returns the one in force
// afterwards, none, never the one just freed.
TEST_F(OpenDialogs, StopInsideTheRefreshOfAStartLeavesTheHostNoFreedObject)
{
    StartWith("[Parameters]\nPosition=5\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        plugin.Exit();
        WriteSettings("[Parameters]\nPosition=9\n");
        bool stopped = false;
        hook.CallBackOnNext(WM_SETTEXT, ID_POSITION, dialog, [&] {
            stopped = true;
            plugin.Exit();
        });
        EXPECT_EQ(nullptr, Start());
        EXPECT_TRUE(stopped) << "the start did not show its Position";
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
}

namespace {

struct SecondThread {
    OnMenuSelectFn menuSelect;
};

DWORD WINAPI OpenTheDialog(LPVOID param)
{
    static_cast<SecondThread*>(param)->menuSelect(MENU_CONFIGURATION);
    return 0;
}

// A thread after it, which may get the ended one's stack: a pointer into
// that stack then reads this pattern.
DWORD WINAPI SoilAStack(LPVOID)
{
    SoilStack();
    return 0;
}

BOOL CALLBACK FindDialogOfThread(HWND window, LPARAM found)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Handles the messages other threads send to this one's windows (the host
// window owns the other thread's dialog) until the wait ends; posted ones
// stay queued for the dialog's loop.
bool WaitHandlingSentMessages(std::function<bool()> done)
{
    for (DWORD started = GetTickCount(); GetTickCount() - started < 10000;) {
        if (done())
            return true;
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    }
    return done();
}

} // namespace

// Calls from two threads are outside the plug-in's contract; still, a
// dialog that ran on a thread that has ended leaves nothing behind that a
// dialog of this thread or a channel change would reach.
TEST_F(OpenDialogs, DialogOfAnEndedThreadLeavesNothingBehind)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n");
    SecondThread second = { plugin.MenuSelect };
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, OpenTheDialog, &second, 0, &threadId);
    ASSERT_NE(nullptr, thread);
    HWND other = nullptr;
    ASSERT_TRUE(WaitHandlingSentMessages([&] {
        EnumThreadWindows(threadId, FindDialogOfThread, reinterpret_cast<LPARAM>(&other));
        return other != nullptr;
    })) << "the second thread's dialog did not open";
    DialogScript script = Script();
    script.Then([&](HWND) {
        PostMessageA(other, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitHandlingSentMessages([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }))
            << "the second thread did not end";
        HANDLE soiling = CreateThread(nullptr, 0, SoilAStack, nullptr, 0, nullptr);
        ASSERT_NE(nullptr, soiling);
        WaitForSingleObject(soiling, INFINITE);
        CloseHandle(soiling);
    })
        .Then([](HWND dialog) { Type(dialog, ID_POSITION, "7"); })
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    CloseHandle(thread);
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
}
