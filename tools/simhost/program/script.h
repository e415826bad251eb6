// The session script: one command a line, '#' starts a comment; the
// commands are the rows of Script::COMMANDS (script.cpp).
#ifndef SIMHOST_SCRIPT_H
#define SIMHOST_SCRIPT_H

#include <stdio.h>

#include <string>
#include <vector>

#include "channels.h"
#include "line_reader.h"
#include "plugin_module.h"
#include "sim_host.h"

struct ScriptOptions {
    DWORD stepDelay = 0;      // real pause before each step in the dialog
    bool interactive = false; // typed at a terminal: a prompt, bad lines skipped
    bool keepGoing = false;   // a bad line is reported and the next one read
    bool verbose = false;     // command numbers and such
};

class Script {
public:
    Script(FILE* input, const std::string& name, SimHost& host, PluginModule& plugin,
           const std::vector<Channel>& channels, const ScriptOptions& options);

    // Runs every line. Empty when the session ended normally, else
    // "FILE:LINE: what was expected" of the line that stopped it. With
    // keepGoing each bad line is reported on standard error as it comes,
    // and the session goes on; BadLines() counts them.
    std::string Run();
    int BadLines() const { return m_badLines; }

    // The commands with one line each, as --help and "help" show them.
    static std::string CommandsHelp();

private:
    enum class Outcome { Next, End, Failed };
    enum class Ending { Script, Quit, Interrupt };

    // A command of the script. To add one: a row of COMMANDS and its handler.
    struct Command {
        const char* name;      // as typed, in any case; "wait picture" is two words
        const char* arguments; // as help shows them; empty: nothing may follow the name
        bool inDialog;         // only while the dialog is open
        Outcome (Script::*run)(const std::string& rest); // rest: what follows the name
        const char* help;      // its line in help; nullptr: on the line of the row before
    };
    static const Command COMMANDS[];
    static const Command* FindCommand(const std::string& line, std::string& rest);
    static std::string CommandNames();

    // The commands' handlers, in the order of COMMANDS.
    Outcome Zap(const std::string& rest);
    Outcome Wait(const std::string& rest);
    Outcome WaitPicture(const std::string& rest);
    Outcome Signal(const std::string& rest);
    Outcome Open(const std::string& rest);
    Outcome Press(const std::string& rest);
    Outcome Type(const std::string& rest);
    Outcome Tick(const std::string& rest);
    Outcome Untick(const std::string& rest);
    Outcome Close(const std::string& rest);
    Outcome Pause(const std::string& rest);
    Outcome Help(const std::string& rest);
    Outcome Quit(const std::string& rest);

    Outcome RunLine();
    Outcome Execute(const std::string& line);
    Outcome End(Ending why);
    Outcome SetCheck(const char* command, bool checked, const std::string& rest);
    void SayWhatSaveLinked(HWND dialog);
    Outcome Fail(const std::string& what);
    bool NextLine(std::string& line);
    void OnHostMoment(UINT message);
    void NoteDialog(HWND dialog); // its Auto Drive box and Position box, for the host

    LineReader m_reader;
    std::string m_name;
    SimHost& m_host;
    PluginModule& m_plugin;
    const std::vector<Channel>& m_channels;
    ScriptOptions m_options;
    int m_line = 0;
    int m_badLines = 0;
    Ending m_ending = Ending::Script;
    std::string m_error;

    HWND m_dialog = nullptr;      // the open dialog
    bool m_dialogRunning = false; // inside On_Menu_Select
    bool m_dialogSeen = false;
    bool m_lineRunning = false;   // a line runs inside the dialog's loop
    Outcome m_dialogOutcome = Outcome::Next;
};

#endif
