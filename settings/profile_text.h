// The settings file's text with the plug-in's values written into it, as
// the profile functions write a key: every other byte kept as it is.
#ifndef TARVIMOTOR_PROFILE_TEXT_H
#define TARVIMOTOR_PROFILE_TEXT_H

#include <stddef.h>

#include "profile_file.h"

// A text of the process heap (HeapFree); the bytes before `from` are the
// old text's own; its characters are of `width` bytes (2 for UTF-16).
struct ProfileText {
    char* bytes;
    size_t size;
    size_t from;
    size_t width;
};

// The old text (ANSI, UTF-8 or UTF-16 with its byte-order mark) with each
// value written as the profile functions find and write a key: in the
// first section of its name, the first line of its key, names compared
// without regard to case or the blanks around them. A value that reads
// otherwise is put after that line's equals sign, a missing key after its
// section's last line, a missing section at the end; lines are ended as
// the file ends its first line. Where the values read as they are already,
// bytes is null. False where no memory was left or the text is UTF-16 with
// its high bytes first, which this does not write.
bool EditedProfileText(const char* old, size_t size, const ProfileValue* values, size_t count, ProfileText& text);

#endif
