// The configuration dialog, opened through the menu command and driven
// inside its own modal loop as a user drives it.
#include "config_dialog_fixture.h"
#include "soiled_stack.h"

namespace {

// A dialog that opened although it could not: nothing can close it here.
void CALLBACK EndTheTestProgram(HWND, UINT, UINT_PTR, DWORD)
{
    ExitProcess(3);
}

int s_windowsCreated = 0;

LRESULT CALLBACK CountCreatedWindows(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND)
        ++s_windowsCreated;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sets a box's text while the plug-in is not listening: the box then shows
// a number the plug-in has not read.
void TypeUnseen(HWND dialog, int control, const char* text)
{
    LONG_PTR procedure = GetWindowLongPtrA(dialog, DWLP_DLGPROC);
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, 0);
    SetDlgItemTextA(dialog, control, text);
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, procedure);
}

} // namespace

TEST_F(ConfigDialog, OpensWithTheSettingsAtTheHostsClientOriginWithFocusOnOk)
{
    StartWith("[Parameters]\nPosition=12\nSteps=5\nAutoDrive=On\n");
    ShowWindow(host.Window(), SW_SHOWNORMAL);
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        EXPECT_EQ("12", BoxText(dialog, ID_POSITION));
        EXPECT_EQ("5", BoxText(dialog, ID_STEPS));
        EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog, ID_AUTO_DRIVE));
        EXPECT_EQ(host.Window(), GetWindow(dialog, GW_OWNER)) << "the dialog is not owned by the host";
        // Position 0,0 of the template puts the dialog's client area on the
        // host's; the frame lies around it.
        POINT hostOrigin = { 0, 0 }, dialogOrigin = { 0, 0 };
        ClientToScreen(host.Window(), &hostOrigin);
        ClientToScreen(dialog, &dialogOrigin);
        EXPECT_EQ(hostOrigin.x, dialogOrigin.x);
        EXPECT_EQ(hostOrigin.y, dialogOrigin.y);
        EXPECT_EQ(GetDlgItem(dialog, ID_OK), GetFocus()) << "the focus is not on OK";
        char caption[64];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ("Tarvimotor Configuration", caption);
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
}

