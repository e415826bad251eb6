// A host that stops the plug-in, or stops and starts it anew, from any
// message it receives while the dialog is being made or is open: the dialog
// works only on the instance running at that moment, and on nothing when
// none runs.
#include <memory>
#include <string>
#include <vector>

#include "config_dialog_fixture.h"
#include "failing_allocation.h"
#include "freed_memory.h"
#include "guarded_heap.h"
#include "motor/motor_control.h"
#include "settings/motor_settings.h"

namespace {

const char OTHER_SETTINGS[] = "[Parameters]\nPosition=9\nSteps=4\nAutoDrive=On\n";

class DialogWithAHostThatStopsThePlugin : public ConfigDialog {
protected:
    void StopAndReuseTheMemory()
    {
        plugin.Exit();
        watch.Claim();
        stopped = true;
    }
    void StopAndStartWithOtherSettings()
    {
        StopAndReuseTheMemory();
        WriteSettings(OTHER_SETTINGS);
        Start();
    }
    void ExpectTheOtherSettings(HWND dialog)
    {
        EXPECT_EQ("9", BoxText(dialog, ID_POSITION));
        EXPECT_EQ("4", BoxText(dialog, ID_STEPS));
        EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog, ID_AUTO_DRIVE));
    }
    // The controls drive the new instance.
    void ExpectTheOtherSettingsInForce(HWND dialog)
    {
        host.Clear();
        Click(dialog, ID_STORE);
        Click(dialog, ID_STEP_EAST);
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 09", "E0 31 68 FC" }), host.Messages());
    }
    // DialogBoxParamA disables the owner before the dialog procedure first
    // runs: the host stops the plug-in there.
    void OnDisabled(std::function<void()> callBack) { host.CallBackOnNext(WM_ENABLE, FALSE, callBack); }

    FreedMemoryWatch watch{ sizeof(MotorSettings) };
    bool stopped = false;
};

} // namespace

TEST_F(DialogWithAHostThatStopsThePlugin, StopWhileTheDialogIsMadeClosesItBeforeItShows)
{
    StartWith("[Parameters]\nPosition=7\nSteps=2\n");
    OnDisabled([this] { StopAndReuseTheMemory(); });
    DialogScript script = Script();
    script.Then(PressOk);
    EXPECT_EQ("the dialog did not open", RunDialog(script));
    ASSERT_TRUE(stopped) << "the host was not disabled while the dialog was made";
    EXPECT_EQ("", watch.Overwritten());
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(0, host.ChannelQueries());
    EXPECT_EQ(TRUE, IsWindowEnabled(host.Window())) << "the host window was left disabled";
    EXPECT_EQ("7", SavedParameter("Position"));
}

TEST_F(DialogWithAHostThatStopsThePlugin, StopAndStartWhileTheDialogIsMadeShowTheNewInstance)
{
    StartWith("[Parameters]\nPosition=7\nSteps=2\n");
    OnDisabled([this] { StopAndStartWithOtherSettings(); });
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        ExpectTheOtherSettings(dialog);
        ExpectTheOtherSettingsInForce(dialog);
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    ASSERT_TRUE(stopped) << "the host was not disabled while the dialog was made";
    EXPECT_EQ("", watch.Overwritten());
    plugin.Exit();
    EXPECT_EQ("9", SavedParameter("Position"));
}

TEST_F(DialogWithAHostThatStopsThePlugin, StopAndStartWhileItIsOpenShowTheNewInstance)
{
    StartWith("[Parameters]\nPosition=7\nSteps=2\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        StopAndStartWithOtherSettings();
        ExpectTheOtherSettings(dialog);
    })
        .Then(FocusOn(ID_POSITION))
        .Then(FocusOn(ID_STEPS))
        .Then(FocusOn(ID_OK))
        .Then([this](HWND dialog) { ExpectTheOtherSettingsInForce(dialog); })
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ("", watch.Overwritten());
    plugin.Exit();
    EXPECT_EQ("9", SavedParameter("Position"));
    EXPECT_EQ("4", SavedParameter("Steps"));
}

