// The session script: one command a line, '#' starts a comment; the
// commands are listed in SCRIPT_COMMANDS.
#ifndef SIMHOST_SCRIPT_H
#define SIMHOST_SCRIPT_H

#include <stdio.h>

#include <string>
#include <vector>

#include "channels.h"
#include "line_reader.h"
#include "plugin_module.h"
#include "sim_host.h"

// The commands with one line each, as --help and "help" show them.
extern const char SCRIPT_COMMANDS[];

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
    // "FILE:LINE: what was expected" (with keepGoing: the number of bad
    // lines, each reported on standard error as it came).
    std::string Run();

private:
    enum class Outcome { Next, End, Failed };
    enum class Ending { Script, Quit, Interrupt };
    Outcome RunLine();
    Outcome End(Ending why);
    Outcome Wait(const std::string& rest);
    Outcome Press(HWND dialog, const std::string& rest);
    Outcome Type(HWND dialog, const std::string& rest);
    Outcome Execute(const std::string& command, const std::string& rest);
    Outcome OpenDialog();
    Outcome Fail(const std::string& what);
    bool NextLine(std::string& line);
    HWND RequireDialog(const std::string& command);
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
