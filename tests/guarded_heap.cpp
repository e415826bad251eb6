/*
 * Stands in for a module's malloc, calloc, realloc and free so that touching freed pages or the
 * page after a block faults at once. Blocks get their own pages from one reserved region, each
 * pushed up against a guard page; free decommits the pages and their addresses are not handed out
 * again. The exception handler looks up the faulting address among the noted blocks, prints what
 * was touched and ends the process. Region and block list are shared by all instances and outlive
 * them.
 */
#include "guarded_heap.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const size_t PAGE = 4096;
// Address space for the blocks of a whole test program: never reused, so
// a stale pointer can only ever reach pages no one may touch.
const size_t REGION = 256 * 1024 * 1024;
const size_t ALIGNMENT = 8;

struct Block {
    uintptr_t start; // the block's first byte
    size_t size;
    bool freed;
};

uint8_t* s_region = nullptr;
size_t s_used = 0;        // bytes of the region handed out, guard pages included
Block* s_blocks = nullptr; // in the order given out
size_t s_blockCount = 0;
size_t s_blockRoom = 0;
char s_context[256] = "";

typedef void(__cdecl* FreeFn)(void*);
typedef void*(__cdecl* ReallocFn)(void*, size_t);
FreeFn s_crtFree = nullptr;
ReallocFn s_crtRealloc = nullptr;

bool InRegion(uintptr_t address)
{
    return s_region != nullptr && address >= reinterpret_cast<uintptr_t>(s_region) &&
           address < reinterpret_cast<uintptr_t>(s_region) + REGION;
}

// The block whose pages (or the guard page after them) hold the address.
Block* BlockAt(uintptr_t address)
{
    // Ranges do not overlap, so at most one block matches. A 100-byte block at offset 3992 of its
    // page covers that page and the guard page, 8192 bytes in all.
    for (size_t i = s_blockCount; i-- > 0;) {
        uintptr_t firstPage = s_blocks[i].start & ~(PAGE - 1);
        uintptr_t guardEnd = ((s_blocks[i].start + s_blocks[i].size + PAGE - 1) & ~(PAGE - 1)) + PAGE;
        if (address >= firstPage && address < guardEnd)
            return &s_blocks[i];
    }
    return nullptr;
}

[[noreturn]] void Report(const char* what)
{
    fprintf(stderr, "\nTOUCH OF FREED MEMORY: %s%s%s\n", what, s_context[0] ? "; " : "", s_context);
    // TerminateProcess flushes no streams, so the message has to be out before it.
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 98);
    abort();
}

LONG CALLBACK OnAccessViolation(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // An access violation carries two parameters: the kind of access, 1 for a write, and the
    // address.
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    uintptr_t address = record->ExceptionInformation[1];
    // Faults elsewhere are left to the other handlers.
    if (!InRegion(address))
        return EXCEPTION_CONTINUE_SEARCH;
    const char* kind = record->ExceptionInformation[0] == 1 ? "a write" : "a read";
    char what[160];
    // The test for "beyond" comes before the one for "freed", so a hit on the guard page is
    // reported by its distance from the end even when the block is freed.
    const Block* block = BlockAt(address);
    if (block == nullptr)
        snprintf(what, sizeof what, "%s in the guarded heap outside every block", kind);
    else if (address >= block->start + block->size)
        snprintf(what, sizeof what, "%s %u bytes beyond a%s block of %u bytes", kind,
                 static_cast<unsigned>(address - block->start - block->size), block->freed ? " freed" : "",
                 static_cast<unsigned>(block->size));
    else if (block->freed)
        snprintf(what, sizeof what, "%s at byte %u of a freed block of %u bytes", kind,
                 static_cast<unsigned>(address - block->start), static_cast<unsigned>(block->size));
    else
        snprintf(what, sizeof what, "%s at byte %u of a block of %u bytes in use", kind,
                 static_cast<unsigned>(address - block->start), static_cast<unsigned>(block->size));
    Report(what);
}

bool Prepare()
{
    if (s_region != nullptr)
        return true;
    // Only reserves addresses; GuardedMalloc commits pages as they are needed.
    s_region = static_cast<uint8_t*>(VirtualAlloc(nullptr, REGION, MEM_RESERVE, PAGE_NOACCESS));
    if (s_region == nullptr)
        return false;
    // The 1 puts this handler ahead of those already registered. s_region is never reset, so it is
    // added once.
    AddVectoredExceptionHandler(1, OnAccessViolation);
    return true;
}

