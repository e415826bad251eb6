// The host's channel list: a name and a satellite value for each channel.
#ifndef SIMHOST_CHANNELS_H
#define SIMHOST_CHANNELS_H

#include <stdint.h>

#include <string>
#include <vector>

struct Channel {
    std::string name;
    uint16_t satellite; // tenths of a degree east: 19.2E is 192
};

// A few channels on six satellites.
std::vector<Channel> DefaultChannels();

// A satellite as a channel list gives it: "19.2E", "30.0W" (to a tenth of a
// degree, up to 180, a degree sign allowed) or the satellite value itself,
// 0 to 65535.
bool ParseSatellite(const std::string& text, long& value);

// Lines "NAME = SATELLITE", '#' starts a comment; a byte-order mark at the
// start is skipped. Empty error on success, else "FILE:LINE: what was
// expected". Lines that are valid but likely meant otherwise (the satellite
// value 9999, which the plug-in uses to mark a slot with no satellite) are
// added to `warnings`.
std::string ParseChannels(const std::string& text, const std::string& file, std::vector<Channel>& channels,
                          std::vector<std::string>* warnings = nullptr);

// Where the line that starts at `start` ends, as the profile functions read
// lines: at LF, at CR LF, or at a CR alone. `next` is where the next line
// starts (past the end of the text after the last line).
size_t LineEnd(const std::string& text, size_t start, size_t& next);

// Case-insensitive; null when there is no such channel.
const Channel* FindChannel(const std::vector<Channel>& channels, const std::string& name);

std::string Trim(const std::string& text);
// A line of a script or a channel list without its '#' comment and blanks.
std::string WithoutComment(const std::string& line);
bool SameText(const std::string& a, const std::string& b);
// False for a line with a zero byte or control characters other than tab and
// carriage return: a binary file, not a script or a channel list.
bool IsTextLine(const std::string& line);
// True for text that starts as UTF-16 does: its byte-order mark, or ASCII
// with a zero byte beside each letter.
bool LooksLikeUtf16(const std::string& text);
// The length of a UTF-8 byte-order mark at the start of a text: 3 or 0.
size_t ByteOrderMarkLength(const std::string& text);

#endif
