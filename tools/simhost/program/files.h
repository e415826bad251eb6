// Paths and files as the user names them on the command line, and why one
// cannot be used, in words: missing, a folder, or unreadable and why. Paths
// are held in UTF-8 and given to Windows by their wide names (wide_names.h).
#ifndef SIMHOST_FILES_H
#define SIMHOST_FILES_H

#include <string>

#include "wide_names.h"

// A path from the folder the simulator was started in.
std::string FullPath(const std::string& path);
// "C:\...\x.ini" and, under Wine, "(on Linux: /root/...)".
std::string BothSides(const std::string& path);

// Empty when the file can be read, else why not: "there is no file X",
// "X is a folder, not a file", "X cannot be read: access is denied".
std::string ReadProblem(const std::string& path);
// The whole file; empty on success, else as ReadProblem.
std::string ReadWholeFile(const std::string& path, std::string& text);
// Makes the folder when it is missing and enters it; empty on success,
// else why not.
std::string EnterFolder(const std::string& path);

// A Windows error in words, without its number: "access is denied".
std::string ErrorWords(unsigned long error);

#endif
