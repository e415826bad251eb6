// Memory that runs out for one object of the plug-in: the DLL's next malloc
// of the given size (through its import from the C runtime) yields null,
// as new (std::nothrow) then does; every other call is passed on.
#ifndef TARVIMOTOR_FAILING_ALLOCATION_H
#define TARVIMOTOR_FAILING_ALLOCATION_H

#include <stddef.h>
#include <windows.h>

#include "module_imports.h"

class FailingAllocation {
public:
    FailingAllocation(HMODULE module, size_t size);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    bool InPlace() const { return m_malloc.Replaced(); }
    // The allocation of that size was asked for, and failed.
    bool Failed() const;

private:
    ReplacedImport m_malloc;
};

#endif
