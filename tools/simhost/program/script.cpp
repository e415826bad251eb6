#include "script.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "dialog_controls.h"
#include "help_text.h"
#include "interrupt.h"
#include "value_words.h"

namespace {

bool ParseSeconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    seconds = strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && seconds >= 0 && seconds <= 86400 && !isnan(seconds);
}

std::string SecondsExpected(const std::string& command, const std::string& text)
{
    return command + ": expected a number of seconds from 0 to 86400, got \"" + text + "\"";
}

// An unknown command, as the error names it.
std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The first word of a text and the rest, without the blanks between.
std::string FirstWord(const std::string& text, std::string& rest)
{
    size_t space = text.find_first_of(" \t");
    rest = space == std::string::npos ? "" : Trim(text.substr(space));
    return text.substr(0, space);
}

// What a box shows after typing, and the number the plug-in reads from it
// as the dialog does (an empty box reads 0), with what that number does.
std::string BoxWords(HWND dialog, HWND box, const std::string& name, const std::string& typed)
{
    char shown[64] = "";
    GetWindowTextA(box, shown, sizeof shown);
    BOOL read = FALSE;
    UINT number = GetDlgItemInt(dialog, GetDlgCtrlID(box), &read, FALSE);
    unsigned taken = read ? number & 0xFF : 0;
    bool steps = SameText(name, "Steps") || SameText(name, "Drive - Steps");
    std::string field = steps ? "Steps" : "Position";
    std::string words = *shown == '\0' ? "the " + name + " box is empty, which the plug-in reads as " + field + " 0"
                                       : "the " + name + " box shows \"" + shown + "\"";
    if (*shown != '\0' && typed != shown)
        words += ", not \"" + typed + "\": it takes only whole numbers from 0 to 255";
    if (*shown != '\0')
        words += std::string(typed != shown ? ", so" : ":") + " the plug-in takes " + field + " " + std::to_string(taken);
    std::string does = steps ? StepsWords(taken) : PositionWords(taken);
    if (!does.empty())
        words += ": " + does;
    return words;
}

// The box that `line` starts with, the longest leading part that names one,
// and the text after it; else nullptr, and why, naming only the first word.
// A box's name is no longer than the label of its group: only so many
// leading characters are tried, however long the text typed.
HWND FindBox(HWND dialog, const std::string& line, std::string& name, std::string& text, std::string& error)
{
    std::string ignored;
    size_t longest = 0;
    for (const DialogControl& control : ListControls(dialog))
        if (control.kind == ControlKind::Edit)
            longest = std::max(longest, control.group.size());
    for (size_t cut = std::min(line.size(), longest); cut > 0; --cut) {
        if (cut < line.size() && line[cut] != ' ' && line[cut] != '\t')
            continue;
        name = Trim(line.substr(0, cut));
        text = Trim(line.substr(cut));
        HWND box = FindControl(dialog, ControlKind::Edit, name, ignored);
        if (box != nullptr)
            return box;
    }
    std::string first = FirstWord(line, ignored);
    FindControl(dialog, ControlKind::Edit, first.empty() ? "?" : first, error);
    return nullptr;
}

// How help shows a row: two blanks, the name and arguments in a column this
// wide, then the help (a '\n' in it goes on under its first line).
const size_t HELP_COLUMN = 22;

} // namespace

