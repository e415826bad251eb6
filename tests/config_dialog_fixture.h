// The frame of a dialog test: the plug-in loaded and started by the test,
// its dialog opened through the menu command and driven by a script.
#ifndef TARVIMOTOR_CONFIG_DIALOG_FIXTURE_H
#define TARVIMOTOR_CONFIG_DIALOG_FIXTURE_H

#include <string>

#include "dialog_script.h"
#include "plugin_test.h"

const uint32_t MENU_CONFIGURATION = 40700;
enum {
    ID_OK = 1, ID_DRIVE_EAST = 1000, ID_HALT, ID_DRIVE_WEST, ID_STEP_EAST, ID_STEPS, ID_STEP_WEST,
    ID_AUTO_DRIVE, ID_STORE, ID_POSITION, ID_GOTO, ID_LINK_SAVE
};

class ConfigDialog : public PluginTest {
protected:
    std::string RunDialog(DialogScript& script) { return script.Run(plugin.MenuSelect, MENU_CONFIGURATION); }
    DialogScript Script() { return DialogScript(host); }
};

inline void PressOk(HWND dialog)
{
    Click(dialog, ID_OK);
}

// A step that puts the focus on a control, as Tab or a click would; a box
// tells the dialog when the focus enters and when it leaves it.
inline DialogScript::Step FocusOn(int control)
{
    return [control](HWND dialog) { SetFocus(GetDlgItem(dialog, control)); };
}

// The messages of a session shared out among tests of a few seconds: the
// one with `first` k of `every` n takes the messages n*m + k. Its part of a
// test's name ("4nPlus1"), and how many of a session of `messages` are its.
inline std::string ShareName(int every, int first)
{
    return std::to_string(every) + "nPlus" + std::to_string(first);
}
inline int MessagesOfShare(int messages, int every, int first)
{
    return messages < first ? 0 : (messages - first) / every + 1;
}

#endif
