// The menu command of the plug-in. The configuration dialog comes next;
// until then every command is left alone.
#include "../plugin/exports.h"

extern "C" void __cdecl On_Menu_Select(uint32_t command)
{
    (void)command;
}
