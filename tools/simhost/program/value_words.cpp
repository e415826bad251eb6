/*
 * Puts a held Steps or Position value into words, with an empty string when the value is an
 * ordinary one.
 */
#include "value_words.h"

std::string StepsWords(unsigned steps)
{
    if (steps == 0)
        return "the step buttons drive until Stop";
    // 129 gives 256 - 129 = 127 s, 255 gives 1 s.
    if (steps > 128)
        return "each step button drives for " + std::to_string(256 - steps) + " s";
    return "";
}

std::string PositionWords(unsigned position)
{
    const char automatic[] = "the next automatic drive always sends a Goto";
    if (position == 0)
        return std::string("no slot: Goto drives to the reference position, and ") + automatic;
    if (position > 59)
        return std::string("no slot (slots go from 1 to 59): ") + automatic;
    return "";
}
