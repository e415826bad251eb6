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

// Lines "NAME = SATELLITE", '#' starts a comment. Empty error on success,
// else "FILE:LINE: what was expected".
std::string ParseChannels(const std::string& text, const std::string& file, std::vector<Channel>& channels);

// Case-insensitive; null when there is no such channel.
const Channel* FindChannel(const std::vector<Channel>& channels, const std::string& name);

std::string Trim(const std::string& text);
// A line of a script or a channel list without its '#' comment and blanks.
std::string WithoutComment(const std::string& line);
bool SameText(const std::string& a, const std::string& b);

#endif