TEST_F(DialogWithAHostThatStopsThePlugin, StopInsideAnInnerDialogLeavesTheOuterInertUntilOk)
{
    StartWith("[Parameters]\nPosition=7\nSteps=2\n");
    DialogScript outer = Script();
    outer.Then([this](HWND dialog) {
        DialogScript inner = Script();
        inner.Inside(dialog).Then([this](HWND) { StopAndReuseTheMemory(); }).Then(PressOk);
        EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
        EXPECT_EQ("7", BoxText(dialog, ID_POSITION)) << "the outer box changed with no plug-in running";
        Click(dialog, ID_STORE);
        Type(dialog, ID_POSITION, "3");
        Click(dialog, ID_LINK_SAVE);
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_EQ(0, host.ChannelQueries());
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    EXPECT_EQ("", watch.Overwritten());
    EXPECT_EQ("7", SavedParameter("Position")) << "a change after the stop reached the file";
}

TEST_F(DialogWithAHostThatStopsThePlugin, StopAndStartInsideAnInnerDialogShowTheNewInstanceInTheOuter)
{
    StartWith("[Parameters]\nPosition=7\nSteps=2\n");
    DialogScript outer = Script();
    outer.Then([this](HWND dialog) {
        DialogScript inner = Script();
        inner.Inside(dialog)
            .Then([this, dialog](HWND) {
                StopAndStartWithOtherSettings();
                ExpectTheOtherSettings(dialog); // while the inner dialog is still open
            })
            .Then(PressOk);
        EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
        ExpectTheOtherSettings(dialog);
    })
        .Then(FocusOn(ID_STEPS))
        .Then(FocusOn(ID_OK))
        .Then([this](HWND dialog) { ExpectTheOtherSettingsInForce(dialog); })
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    EXPECT_EQ("", watch.Overwritten());
    plugin.Exit();
    EXPECT_EQ("9", SavedParameter("Position"));
    EXPECT_EQ("4", SavedParameter("Steps"));
    EXPECT_EQ("On", SavedParameter("AutoDrive"));
}

// The host stops the plug-in while the dialog is open and starts it anew
// when memory runs out for one of the two objects: the dialog stays open
// and inert, as with no plug-in running, until OK.
class StartOutOfMemoryWhileTheDialogIsOpen : public DialogWithAHostThatStopsThePlugin,
                                             public testing::WithParamInterface<bool> {};

TEST_P(StartOutOfMemoryWhileTheDialogIsOpen, LeavesItInert)
{
    const bool settingsMade = GetParam();
    StartWith("[Parameters]\nPosition=7\nSteps=2\n");
    host.SetTunedChannel(MakeChannel(192));
    DialogScript script = Script();
    script.Then([&](HWND dialog) {
        plugin.Exit();
        FailingAllocation failing(plugin.Module(), settingsMade ? sizeof(MotorControl) : sizeof(MotorSettings));
        Start();
        ASSERT_TRUE(failing.Failed()) << "the object was not allocated through malloc";
        for (int button : { ID_DRIVE_EAST, ID_HALT, ID_DRIVE_WEST, ID_STEP_EAST, ID_STEP_WEST, ID_STORE, ID_GOTO,
                            ID_LINK_SAVE, ID_AUTO_DRIVE })
            Click(dialog, button);
        Type(dialog, ID_POSITION, "3");
        Type(dialog, ID_STEPS, "300");
        EXPECT_EQ(0, ChangeChannel(192));
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_EQ(0, host.ChannelQueries());
    })
        .Then(FocusOn(ID_POSITION))
        .Then(FocusOn(ID_OK))
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("7", SavedParameter("Position")) << "a change with one object only reached the file";
}

INSTANTIATE_TEST_SUITE_P(Objects, StartOutOfMemoryWhileTheDialogIsOpen, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "SettingsMadeMotorNot" : "MotorMadeSettingsNot");
                         });

