// The session script: one command a line, '#' starts a comment.
//   zap CHANNEL            switch the host to a channel of the list
//   wait SECONDS           let virtual time pass
//   open                   choose the plug-in's menu item: opens its dialog
//   press BUTTON           click a button of the open dialog ("Store",
//                          or "Drive - Steps / East" where a label repeats)
//   type BOX TEXT          type into a box ("type Position 3"); no text clears it
//   tick BOX / untick BOX  set a check box ("tick Auto Drive")
//   close                  press OK
//   pause SECONDS          real time, to watch the dialog
//   quit                   end the session (so does the end of the script)
#ifndef SIMHOST_SCRIPT_H
#define SIMHOST_SCRIPT_H

#include <stdio.h>

#include <string>
#include <vector>

#include "channels.h"
#include "line_reader.h"
#include "plugin_module.h"
#include "sim_host.h"

// Set (from any thread) to end the session at the next line: Ctrl-C. It
// also ends a wait for a typed line.
extern HANDLE g_interruptEvent;
bool Interrupted();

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
    Outcome RunLine();
    Outcome Execute(const std::string& command, const std::string& rest);
    Outcome OpenDialog();
    Outcome Fail(const std::string& what);
    bool NextLine(std::string& line);
    HWND RequireDialog(const std::string& command);
    void OnHostMoment(UINT message);

    LineReader m_reader;
    std::string m_name;
    SimHost& m_host;
    PluginModule& m_plugin;
    const std::vector<Channel>& m_channels;
    ScriptOptions m_options;
    int m_line = 0;
    int m_badLines = 0;
    std::string m_error;

    HWND m_dialog = nullptr;      // the open dialog
    bool m_dialogRunning = false; // inside On_Menu_Select
    bool m_dialogSeen = false;
    Outcome m_dialogOutcome = Outcome::Next;
};

#endif
