// The system's own shell, run from a test under Wine: for what only Unix
// can do (mount a filesystem, make a symbolic link, see a file's mode).
#ifndef TARVIMOTOR_UNIX_SHELL_H
#define TARVIMOTOR_UNIX_SHELL_H

#include <string>

#include "scratch_dir.h"

// Runs a shell command and waits for it (up to 20 s), its status noted in
// the scratch folder. Empty when it ran and succeeded, else why not.
std::string RunUnix(const ScratchDir& dir, const std::string& command);

// The Unix name of a Windows path, quoted for the shell; empty where there
// is none (not Wine).
std::string UnixQuoted(const std::string& path);

#endif