// The script's commands: help, the dispatch and the error's list of names
// all come from here. A new command is a row and its handler (declared in
// script.h).
const Script::Command Script::COMMANDS[] = {
    { "zap", "CHANNEL", false, &Script::Zap, "tune a channel of the list; the plug-in is told" },
    { "wait", "SECONDS", false, &Script::Wait, "let virtual time pass: the dish keeps turning" },
    { "wait picture", "SECONDS", false, &Script::WaitPicture, "wait, at most SECONDS, until the picture comes" },
    { "signal", "", false, &Script::Signal, "the tuned channel's signal, where the dish looks" },
    { "open", "", false, &Script::Open, "choose the plug-in's menu item: its dialog opens" },
    { "press", "BUTTON", true, &Script::Press, "click a button: press Store, press Drive / East" },
    { "type", "BOX TEXT", true, &Script::Type, "type into a box: type Position 3 (no text clears it)" },
    { "tick", "BOX", true, &Script::Tick, "set or clear a check box: tick Auto Drive" },
    { "untick", "BOX", true, &Script::Untick, nullptr },
    { "close", "", true, &Script::Close, "press OK: the dialog closes" },
    { "pause", "SECONDS", false, &Script::Pause, "real seconds, to watch the dialog" },
    { "help", "", false, &Script::Help, "this list" },
    { "quit", "", false, &Script::Quit,
      "end the session; so does the end of the script, and\n"
      "at the prompt Ctrl-C, or Ctrl-Z or Ctrl-D and Enter" },
};

std::string Script::CommandsHelp()
{
    std::string help;
    for (const Command* row = COMMANDS; row != std::end(COMMANDS); ++row) {
        if (row->help == nullptr)
            continue; // on the line of a row before
        std::string shown = Usage(row->name, row->arguments);
        for (const Command* shared = row + 1; shared != std::end(COMMANDS) && shared->help == nullptr; ++shared)
            shown += ", " + Usage(shared->name, shared->arguments);
        help += HelpRow(shown, row->help, HELP_COLUMN);
    }
    return help;
}

// Each first word once, in the order of the table: "zap, wait, signal, ...".
std::string Script::CommandNames()
{
    std::string names, ignored;
    for (const Command& command : COMMANDS) {
        std::string first = FirstWord(command.name, ignored);
        bool named = false;
        for (const Command* before = COMMANDS; before != &command && !named; ++before)
            named = FirstWord(before->name, ignored) == first;
        if (!named)
            names += (names.empty() ? "" : ", ") + first;
    }
    return names;
}

// The row whose name the line starts with, word by word: of "wait" and
// "wait picture", the longer that fits. `rest` is what follows the name.
const Script::Command* Script::FindCommand(const std::string& line, std::string& rest)
{
    const Command* found = nullptr;
    for (const Command& command : COMMANDS) {
        std::string after = line, words = command.name;
        bool fits = true;
        while (fits && !words.empty()) {
            std::string moreWords, moreLine;
            fits = SameText(FirstWord(after, moreLine), FirstWord(words, moreWords));
            after = moreLine;
            words = moreWords;
        }
        if (fits && (found == nullptr || strlen(command.name) > strlen(found->name))) {
            found = &command;
            rest = after;
        }
    }
    return found;
}

Script::Script(FILE* input, const std::string& name, SimHost& host, PluginModule& plugin,
               const std::vector<Channel>& channels, const ScriptOptions& options)
    : m_reader(input, options.keepGoing, InterruptEvent()), m_name(name), m_host(host), m_plugin(plugin),
      m_channels(channels), m_options(options)
{
    m_host.SetDialogHook([this](UINT message) { OnHostMoment(message); });
}

std::string Script::Run()
{
    Outcome outcome;
    do
        outcome = RunLine();
    while (outcome == Outcome::Next);
    return m_error;
}

Script::Outcome Script::Fail(const std::string& what)
{
    std::string error = m_name + ":" + std::to_string(m_line) + ": " + what;
    if (m_options.keepGoing) {
        // Said at once, and the session goes on with the next line.
        fflush(stdout);
        fprintf(stderr, "simhost: %s\n", error.c_str());
        fflush(stderr);
        ++m_badLines;
        return Outcome::Next;
    }
    m_error = error;
    return Outcome::Failed;
}

Script::Outcome Script::End(Ending why)
{
    m_ending = why;
    if (why == Ending::Interrupt)
        m_host.Say("interrupted: the session ends"); // On_Exit follows, and says what it does
    return Outcome::End;
}

