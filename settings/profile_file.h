// The settings file's values written back so that the file is never left
// cut: only what differs is written, into a copy in the same folder that
// then takes the file's place in one step.
#ifndef TARVIMOTOR_PROFILE_FILE_H
#define TARVIMOTOR_PROFILE_FILE_H

#include <stddef.h>
#include <windows.h>

// One value as the profile functions store it.
struct ProfileValue {
    const WCHAR* section;
    WCHAR key[10];  // "Position", "Steps", "AutoDrive" or "1" to "59"
    WCHAR text[8];  // at most five digits, "On" or "Off"
};

// The key's text in the file, as the ANSI profile function gives it: in the
// ANSI code page, at most size - 1 bytes, fallback when the key is missing.
void ReadProfileText(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, char* text,
                     size_t size);

// Writes every value whose key is missing from the file or holds another
// text, in the order given, through the profile functions. An existing
// file is first copied; the writes go to the copy, which replaces the file
// only when they all found room, keeping the file's attributes. A file
// that is read-only, or a folder of that name, is left alone. Where
// nothing differs, nothing is written.
void WriteProfileValues(const WCHAR* file, const ProfileValue* values, size_t count);

#endif
