// The plug-in's own allocation functions: the C runtime's malloc and free,
// with no exception machinery of the C++ runtime linked into the DLL. The
// objects are created with new (std::nothrow), which yields null when
// memory runs out.
#include <new>
#include <stdlib.h>

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept
{
    free(block);
}

// The other forms go through the plain one: whichever form a compiler
// calls, the same code frees the block (GCC calls the sized form, Clang
// the plain one).
void operator delete(void* block, size_t) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}