bool Script::NextLine(std::string& line)
{
    if (Interrupted())
        return false;
    if (m_options.interactive) {
        fputs("simhost> ", stdout);
        fflush(stdout);
    }
    if (!m_reader.Next(line))
        return false;
    if (++m_line == 1)
        line.erase(0, ByteOrderMarkLength(line));
    // Ctrl-D or Ctrl-Z (and Enter) at a console: the end of the input.
    std::string typed = Trim(line);
    return !(typed == "\x04" || typed == "\x1A");
}

Script::Outcome Script::RunLine()
{
    std::string line;
    if (!NextLine(line)) {
        if (m_options.interactive)
            fputs("\n", stdout); // below the last prompt
        return End(Interrupted() ? Ending::Interrupt : Ending::Script);
    }
    bool typed = m_options.keepGoing && !(m_line == 1 && LooksLikeUtf16(line));
    if (typed) {
        // A key such as Ctrl-L pressed at the prompt goes into the line: it
        // is left out, and the rest is the command.
        std::string keys;
        for (char c : line) {
            unsigned char key = static_cast<unsigned char>(c);
            if ((key >= 0x20 && key != 0x7F) || c == '\t')
                keys += c;
        }
        line = keys;
    }
    if (!IsTextLine(line))
        return Fail(m_line == 1 && LooksLikeUtf16(line)
                        ? "this is UTF-16 text: save the script as UTF-8 (or plain ANSI) text"
                        : "this line is not text (is the file a script?)");
    line = WithoutComment(line);
    if (line.empty())
        return Outcome::Next;
    Outcome outcome = Execute(line);
    if (outcome == Outcome::Next && Interrupted())
        return End(Ending::Interrupt);
    return outcome;
}

Script::Outcome Script::Execute(const std::string& line)
{
    std::string rest;
    const Command* command = FindCommand(line, rest);
    if (command == nullptr)
        return Fail("unknown command \"" + Lower(FirstWord(line, rest)) + "\" (expected one of: " + CommandNames() +
                    "; help lists them)");
    if (*command->arguments == '\0' && !rest.empty())
        return Fail(std::string(command->name) + ": expected nothing after it");
    if (command->inDialog && (m_dialog == nullptr || !IsWindow(m_dialog)))
        return Fail(std::string(command->name) + ": the configuration dialog is not open (expected \"open\" first)");
    return (this->*command->run)(rest);
}

Script::Outcome Script::Zap(const std::string& rest)
{
    if (rest.empty())
        return Fail("zap: expected a channel name");
    const Channel* channel = FindChannel(m_channels, rest);
    if (channel == nullptr) {
        std::string names;
        for (const Channel& c : m_channels)
            names += (names.empty() ? "" : ", ") + c.name;
        return Fail("zap: unknown channel \"" + rest + "\" (expected one of: " + names + ")");
    }
    m_host.Zap(*channel);
    return Outcome::Next;
}

Script::Outcome Script::Wait(const std::string& rest)
{
    double seconds = 0;
    if (!ParseSeconds(rest, seconds))
        return Fail(SecondsExpected("wait", rest));
    m_host.Wait(seconds);
    return Outcome::Next;
}

Script::Outcome Script::WaitPicture(const std::string& rest)
{
    double seconds = 0;
    if (!ParseSeconds(rest, seconds))
        return Fail(SecondsExpected("wait picture", rest));
    if (!m_host.Tuned())
        return Fail("wait picture: no channel is tuned (expected a zap first)");
    m_host.WaitForPicture(seconds);
    return Outcome::Next;
}

Script::Outcome Script::Signal(const std::string&)
{
    m_host.ReportSignal();
    return Outcome::Next;
}

Script::Outcome Script::Open(const std::string&)
{
    if (m_dialog != nullptr)
        return Fail("open: the configuration dialog is open already");
    if (!m_plugin.hasMenu)
        return Fail("open: the plug-in has no menu \"EXTERN\" with an item");
    m_host.Say("choose the plug-in's menu item \"" + MenuLabel(m_plugin.menuText) + "\"" +
               (m_options.verbose ? " (menu EXTERN, command " + std::to_string(m_plugin.menuCommand) + ")" : ""));
    m_dialogRunning = true;
    m_dialogSeen = false;
    m_dialogOutcome = Outcome::Next;
    m_plugin.MenuSelect(m_plugin.menuCommand);
    m_dialogRunning = false;
    m_dialog = nullptr;
    if (!m_dialogSeen)
        return Fail("open: the configuration dialog did not open");
    if (m_dialogOutcome == Outcome::Next)
        m_host.Say("the dialog is closed");
    return m_dialogOutcome;
}

