// A plug-in that lacks On_Channel_Change, for the simulator's check of the
// entry points.
#include <stdint.h>

extern "C" {
void* __cdecl On_Start(uint32_t, void*, uint32_t, uint32_t) { return nullptr; }
void __cdecl On_Exit(void) {}
uint32_t __cdecl On_Send_Dll_ID_Name(char* buffer)
{
    buffer[0] = '\0';
    return 1;
}
void __cdecl On_Menu_Select(uint32_t) {}
}
