/*
 * Swaps a module's malloc import for a function that returns null once for one chosen size,
 * keeping its state in variables that all instances share.
 */
#include "failing_allocation.h"

namespace {

typedef void*(__cdecl* MallocFn)(size_t);
MallocFn s_malloc = nullptr;
size_t s_failingSize = 0;
bool s_failed = false;

void* __cdecl MallocFailingOnce(size_t size)
{
    // Once s_failed is set, later requests of this size succeed again.
    if (size == s_failingSize && !s_failed) {
        s_failed = true;
        return nullptr;
    }
    return s_malloc(size);
}

} // namespace

FailingAllocation::FailingAllocation(HMODULE module, size_t size)
    : m_malloc(module, "malloc", reinterpret_cast<void*>(&MallocFailingOnce))
{
    s_malloc = Original<MallocFn>(m_malloc);
    s_failingSize = size;
    s_failed = false;
}

FailingAllocation::~FailingAllocation()
{
    s_failingSize = 0;
}

bool FailingAllocation::Failed() const
{
    return s_failed;
}