TEST_F(ConfigDialog, ButtonsSendTheirPositionerCommands)
{
    StartWith("[Parameters]\nPosition=5\nSteps=1\n");
    DialogScript script = Script();
    script.Then([](HWND dialog) {
        for (int button : { ID_DRIVE_EAST, ID_HALT, ID_DRIVE_WEST, ID_STEP_EAST, ID_STEP_WEST, ID_STORE, ID_GOTO })
            Click(dialog, button);
        Type(dialog, ID_STEPS, "0");
        Click(dialog, ID_STEP_EAST);
        Click(dialog, ID_STEP_WEST);
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    std::vector<std::string> expected = { "E0 31 68 00", "E0 31 60",    "E0 31 69 00", "E0 31 68 FF", "E0 31 69 FF",
                                          "E0 31 6A 05", "E0 31 6B 05", "E0 31 68 00", "E0 31 69 00" };
    EXPECT_EQ(expected, host.Messages());
    for (const std::vector<uint8_t>& request : host.Requests())
        EXPECT_EQ("1C 00 00 00", Hex(&request[0], 4)) << "size field";
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position")) << "Goto and Store from the dialog changed Position";
}

TEST_F(ConfigDialog, GotoFromTheDialogLeavesTheFirstAutomaticGotoPending)
{
    StartWith("[Parameters]\nPosition=5\nAutoDrive=On\n[SatPositions]\n5=192\n");
    DialogScript script = Script();
    script.Then([](HWND dialog) { Click(dialog, ID_GOTO); }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ(5, ChangeChannel(192)) << "the first channel change must still send Goto";
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 05", "E0 31 6B 05" }), host.Messages());
}

TEST_F(ConfigDialog, NumbersFromZeroTo255AreUsedAtOnceAndWrittenAtExit)
{
    StartWith("[Parameters]\nPosition=5\nSteps=1\n");
    struct Typed {
        const char* text;
        const char* slot;     // Store and Goto after typing it as Position
        const char* stepWest; // data of West in "Drive - Steps" after typing it as Steps
    };
    const Typed cases[] = {
        { "", "00", "00" },  // an empty box reads 0: Goto 0 is the reference position
        { "0", "00", "00" }, // Steps 0: a continuous drive
        { "59", "3B", "C5" },
        { "128", "80", "80" },
        { "129", "81", "7F" }, // 129 to 255 reach the positioner as a timed drive
        { "255", "FF", "01" },
        { "007", "07", "F9" },
        { "7", "07", "F9" },
        { "000000000000000000000000000000000000000000000000000000000000007", "07", "F9" }, // 63 characters
    };
    DialogScript script = Script();
    script.Then([&](HWND dialog) {
        for (const Typed& c : cases) {
            host.Clear();
            Type(dialog, ID_POSITION, c.text);
            Click(dialog, ID_STORE);
            Click(dialog, ID_GOTO);
            Type(dialog, ID_STEPS, c.text);
            Click(dialog, ID_STEP_WEST);
            std::vector<std::string> expected = { std::string("E0 31 6A ") + c.slot, std::string("E0 31 6B ") + c.slot,
                                                  std::string("E0 31 69 ") + c.stepWest };
            EXPECT_EQ(expected, host.Messages()) << "typed \"" << c.text << "\"";
            EXPECT_EQ(c.text, BoxText(dialog, ID_POSITION)) << "a number that was taken was rewritten";
        }
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("7", SavedParameter("Position"));
    EXPECT_EQ("7", SavedParameter("Steps"));
}

// A text that is no whole number from 0 to 255 names no slot: taken cut to
// 8 bits, 300 would overwrite slot 44 at the next Store. It is refused, and
// the box shows the value in force again, with the caret at its end.
TEST_F(ConfigDialog, TextsThatAreNoNumberFromZeroTo255AreRefused)
{
    StartWith("[Parameters]\nPosition=5\nSteps=3\n");
    // 64 digits: longer than the box is read, and its first 63 digits would
    // be another number (1).
    const std::string digits64 = std::string(62, '0') + "12";
    const char* refused[] = { "300", "256", "2147483648", "4294967295", "4294967296", "99999999999",
                              "abc", "12abc", "-1", "+7", " 7", digits64.c_str() };
    DialogScript script = Script();
    script.Then([&](HWND dialog) {
        for (const char* text : refused) {
            for (int box : { ID_POSITION, ID_STEPS }) {
                const char* inForce = box == ID_POSITION ? "5" : "3";
                Type(dialog, box, text);
                EXPECT_EQ(inForce, BoxText(dialog, box)) << "typed \"" << text << "\" into box " << box;
                DWORD start = 0, end = 0;
                SendDlgItemMessageA(dialog, box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(1u, start) << "the caret is not at the end after \"" << text << "\"";
                EXPECT_EQ(1u, end) << "text is selected after \"" << text << "\"";
            }
            host.Clear();
            Click(dialog, ID_STORE);
            Click(dialog, ID_GOTO);
            Click(dialog, ID_STEP_WEST);
            EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 05", "E0 31 6B 05", "E0 31 69 FD" }), host.Messages())
                << "after \"" << text << "\"";
        }
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
    EXPECT_EQ("3", SavedParameter("Steps"));
}

// Typed key by key, each number is taken as it stands: 300 is 3, then 30,
// and the last 0 is refused, so the box shows 30, the caret after it, and a
// further digit goes on from there.
TEST_F(ConfigDialog, KeysThatMakeTheNumberTooLargeAreRefusedOneByOne)
{
    StartWith("[Parameters]\nPosition=5\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        HWND box = GetDlgItem(dialog, ID_POSITION);
        Type(dialog, ID_POSITION, "");
        for (char key : std::string("3009"))
            SendMessageA(box, WM_CHAR, static_cast<WPARAM>(key), 1);
        EXPECT_EQ("30", BoxText(dialog, ID_POSITION)) << "after 3, 0, 0 and 9";
        Click(dialog, ID_STORE);
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 1E" }), host.Messages());
        SendMessageA(box, WM_CHAR, static_cast<WPARAM>('\b'), 1);
        SendMessageA(box, WM_CHAR, static_cast<WPARAM>('7'), 1);
        EXPECT_EQ("37", BoxText(dialog, ID_POSITION)) << "the caret was not at the end";
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("37", SavedParameter("Position"));
}

TEST_F(ConfigDialog, ReopeningShowsTheValuesChangedMeanwhile)
{
    StartWith("[Parameters]\nPosition=5\nSteps=2\nAutoDrive=On\n");
    DialogScript first = Script();
    first.Then([](HWND dialog) {
        Type(dialog, ID_POSITION, "9");
        Type(dialog, ID_STEPS, "13");
        Click(dialog, ID_AUTO_DRIVE);
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(first));

    DialogScript second = Script();
    second.Then([](HWND dialog) {
        EXPECT_EQ("9", BoxText(dialog, ID_POSITION));
        EXPECT_EQ("13", BoxText(dialog, ID_STEPS));
        EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(dialog, ID_AUTO_DRIVE));
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(second));
    plugin.Exit();
    EXPECT_EQ("Off", SavedParameter("AutoDrive"));
}

TEST_F(ConfigDialog, AutoDriveFollowsTheCheckBox)
{
    StartWith("[Parameters]\nAutoDrive=On\n[SatPositions]\n3=192\n4=130\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        Click(dialog, ID_AUTO_DRIVE); // untick
        EXPECT_EQ(0, ChangeChannel(192));
        EXPECT_TRUE(host.Messages().empty()) << "a channel change with Auto Drive unticked sent something";
        Click(dialog, ID_AUTO_DRIVE); // tick again
        EXPECT_EQ(4, ChangeChannel(130));
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 04" }), host.Messages());
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("On", SavedParameter("AutoDrive"));
}

TEST_F(ConfigDialog, SaveLinksTheTunedSatelliteToPosition)
{
    StartWith("[Parameters]\nPosition=7\n");
    host.SetTunedChannel(MakeChannel(192));
    DialogScript script = Script();
    script.Then([](HWND dialog) { Click(dialog, ID_LINK_SAVE); }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ(1, host.ChannelQueries());
    plugin.Exit();
    EXPECT_EQ("0192", SavedSlot(7));
}

TEST_F(ConfigDialog, SaveAtSlotZeroOrSixtyAndAboveLinksNothing)
{
    StartWith("[Parameters]\nPosition=0\n");
    host.SetTunedChannel(MakeChannel(192));
    DialogScript script = Script();
    script.Then([](HWND dialog) {
        for (const char* position : { "0", "60", "255" }) {
            Type(dialog, ID_POSITION, position);
            Click(dialog, ID_LINK_SAVE);
        }
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ(3, host.ChannelQueries());
    plugin.Exit();
    for (int slot = 1; slot <= 59; ++slot)
        EXPECT_EQ("9999", SavedSlot(slot)) << "slot " << slot;
}

TEST_F(ConfigDialog, SaveWithAHostThatWritesNothingLinksZero)
{
    StartWith("[Parameters]\nPosition=7\n");
    host.SetAnswersChannelQuery(false);
    DialogScript script = Script();
    script.Then([](HWND dialog) {
        SoilStack();
        Click(dialog, ID_LINK_SAVE);
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ(1, host.ChannelQueries());
    plugin.Exit();
    EXPECT_EQ("0000", SavedSlot(7));
}

TEST_F(ConfigDialog, EscapeAndUnhandledCommandsLeaveItOpenEnterClosesIt)
{
    Start();
    DialogScript script = Script();
    script.Then([](HWND dialog) { PressKey(dialog, VK_ESCAPE); })
        .Then([](HWND dialog) {
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            SendMessageA(dialog, WM_COMMAND, 1234, 0);
        })
        .Then(FocusOn(ID_POSITION))
        .Then([](HWND dialog) { PressKey(dialog, VK_RETURN); });
    std::string result = RunDialog(script);
    EXPECT_EQ("", result);
    plugin.Exit();
}

TEST_F(ConfigDialog, EnterRightAfterOpeningClosesIt)
{
    Start();
    DialogScript script = Script();
    script.Then([](HWND dialog) { PressKey(dialog, VK_RETURN); });
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
}

TEST_F(ConfigDialog, EnterPressesTheButtonThatHasTheFocusAndClosesFromABox)
{
    Start();
    DialogScript script = Script();
    script.Then([](HWND dialog) { PressKey(dialog, VK_TAB); }) // from OK to East
        .Then([](HWND dialog) { PressKey(dialog, VK_RETURN); })
        .Then([this](HWND dialog) {
            EXPECT_EQ(GetDlgItem(dialog, ID_DRIVE_EAST), GetFocus()) << "Tab did not move the focus to East";
            EXPECT_EQ(std::vector<std::string>({ "E0 31 68 00" }), host.Messages()) << "Enter did not press East";
            SetFocus(GetDlgItem(dialog, ID_STEPS));
        })
        .Then([](HWND dialog) { PressKey(dialog, VK_RETURN); }); // in a box: closes it
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
}

TEST_F(ConfigDialog, OtherMenuCommandsOpenNothing)
{
    Start();
    for (uint32_t command : { 0u, 1u, 40699u, 40701u, 103u }) {
        DialogScript script = Script();
        script.Then(PressOk);
        EXPECT_EQ("the dialog did not open", script.Run(plugin.MenuSelect, command)) << "command " << command;
    }
    plugin.Exit();
}

TEST_F(ConfigDialog, DialogThatCannotBeCreatedReturnsQuietly)
{
    StartWith("[Parameters]\nPosition=4\n");
    DestroyWindow(host.Window()); // the owner is gone
    s_windowsCreated = 0;
    HHOOK hook = SetWindowsHookExA(WH_CBT, CountCreatedWindows, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    UINT_PTR watchdog = SetTimer(nullptr, 0, 20000, EndTheTestProgram);
    plugin.MenuSelect(MENU_CONFIGURATION);
    KillTimer(nullptr, watchdog);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(0, s_windowsCreated) << "a window was made: a dialog, or a message box about the failure";
    EXPECT_TRUE(host.Messages().empty());
    plugin.Exit();
    EXPECT_EQ("4", SavedParameter("Position")) << "the plug-in did not go on working";
}

TEST_F(ConfigDialog, PositionBoxFollowsTheAutomaticDrive)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        EXPECT_EQ(5, ChangeChannel(192)); // the host's channel change while the dialog is open
        EXPECT_EQ("5", BoxText(dialog, ID_POSITION));
    })
        .Then(FocusOn(ID_POSITION))
        .Then(FocusOn(ID_OK))
        .Then([this](HWND dialog) {
            host.Clear();
            Click(dialog, ID_STORE);
            EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 05" }), host.Messages());
            EXPECT_EQ("5", BoxText(dialog, ID_POSITION));
        })
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
}

TEST_F(ConfigDialog, StopWhileOpenLeavesTheControlsInertButOkCloses)
{
    Start();
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        plugin.Exit(); // the host stops the plug-in from its window procedure
        Click(dialog, ID_DRIVE_EAST);
        Type(dialog, ID_POSITION, "3");
        Click(dialog, ID_LINK_SAVE);
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_EQ(0, host.ChannelQueries());
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    EXPECT_EQ("0", SavedParameter("Position")) << "a change after On_Exit reached the file";
}

// Every notification of a box reads it, not only a change of its text: a
// number the plug-in has not seen is taken when the focus enters the box and
// when it leaves it.
struct BoxCase {
    const char* name;
    int box;
    int button;          // sends the box's value
    const char* sends8;  // with 8 in the box
    const char* sends9;  // with 9 in the box
};

void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

class EveryBoxNotification : public ConfigDialog, public testing::WithParamInterface<BoxCase> {};

TEST_P(EveryBoxNotification, ReadsTheBox)
{
    const BoxCase& c = GetParam();
    StartWith("[Parameters]\nPosition=3\nSteps=3\n");
    DialogScript script = Script();
    script.Then([&](HWND dialog) { TypeUnseen(dialog, c.box, "8"); })
        .Then(FocusOn(c.box))
        .Then([&](HWND dialog) {
            host.Clear();
            Click(dialog, c.button);
            EXPECT_EQ(std::vector<std::string>({ c.sends8 }), host.Messages()) << "the focus entering the box";
        })
        .Then(FocusOn(c.box))
        .Then([&](HWND dialog) { TypeUnseen(dialog, c.box, "9"); })
        .Then(FocusOn(ID_OK))
        .Then([&](HWND dialog) {
            host.Clear();
            Click(dialog, c.button);
            EXPECT_EQ(std::vector<std::string>({ c.sends9 }), host.Messages()) << "the focus leaving the box";
        })
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
}

const BoxCase BOX_CASES[] = {
    { "Position", ID_POSITION, ID_STORE, "E0 31 6A 08", "E0 31 6A 09" },
    { "Steps", ID_STEPS, ID_STEP_EAST, "E0 31 68 F8", "E0 31 68 F7" },
};

INSTANTIATE_TEST_SUITE_P(Boxes, EveryBoxNotification, testing::ValuesIn(BOX_CASES),
                         [](const testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.name); });

TEST_F(ConfigDialog, DialogOpenedInsideAnOpenOneLeavesTheOuterShowingTheCurrentSettings)
{
    StartWith("[Parameters]\nPosition=3\nSteps=2\nAutoDrive=On\n");
    DialogScript outer = Script();
    outer.Then([this](HWND dialog) {
        // The host opens the dialog again from its window procedure.
        DialogScript inner = Script();
        inner.Inside(dialog)
            .Then([](HWND innerDialog) {
                Type(innerDialog, ID_POSITION, "8");
                Type(innerDialog, ID_STEPS, "13");
                Click(innerDialog, ID_AUTO_DRIVE);
            })
            .Then(PressOk);
        EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
        EXPECT_EQ("8", BoxText(dialog, ID_POSITION)) << "the outer box shows an old slot";
        EXPECT_EQ("13", BoxText(dialog, ID_STEPS)) << "the outer box shows an old step count";
        EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(dialog, ID_AUTO_DRIVE))
            << "the outer check box shows Auto Drive on";
    })
        .Then(FocusOn(ID_POSITION))
        .Then(FocusOn(ID_STEPS))
        .Then(FocusOn(ID_OK))
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    plugin.Exit();
    EXPECT_EQ("8", SavedParameter("Position"));
    EXPECT_EQ("13", SavedParameter("Steps"));
    EXPECT_EQ("Off", SavedParameter("AutoDrive"));
}

// The host reports the next channel change while it sends the Goto of the
// first: the box must end at the slot of the last Goto, or its next
// notification sets the slot the dish has left.
TEST_F(ConfigDialog, PositionBoxEndsAtTheLastGotoWhenTheHostReportsAChangeDuringTheGoto)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n6=130\n");
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        host.CallBackDuringNext(REQ_SEND_DISEQC, [this] { EXPECT_EQ(6, ChangeChannel(130)); });
        EXPECT_EQ(5, ChangeChannel(192));
        EXPECT_EQ("6", BoxText(dialog, ID_POSITION));
    })
        .Then(FocusOn(ID_POSITION))
        .Then(FocusOn(ID_OK))
        .Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
    EXPECT_EQ("6", SavedParameter("Position")) << "the box set back the slot of the first Goto";
}

// Typing a slot's number tells the plug-in the dish is there: a change to
// that slot's satellite sends nothing, one to another satellite sends Goto.
TEST_F(ConfigDialog, TypedPositionIsWhereTheAutomaticDriveTakesTheDishToBe)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n6=130\n");
    EXPECT_EQ(6, ChangeChannel(130)); // the first Goto is done
    DialogScript script = Script();
    script.Then([this](HWND dialog) {
        host.Clear();
        Type(dialog, ID_POSITION, "5");
        EXPECT_TRUE(host.Messages().empty()) << "typing a slot moved the dish";
        EXPECT_EQ(0, ChangeChannel(192)) << "the dish is at slot 5 already";
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_EQ(6, ChangeChannel(130));
        EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 06" }), host.Messages());
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(script));
    plugin.Exit();
}

// Both dialogs are owned by the host, so the outer one stays usable while
// an inner one is open: a channel change reaches its box too, and the focus
// passing that box sets no old slot back.
TEST_F(ConfigDialog, ChannelChangeReachesTheBoxOfEveryOpenDialog)
{
    StartWith("[Parameters]\nPosition=1\nAutoDrive=On\n[SatPositions]\n5=192\n");
    DialogScript outer = Script();
    outer.Then([this](HWND outerDialog) {
        DialogScript inner = Script();
        inner.Inside(outerDialog)
            .Then([this, outerDialog](HWND innerDialog) {
                EXPECT_EQ(5, ChangeChannel(192));
                EXPECT_EQ("5", BoxText(innerDialog, ID_POSITION));
                EXPECT_EQ("5", BoxText(outerDialog, ID_POSITION)) << "the outer dialog shows the slot the dish left";
                SetFocus(GetDlgItem(outerDialog, ID_POSITION));
                SetFocus(GetDlgItem(innerDialog, ID_OK));
                host.Clear();
                Click(innerDialog, ID_STORE);
                EXPECT_EQ(std::vector<std::string>({ "E0 31 6A 05" }), host.Messages())
                    << "the focus passing the outer box set the old slot back";
            })
            .Then(PressOk);
        EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
    }).Then(PressOk);
    EXPECT_EQ("", RunDialog(outer));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
}

// The host closes the dialog from the message that tells it the dialog's
// loop has gone idle, and opens the dialog again from a message its window
// gets while that one closes, or right after closing it from the same
// message: when the new one ends, the closing dialog ends by itself, not
// only once something else reaches its message loop.
const WPARAM FROM_THE_DIALOG = ~static_cast<WPARAM>(0); // the first parameter is the closing dialog

struct ClosingMessage {
    const char* name;
    UINT message;
    WPARAM wParam;
};

void PrintTo(const ClosingMessage& c, std::ostream* out)
{
    *out << c.name;
}

// Its message wakes a loop that waits (the loop of an ended dialog
// swallows it unhandled).
void CALLBACK WakeTheLoop(HWND, UINT, UINT_PTR, DWORD) {}

class DialogOpenedWhileAnotherCloses : public ConfigDialog, public testing::WithParamInterface<ClosingMessage> {};

TEST_P(DialogOpenedWhileAnotherCloses, LetsThatOneEndByItself)
{
    StartWith("[Parameters]\nPosition=4\n");
    bool closed = false, innerRan = false;
    host.CallBackOnNext(WM_ENTERIDLE, MSGF_DIALOGBOX, [&] {
        HWND closing = FindPluginDialog(host.Window());
        ASSERT_NE(nullptr, closing) << "the dialog did not open";
        WPARAM wParam = GetParam().wParam == FROM_THE_DIALOG ? reinterpret_cast<WPARAM>(closing) : GetParam().wParam;
        auto openInner = [&] {
            innerRan = true;
            DialogScript inner = Script();
            inner.Inside(closing).Then(PressOk);
            EXPECT_EQ("", RunDialog(inner)) << "the inner dialog";
        };
        if (GetParam().message != 0)
            host.CallBackOnNext(GetParam().message, wParam, openInner);
        PressOk(closing);
        closed = true;
        if (GetParam().message == 0)
            openInner();
    });
    const DWORD wakeAfter = 3000;
    UINT_PTR timer = SetTimer(nullptr, 0, wakeAfter, WakeTheLoop);
    DWORD started = GetTickCount();
    plugin.MenuSelect(MENU_CONFIGURATION);
    DWORD took = GetTickCount() - started;
    KillTimer(nullptr, timer);
    ASSERT_TRUE(closed) << "the dialog's loop never went idle";
    EXPECT_TRUE(innerRan) << "the host got no such message while the dialog closed";
    EXPECT_LT(took, wakeAfter) << "the closing dialog waited for a message until the timer's came";
    EXPECT_EQ(nullptr, FindPluginDialog(host.Window())) << "a dialog is still open";
    EXPECT_EQ(TRUE, IsWindowEnabled(host.Window())) << "the host window was left disabled";
    plugin.Exit();
}

const ClosingMessage CLOSING_MESSAGES[] = {
    { "Enable", WM_ENABLE, TRUE },
    { "Activate", WM_ACTIVATE, WA_ACTIVE },
    { "NcActivate", WM_NCACTIVATE, TRUE },
    { "SetFocus", WM_SETFOCUS, FROM_THE_DIALOG },
    { "RightAfterTheCloseFromTheSameMessage", 0, 0 },
};

INSTANTIATE_TEST_SUITE_P(HostMessages, DialogOpenedWhileAnotherCloses, testing::ValuesIn(CLOSING_MESSAGES),
                         [](const testing::TestParamInfo<ClosingMessage>& param) { return std::string(param.param.name); });
