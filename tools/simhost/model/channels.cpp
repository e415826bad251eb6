#include "channels.h"

#include <ctype.h>
#include <stdlib.h>

#include <set>

std::vector<Channel> DefaultChannels()
{
    return {
        { "Alpha One", 192 },  { "Alpha Two", 192 },   { "Alpha Sport", 192 },
        { "Bravo News", 130 }, { "Bravo Film", 130 },
        { "Cosmo Kids", 282 }, { "Cosmo Docs", 282 },
        { "Delta Music", 235 },
        { "Echo Info", 90 },
        { "Foxtrot Weather", 160 },
    };
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string WithoutComment(const std::string& line)
{
    return Trim(line.substr(0, line.find('#')));
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsTextLine(const std::string& line)
{
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            return false;
    return true;
}

bool LooksLikeUtf16(const std::string& text)
{
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        return true;
    return text.size() >= 2 && ((text[0] != '\0' && text[1] == '\0') || (text[0] == '\0' && text[1] != '\0'));
}

size_t ByteOrderMarkLength(const std::string& text)
{
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

bool ParseSatellite(const std::string& text, long& value)
{
    std::string digits = Trim(text);
    if (digits.empty())
        return false;
    char side = static_cast<char>(toupper(static_cast<unsigned char>(digits.back())));
    bool orbital = side == 'E' || side == 'W';
    if (orbital) {
        digits = Trim(digits.substr(0, digits.size() - 1));
        // A degree sign before the E or W: in UTF-8 or in ANSI.
        if (digits.size() >= 2 && digits.compare(digits.size() - 2, 2, "\xC2\xB0") == 0)
            digits.erase(digits.size() - 2);
        else if (!digits.empty() && digits.back() == '\xB0')
            digits.pop_back();
    }
    // Digits, and for an orbital position one decimal at most.
    size_t point = digits.find('.');
    if (digits.empty() || (point != std::string::npos && (!orbital || point == 0 || digits.size() - point > 2)))
        return false;
    for (size_t i = 0; i < digits.size(); ++i)
        if (i != point && !isdigit(static_cast<unsigned char>(digits[i])))
            return false;
    if (digits.size() > 6)
        return false;
    long whole = atol(digits.substr(0, point).c_str());
    if (!orbital) {
        value = whole;
        return value <= 65535;
    }
    long tenths = whole * 10 + (point != std::string::npos && point + 1 < digits.size() ? digits[point + 1] - '0' : 0);
    if (tenths > 1800)
        return false;
    value = side == 'W' && tenths > 0 && tenths < 1800 ? 3600 - tenths : tenths;
    return true;
}

std::string ParseChannels(const std::string& text, const std::string& file, std::vector<Channel>& channels,
                          std::vector<std::string>* warnings)
{
    channels.clear();
    std::set<std::string> names; // lower case: a name listed twice is found at once
    size_t start = ByteOrderMarkLength(text);
    for (int number = 1; start <= text.size(); ++number) {
        size_t next = 0;
        std::string line = text.substr(start, LineEnd(text, start, next) - start);
        start = next;
        std::string where = file + ":" + std::to_string(number) + ": ";
        if (!IsTextLine(line))
            return where + "this line is not text (is the file a channel list?)";
        line = WithoutComment(line);
        if (line.empty())
            continue;
        size_t equals = line.rfind('=');
        if (equals == std::string::npos)
            return where + "expected \"NAME = SATELLITE\", got \"" + line + "\"";
        std::string name = Trim(line.substr(0, equals));
        std::string value = Trim(line.substr(equals + 1));
        long satellite = 0;
        if (name.empty())
            return where + "expected a channel name before '='";
        if (!ParseSatellite(value, satellite))
            return where + "expected a satellite after '=': an orbital position from 0.0 to 180.0 degrees, E or W, "
                           "to a tenth (19.2E, 30.0W), or a satellite value from 0 to 65535; got \"" + value + "\"";
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (!names.insert(lower).second)
            return where + "channel \"" + name + "\" is listed twice";
        if (satellite == 9999 && warnings != nullptr)
            warnings->push_back(where + "\"" + name + "\" has satellite value 9999, which marks slots without a "
                                "satellite: this channel takes the dish to the first slot without one");
        channels.push_back(Channel{ name, static_cast<uint16_t>(satellite) });
    }
    if (channels.empty())
        return file + ": no channels in the list";
    return "";
}

size_t LineEnd(const std::string& text, size_t start, size_t& next)
{
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
        next = text.size() + 1;
        return text.size();
    }
    next = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return end;
}

const Channel* FindChannel(const std::vector<Channel>& channels, const std::string& name)
{
    for (const Channel& channel : channels)
        if (SameText(channel.name, name))
            return &channel;
    return nullptr;
}
