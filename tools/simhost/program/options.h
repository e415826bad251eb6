// The simulator's command line.
#ifndef SIMHOST_OPTIONS_H
#define SIMHOST_OPTIONS_H

#include <windows.h>

#include <string>

#include "positioner.h"

struct Options {
    std::string pluginPath;   // full path
    std::string scriptPath;   // full path, or "-" for standard input
    std::string channelsPath; // full path, or empty for the built-in list
    std::string workdir;      // full path, or empty for the default
    bool fresh = false;
    bool check = false;       // --check: the settings file, not a session
    std::string checkPath;    // full path, or empty for the working folder's
    bool list = false;
    bool verbose = false;
    DWORD delay = 0;
    PositionerSettings settings;
};

// Reads the command line into `options`. Returns -1 to go on, else the exit
// status: 0 after --help or --version, 2 after a refused option (said on
// standard error).
int ParseOptions(int argc, char** argv, Options& options);

#endif
