// The settings file read through the platform's profile functions, and its
// values written back into the file itself, so that the file stays the
// same file (its links, rights, attributes and streams) and is never left
// cut: only what differs is written, where the file has room for it, and
// what was written is read back and checked.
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

// True where the file can be read, or where there is none (its folder
// there): a file that is there but cannot be read is neither read nor, at
// the stop, written over.
bool ProfileReadable(const WCHAR* file);

// The key's text in the file, as the ANSI profile function gives it: in the
// ANSI code page, at most size - 1 bytes, fallback when the key is missing.
void ReadProfileText(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, char* text,
                     size_t size);

// The wide text in the code page, cut to at most size - 1 bytes as the
// ANSI profile function cuts it (a character of two bytes that would pass
// the end is cut in half); empty when it cannot be converted.
void CodePageText(const WCHAR* wide, UINT codePage, char* text, size_t size);

// Writes every value whose key is missing from the file or holds another
// text: a value in place of the old one, a missing key at the end of its
// section, a missing section at the end of the file, every other byte as
// it was. The new text goes into the file itself, the room for it taken
// first; it is read back and checked, and where it is not what it must be,
// the old text is put back. Two hosts that stop at one moment write one
// after the other. A file that is read-only, or a folder of that name, is
// left alone; where nothing differs, nothing is written.
void WriteProfileValues(const WCHAR* file, const ProfileValue* values, size_t count);

#endif