Script::Outcome Script::Press(const std::string& rest)
{
    HWND dialog = m_dialog;
    if (rest.empty())
        return Fail("press: expected a button label");
    std::string error;
    HWND button = FindControl(dialog, ControlKind::PushButton, rest, error);
    if (button == nullptr)
        return Fail("press: " + error);
    m_host.Say("press " + rest);
    int queries = m_host.ChannelQueries();
    SendMessageA(button, BM_CLICK, 0, 0);
    if (m_host.ChannelQueries() != queries)
        SayWhatSaveLinked(dialog);
    return Outcome::Next;
}

// The plug-in asked for the tuned channel: Save, which links its satellite
// to the slot in the Position box.
void Script::SayWhatSaveLinked(HWND dialog)
{
    bool tuned = m_host.Tuned();
    int value = tuned ? m_host.TunedChannel().satellite : 0;
    std::string satellite = tuned ? SatelliteWithValue(value) : std::string("satellite value 0, as no channel is tuned");
    std::string ignored;
    HWND box = FindControl(dialog, ControlKind::Edit, "Position", ignored);
    if (box == nullptr) {
        m_host.SayMore("the plug-in asked for the tuned channel: " + satellite);
        return;
    }
    BOOL read = FALSE;
    UINT number = GetDlgItemInt(dialog, GetDlgCtrlID(box), &read, FALSE);
    unsigned slot = read ? number & 0xFF : 0;
    if (slot < 1 || slot > 59) {
        m_host.SayMore("nothing is linked: the Position box holds " + std::to_string(slot) +
                       ", and slots go from 1 to 59 (type one there first)");
        if (!tuned)
            m_host.SayMore("no channel is tuned either: zap to one before Save");
    } else if (value == NO_SATELLITE) {
        m_host.SayMore("slot " + std::to_string(slot) + " (the Position box) now holds no satellite: the tuned "
                       "channel's satellite value 9999 marks slots without one");
    } else {
        m_host.SayMore("slot " + std::to_string(slot) + " (the Position box) is now linked to " + satellite);
        if (!tuned)
            m_host.SayMore("no channel is tuned: zap to one, then Save again to link its satellite");
    }
}

Script::Outcome Script::Type(const std::string& rest)
{
    HWND dialog = m_dialog;
    std::string name, text, error;
    HWND box = FindBox(dialog, rest, name, text, error);
    if (box == nullptr)
        return Fail("type: " + error);
    m_host.Say(text.empty() ? "clear the " + name + " box" : "type \"" + text + "\" into " + name);
    // As a person does: into the box, its text selected, then key by key
    // over it; a key the box refuses leaves the text as it is. No text
    // deletes the selected text.
    SetFocus(box);
    SendMessageA(box, EM_SETSEL, 0, -1);
    if (text.empty())
        SendMessageA(box, WM_CLEAR, 0, 0);
    for (char c : text)
        SendMessageA(box, WM_CHAR, static_cast<unsigned char>(c), 1);
    if (IsWindow(box))
        m_host.SayMore(BoxWords(dialog, box, name, text));
    NoteDialog(dialog);
    return Outcome::Next;
}

Script::Outcome Script::Tick(const std::string& rest)
{
    return SetCheck("tick", true, rest);
}

Script::Outcome Script::Untick(const std::string& rest)
{
    return SetCheck("untick", false, rest);
}

