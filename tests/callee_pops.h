// Calls a function with arguments copied onto the stack as they are and
// tells how many bytes of them the function removed itself: 0 for cdecl,
// where the caller removes them; their size for stdcall.
#ifndef TARVIMOTOR_CALLEE_POPS_H
#define TARVIMOTOR_CALLEE_POPS_H

#include <stdint.h>

#if defined(__GNUC__)
extern "C" uint32_t BytesPoppedByCallee(const void* function, const void* arguments, uint32_t size)
    __asm__("tarvimotor_bytes_popped_by_callee");
#else
extern "C" uint32_t __cdecl BytesPoppedByCallee(const void* function, const void* arguments, uint32_t size);
#endif

#endif
