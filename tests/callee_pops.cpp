#include "callee_pops.h"

// The arguments (a multiple of four bytes) are copied below the stack
// pointer, the function is called, and the stack pointer after its return is
// compared with the one it was called with. The frame pointer restores the
// stack either way.
#if defined(__GNUC__) && defined(__i386__)
__asm__(".text\n"
        ".globl tarvimotor_bytes_popped_by_callee\n"
        "tarvimotor_bytes_popped_by_callee:\n"
        "    pushl %ebp\n"
        "    movl %esp, %ebp\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    pushl %ebx\n"
        "    movl 16(%ebp), %ecx\n" // size
        "    subl %ecx, %esp\n"
        "    movl %esp, %edi\n"
        "    movl 12(%ebp), %esi\n" // arguments
        "    cld\n"
        "    rep movsb\n"
        "    movl %esp, %ebx\n" // the stack pointer the call is made with
        "    movl 8(%ebp), %eax\n" // function
        "    call *%eax\n"
        "    movl %esp, %eax\n"
        "    subl %ebx, %eax\n"
        "    leal -12(%ebp), %esp\n"
        "    popl %ebx\n"
        "    popl %edi\n"
        "    popl %esi\n"
        "    popl %ebp\n"
        "    ret\n");
#elif defined(_MSC_VER) && defined(_M_IX86)
extern "C" __declspec(naked) uint32_t __cdecl BytesPoppedByCallee(const void*, const void*, uint32_t)
{
    __asm {
        push ebp
        mov ebp, esp
        push esi
        push edi
        push ebx
        mov ecx, [ebp + 16]
        sub esp, ecx
        mov edi, esp
        mov esi, [ebp + 12]
        cld
        rep movsb
        mov ebx, esp
        mov eax, [ebp + 8]
        call eax
        mov eax, esp
        sub eax, ebx
        lea esp, [ebp - 12]
        pop ebx
        pop edi
        pop esi
        pop ebp
        ret
    }
}
#else
#error "the calling-convention test needs a 32-bit x86 compiler"
#endif
