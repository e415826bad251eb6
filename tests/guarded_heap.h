// A heap for the plug-in on which any touch of memory it freed ends the
// test program at once, with a line that says so. While one is in place,
// the DLL's malloc, calloc, realloc and free (its imports from the C
// runtime) use it: every block gets pages of its own and ends where they
// end, with a page no one may touch right after it; a freed block's pages
// are taken away and never handed out again. A read or a write of them, or
// of the page beyond a block, stops the program with
//   TOUCH OF FREED MEMORY: a write at byte 12 of a freed block of 644 bytes
// and what the test said it was doing (SetContext). Blocks the DLL had
// before go on to the C runtime's own free.
#ifndef TARVIMOTOR_GUARDED_HEAP_H
#define TARVIMOTOR_GUARDED_HEAP_H

#include <windows.h>

#include <string>

#include "module_imports.h"

class GuardedHeap {
public:
    explicit GuardedHeap(HMODULE module);
    ~GuardedHeap(); // the C runtime's functions back; the blocks stay as they are
    GuardedHeap(const GuardedHeap&) = delete;
    GuardedHeap& operator=(const GuardedHeap&) = delete;

    // All four imports replaced.
    bool InPlace() const;
    // Blocks given out so far, in this program.
    static size_t Blocks();
    // Told in the line of a touch: what the test is doing.
    static void SetContext(const std::string& context);

private:
    ReplacedImport m_malloc;
    ReplacedImport m_calloc;
    ReplacedImport m_realloc;
    ReplacedImport m_free;
};

#endif
