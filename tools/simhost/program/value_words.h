// What a Steps or a Position that the plug-in holds does, in the words that
// both the dialog's commands and the settings check say.
#ifndef SIMHOST_VALUE_WORDS_H
#define SIMHOST_VALUE_WORDS_H

#include <string>

// Empty for 1 to 128 (that many steps a press); else what a press of a step
// button does: 0 drives until Stop, 129 to 255 drive for 256 - Steps seconds.
std::string StepsWords(unsigned steps);

// Empty for a slot, 1 to 59; else that it is none, and what follows.
std::string PositionWords(unsigned position);

#endif