// Growing may move the array, so a Block pointer from BlockAt must not be kept across a call that
// allocates.
bool Note(uintptr_t start, size_t size)
{
    if (s_blockCount == s_blockRoom) {
        size_t room = s_blockRoom == 0 ? 1024 : 2 * s_blockRoom;
        Block* blocks = static_cast<Block*>(realloc(s_blocks, room * sizeof(Block)));
        if (blocks == nullptr)
            return false;
        s_blocks = blocks;
        s_blockRoom = room;
    }
    s_blocks[s_blockCount++] = Block{ start, size, false };
    return true;
}

void* __cdecl GuardedMalloc(size_t size)
{
    // Size 0 counts as 1, so it too gets an address of its own. A request of 100 becomes 104.
    size_t rounded = ((size == 0 ? 1 : size) + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    // Near SIZE_MAX the rounding wraps to a small number.
    if (rounded < size)
        return nullptr;
    size_t pages = (rounded + PAGE - 1) / PAGE;
    size_t span = (pages + 1) * PAGE; // and a guard page, never committed
    if (!Prepare() || span > REGION - s_used)
        return nullptr;
    uint8_t* first = s_region + s_used;
    if (VirtualAlloc(first, pages * PAGE, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        return nullptr;
    s_used += span;
    // Placed so that the rounded size ends where the guard page begins: 104 bytes in one page
    // start at offset 3992.
    uint8_t* block = first + pages * PAGE - rounded;
    if (!Note(reinterpret_cast<uintptr_t>(block), size))
        return nullptr;
    return block;
}

void* __cdecl GuardedCalloc(size_t count, size_t size)
{
    // Dividing tests for overflow before the multiplication can wrap.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return GuardedMalloc(count * size); // fresh pages are zero
}

void __cdecl GuardedFree(void* pointer)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (pointer == nullptr)
        return;
    // Pointers from outside the region, such as those allocated before the imports were replaced,
    // go back to the C runtime.
    if (!InRegion(address)) {
        s_crtFree(pointer);
        return;
    }
    Block* block = BlockAt(address);
    if (block == nullptr || block->start != address)
        Report("free of an address that is no block's start");
    if (block->freed)
        Report("a block freed twice");
    block->freed = true;
    uintptr_t firstPage = address & ~(PAGE - 1);
    uintptr_t end = (address + block->size + PAGE - 1) & ~(PAGE - 1);
    // Decommitting makes any later access fault, while the reservation keeps others from getting
    // these addresses.
    VirtualFree(reinterpret_cast<void*>(firstPage), end - firstPage, MEM_DECOMMIT);
}

void* __cdecl GuardedRealloc(void* pointer, size_t size)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (pointer != nullptr && !InRegion(address))
        return s_crtRealloc(pointer, size);
    if (size == 0) {
        GuardedFree(pointer);
        return nullptr;
    }
    // Always moves, even when shrinking, so a pointer kept from before the call faults when used.
    // On failure the old block stays valid.
    void* moved = GuardedMalloc(size);
    if (moved == nullptr || pointer == nullptr)
        return moved;
    // Looked up only after GuardedMalloc, which may have moved the block list.
    Block* block = BlockAt(address);
    if (block == nullptr || block->start != address || block->freed)
        Report("realloc of an address that is no block in use");
    // Copies the smaller size: 100 bytes whether going from 100 to 300 or from 300 to 100.
    memcpy(moved, pointer, block->size < size ? block->size : size);
    GuardedFree(pointer);
    return moved;
}

} // namespace

GuardedHeap::GuardedHeap(HMODULE module)
    : m_malloc(module, "malloc", reinterpret_cast<void*>(&GuardedMalloc)),
      m_calloc(module, "calloc", reinterpret_cast<void*>(&GuardedCalloc)),
      m_realloc(module, "realloc", reinterpret_cast<void*>(&GuardedRealloc)),
      m_free(module, "free", reinterpret_cast<void*>(&GuardedFree))
{
    s_crtFree = Original<FreeFn>(m_free);
    s_crtRealloc = Original<ReallocFn>(m_realloc);
    // Reserving now lets InPlace tell at once whether the region could be had.
    Prepare();
}

GuardedHeap::~GuardedHeap() = default;

bool GuardedHeap::InPlace() const
{
    return s_region != nullptr && m_malloc.Replaced() && m_calloc.Replaced() && m_realloc.Replaced() &&
           m_free.Replaced();
}

size_t GuardedHeap::Blocks()
{
    // Counts every block ever given out, freed ones included.
    return s_blockCount;
}

void GuardedHeap::SetContext(const std::string& context)
{
    // Copied, so the caller's string may go away before a report; cut at 255 characters.
    snprintf(s_context, sizeof s_context, "%s", context.c_str());
}