// The host stops the plug-in (or stops and starts it) at each message its
// window receives during a whole session of the dialog in turn: while the
// dialog is made, at every step, inside every request, inside a channel
// change it reports. No run may crash, write freed memory or leave the
// dialog open. The messages are shared out among tests of a few seconds:
// the one with `first` k of `every` 3 takes the messages 3n+k.
namespace {

struct AnyMessageCase {
    std::string name;
    bool restart;
    int every;
    int first;
};

void PrintTo(const AnyMessageCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<AnyMessageCase> AnyMessageCases()
{
    const int every = 3;
    std::vector<AnyMessageCase> cases;
    for (bool restart : { false, true })
        for (int first = 1; first <= every; ++first)
            cases.push_back({ std::string(restart ? "StopsAndStarts" : "Stops") + "AtMessage" + ShareName(every, first),
                              restart, every, first });
    return cases;
}

class DialogStoppedAtAnyMessage : public DialogWithAHostThatStopsThePlugin,
                                  public testing::WithParamInterface<AnyMessageCase> {
protected:
    DialogScript WholeSession()
    {
        DialogScript script = Script();
        script.Then([this](HWND dialog) {
            // Every button sends its request and touches nothing afterwards:
            // one of them stands for all.
            Click(dialog, ID_STORE);
            Click(dialog, ID_LINK_SAVE);
            Type(dialog, ID_POSITION, "4");
            Type(dialog, ID_STEPS, "300");
            Click(dialog, ID_AUTO_DRIVE);
            Click(dialog, ID_AUTO_DRIVE);
            ChangeChannel(130);
            SetFocus(GetDlgItem(dialog, ID_STEPS));
        })
            .Then([this](HWND dialog) {
                DialogScript inner = Script();
                inner.Inside(dialog).Then([](HWND innerDialog) { Click(innerDialog, ID_GOTO); }).Then(PressOk);
                RunDialog(inner);
                SetFocus(GetDlgItem(dialog, ID_OK));
            })
            .Then(PressOk);
        return script;
    }
};

} // namespace

TEST_P(DialogStoppedAtAnyMessage, IsNoCrash)
{
    const AnyMessageCase& c = GetParam();
    ASSERT_TRUE(c.every > 0 && c.first >= 1 && c.first <= c.every) << "no share of the messages";
    // A read of freed memory, too, ends the program at once.
    std::unique_ptr<GuardedHeap> heap(new GuardedHeap(plugin.Module()));
    ASSERT_TRUE(heap->InPlace()) << "the DLL's heap functions were not replaced";
    host.SetTunedChannel(MakeChannel(192));
    DialogScript script = WholeSession();
    // Read-only: every start reads it, no stop writes it (which costs more
    // than the whole session of the dialog under Wine).
    WriteSettings("[Parameters]\nPosition=3\nAutoDrive=On\n[SatPositions]\n3=192\n5=130\n");
    ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));
    // The first session of a program is another: the host window is not
    // active yet when it begins. Every stopped one comes after another.
    Start();
    EXPECT_EQ("", RunDialog(script)) << "the session with no stop";
    plugin.Exit();
    host.Clear();
    int stops = 0;
    int messages = 0; // of the session, as the last run, in which none was stopped, counted them
    for (int message = c.first;; message += c.every) {
        ASSERT_LT(message, 5000) << "the session does not end";
        GuardedHeap::SetContext("stopped at host message " + std::to_string(message));
        Start();
        FreedMemoryWatch freed(sizeof(MotorSettings));
        bool called = false;
        host.CallBackOnMessageNumber(message, [&] {
            called = true;
            plugin.Exit();
            freed.Claim();
            if (c.restart)
                Start();
        });
        std::string result = RunDialog(script);
        plugin.Exit();
        if (!called) {
            messages = host.MessagesSeen();
            break; // the session has fewer messages: every one of the share was tried
        }
        ++stops;
        EXPECT_TRUE(result.empty() || result == "the dialog did not open") << "at message " << message << ": " << result;
        EXPECT_EQ("", freed.Overwritten()) << "at message " << message;
        EXPECT_EQ(nullptr, FindPluginDialog(host.Window())) << "at message " << message;
        host.Clear();
    }
    heap.reset(); // every block freed: the plug-in was stopped
    EXPECT_GT(messages, 20) << "the session reached the host with too few messages to tell";
    // A message of the share that a run did not reach, though the session
    // has it, was never tried.
    EXPECT_EQ(MessagesOfShare(messages, c.every, c.first), stops)
        << "runs stopped at the messages " << c.first << ", " << c.first + c.every << ", ... of a session of "
        << messages;
}

INSTANTIATE_TEST_SUITE_P(Host, DialogStoppedAtAnyMessage, testing::ValuesIn(AnyMessageCases()),
                         [](const testing::TestParamInfo<AnyMessageCase>& param) { return param.param.name; });
