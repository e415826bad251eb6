// The names of the DLLs that a Windows program file imports from, read from
// its import table, to tell a user which one is missing when it fails to
// load.
#ifndef SIMHOST_PE_IMPORTS_H
#define SIMHOST_PE_IMPORTS_H

#include <stdint.h>

#include <string>
#include <vector>

// Empty when the bytes are no PE image or import nothing.
std::vector<std::string> ImportedDlls(const std::string& image);

#endif
