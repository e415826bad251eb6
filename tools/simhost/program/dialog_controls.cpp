/*
 * Finds the controls of a dialog by the texts on the screen. ListControls takes a snapshot of the
 * child windows and gives each control the text of the innermost group box around it; FindControl
 * matches a name against that list. Group boxes are not parents of what they frame, so belonging
 * is worked out from rectangles. FindOwnedDialog sees only windows of the calling thread.
 */
#include "dialog_controls.h"

#include <string.h>

#include "channels.h"

namespace {

struct Child {
    HWND window;
    std::string className, text;
    LONG style;
    RECT rect;
};

BOOL CALLBACK Collect(HWND window, LPARAM list)
{
    Child child;
    child.window = window;
    char buffer[256] = "";
    GetClassNameA(window, buffer, sizeof buffer);
    child.className = buffer;
    buffer[0] = '\0';
    GetWindowTextA(window, buffer, sizeof buffer);
    // Drops the '&' that marks an access key, so "&Save" is found as "Save".
    for (const char* c = buffer; *c; ++c)
        if (*c != '&')
            child.text += *c;
    child.style = GetWindowLongA(window, GWL_STYLE);
    GetWindowRect(window, &child.rect);
    reinterpret_cast<std::vector<Child>*>(list)->push_back(child);
    return TRUE;
}

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

// The short name of a box: "Dish Angle" gives "Angle", and a text without a space or dash is
// returned whole.
std::string LastWord(const std::string& text)
{
    size_t space = text.find_last_of(" -");
    return space == std::string::npos ? text : text.substr(space + 1);
}

const char* KindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton: return "button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::Edit: return "box";
    default: return "control";
    }
}

// Builds the name in the form FindControl accepts, "Group / Label", so a name from its error
// messages can be used as the next request.
std::string NameOf(const DialogControl& c)
{
    if (c.kind == ControlKind::Edit)
        return c.group;
    // A check box in a group of its own name is named once: "Auto Drive".
    return c.group.empty() || SameText(c.group, c.label) ? c.label : c.group + " / " + c.label;
}

struct OwnedSearch {
    HWND owner, found;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM param)
{
    OwnedSearch* search = reinterpret_cast<OwnedSearch*>(param);
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    // "#32770" is the window class of Windows dialogs. Returning FALSE ends the enumeration, so
    // the first visible match is the one kept.
    if (strcmp(name, "#32770") == 0 && GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindOwnedDialog(HWND owner)
{
    OwnedSearch search = { owner, nullptr };
    EnumThreadWindows(GetCurrentThreadId(), FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<DialogControl> ListControls(HWND dialog)
{
    std::vector<Child> children;
    EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&children));
    // Holds pointers into `children`, which must not grow from here on.
    std::vector<const Child*> groups;
    for (const Child& c : children)
        if (SameText(c.className, "Button") && (c.style & BS_TYPEMASK) == BS_GROUPBOX)
            groups.push_back(&c);

    std::vector<DialogControl> controls;
    for (const Child& c : children) {
        DialogControl control = { c.window, ControlKind::Other, c.text, "" };
        if (SameText(c.className, "Edit")) {
            control.kind = ControlKind::Edit;
        } else if (SameText(c.className, "Button")) {
            // Button types are numbers in the low style bits, not separate flags, so they are
            // masked out and compared whole.
            LONG type = c.style & BS_TYPEMASK;
            if (type == BS_GROUPBOX)
                continue;
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
                control.kind = ControlKind::PushButton;
            else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
                control.kind = ControlKind::CheckBox;
        }
        const Child* around = nullptr;
        // A box replaces the current one only when it lies within it, so the innermost of nested
        // boxes wins whichever is listed first.
        for (const Child* g : groups)
            if (Contains(g->rect, c.rect) &&
                (around == nullptr || Contains(around->rect, g->rect)))
                around = g;
        if (around != nullptr)
            control.group = around->text;
        controls.push_back(control);
    }
    return controls;
}

HWND FindControl(HWND dialog, ControlKind kind, const std::string& name, std::string& error)
{
    std::vector<DialogControl> controls = ListControls(dialog);
    std::string group, label = name;
    size_t slash = name.find('/');
    if (slash != std::string::npos) {
        group = Trim(name.substr(0, slash));
        label = Trim(name.substr(slash + 1));
    }
    std::vector<const DialogControl*> matches;
    std::string known;
    for (const DialogControl& c : controls) {
        if (c.kind != kind)
            continue;
        known += (known.empty() ? "" : ", ") + NameOf(c);
        bool match;
        // An edit's own text is its content, so it goes by its group, in full or by the last word.
        // The name is compared unsplit here, slash included.
        if (kind == ControlKind::Edit)
            match = SameText(c.group, name) || SameText(LastWord(c.group), name);
        else
            match = SameText(c.label, label) && (group.empty() || SameText(c.group, group));
        if (match)
            matches.push_back(&c);
    }
    // Only a single match counts. Two buttons "Save" in different groups give an error that names
    // both, and the group has to be added to choose; `error` is set only when null is returned.
    if (matches.size() == 1)
        return matches[0]->window;
    if (matches.empty()) {
        error = std::string("no ") + KindName(kind) + " \"" + name + "\" in the dialog (expected one of: " + known + ")";
    } else {
        error = "\"" + name + "\" is more than one " + KindName(kind) + ": say ";
        for (size_t i = 0; i < matches.size(); ++i)
            error += (i ? " or " : "") + NameOf(*matches[i]);
    }
    return nullptr;
}
