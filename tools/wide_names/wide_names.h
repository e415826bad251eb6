// Paths in any letters: held in UTF-8, given to Windows by their wide names
// (the ANSI code page has letters for few of them: under Wine, a checkout
// in a folder named in Greek is beyond code page 1252).
#ifndef TARVIMOTOR_WIDE_NAMES_H
#define TARVIMOTOR_WIDE_NAMES_H

#include <string>

// UTF-8 to UTF-16, and back.
std::wstring Utf16(const std::string& text);
std::string Utf8(const std::wstring& text);

// The folder of the running program, with a closing backslash, in UTF-8.
std::string ProgramFolder();
// The value of an environment variable in UTF-8; empty where it is not set.
std::string EnvironmentValue(const wchar_t* name);

#endif