Script::Outcome Script::SetCheck(const char* command, bool checked, const std::string& rest)
{
    if (rest.empty())
        return Fail(std::string(command) + ": expected a check box label");
    std::string error;
    HWND box = FindControl(m_dialog, ControlKind::CheckBox, rest, error);
    if (box == nullptr)
        return Fail(std::string(command) + ": " + error);
    bool already = (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked;
    m_host.Say(command + (" " + rest) + (already ? " (it is already)" : ""));
    if (!already)
        SendMessageA(box, BM_CLICK, 0, 0);
    return Outcome::Next;
}

Script::Outcome Script::Close(const std::string&)
{
    HWND ok = GetDlgItem(m_dialog, IDOK);
    if (ok == nullptr)
        return Fail("close: the dialog has no OK button");
    m_host.Say("press OK");
    SendMessageA(ok, BM_CLICK, 0, 0);
    return Outcome::Next;
}

Script::Outcome Script::Pause(const std::string& rest)
{
    double seconds = 0;
    if (!ParseSeconds(rest, seconds))
        return Fail(SecondsExpected("pause", rest));
    if (!m_host.Pump(static_cast<DWORD>(seconds * 1000)))
        return End(Ending::Interrupt);
    return Outcome::Next;
}

Script::Outcome Script::Help(const std::string&)
{
    fflush(stdout);
    fputs(CommandsHelp().c_str(), stdout);
    fflush(stdout);
    return Outcome::Next;
}

Script::Outcome Script::Quit(const std::string&)
{
    return End(Ending::Quit);
}

void Script::NoteDialog(HWND dialog)
{
    if (dialog == nullptr)
        return;
    std::string ignored;
    HWND box = FindControl(dialog, ControlKind::CheckBox, "Auto Drive", ignored);
    if (box != nullptr)
        m_host.NoteAutoDrive(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED);
    HWND position = FindControl(dialog, ControlKind::Edit, "Position", ignored);
    BOOL read = FALSE;
    UINT slot = position != nullptr ? GetDlgItemInt(dialog, GetDlgCtrlID(position), &read, FALSE) : 0;
    if (read)
        m_host.NotePosition(static_cast<int>(slot & 0xFF));
}

// The dialog's loop went idle (WM_ENTERIDLE) or took our own message
// (WM_APP): run the next line there, as the host would run meanwhile.
void Script::OnHostMoment(UINT message)
{
    if (!m_dialogRunning)
        return;
    if (message == WM_ENTERIDLE) {
        if (!m_dialogSeen) {
            m_dialog = FindOwnedDialog(m_host.Window());
            if (m_dialog == nullptr)
                return;
            m_dialogSeen = true;
            char caption[128] = "";
            GetWindowTextA(m_dialog, caption, sizeof caption);
            m_host.Say(std::string("the dialog \"") + caption + "\" is open");
            NoteDialog(m_dialog);
            PostMessageA(m_host.Window(), WM_APP, 0, 0);
        }
        return;
    }
    // Not again while a line runs (a typed line is awaited with the windows
    // kept alive).
    if (m_dialog == nullptr || m_dialogOutcome != Outcome::Next || m_lineRunning)
        return;
    if (m_options.stepDelay > 0)
        m_host.Pump(m_options.stepDelay); // Ctrl-C ends it: the next line is not read
    m_lineRunning = true;
    Outcome outcome = RunLine();
    m_lineRunning = false;
    HWND open = FindOwnedDialog(m_host.Window());
    NoteDialog(open);
    if (outcome != Outcome::Next) {
        m_dialogOutcome = outcome;
        if (open != nullptr) {
            if (outcome == Outcome::End)
                m_host.Say(m_ending == Ending::Script
                               ? std::string(m_options.keepGoing ? "end of the input" : "end of the script") + ": press OK"
                               : "press OK: the dialog closes");
            SendMessageA(GetDlgItem(open, IDOK), BM_CLICK, 0, 0);
            if (FindOwnedDialog(m_host.Window()) != nullptr)
                EndDialog(open, IDOK);
        }
        return;
    }
    if (open != nullptr)
        PostMessageA(m_host.Window(), WM_APP, 0, 0);
}
