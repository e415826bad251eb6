// Shows a write into memory the plug-in has freed. Right after the plug-in
// freed its settings object, Claim() takes blocks of that size from the same
// C runtime heap, as the host's own allocations would, and fills them with a
// pattern; a stale pointer then writes into one of them, and Intact() finds
// the broken pattern.
#ifndef TARVIMOTOR_FREED_MEMORY_H
#define TARVIMOTOR_FREED_MEMORY_H

#include <stddef.h>

#include <string>
#include <vector>

class FreedMemoryWatch {
public:
    explicit FreedMemoryWatch(size_t blockSize) : m_blockSize(blockSize) {}
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    void Claim();
    // Empty when every claimed block still holds the pattern, else where
    // it was overwritten.
    std::string Overwritten() const;
    bool Claimed() const { return !m_blocks.empty(); }

private:
    size_t m_blockSize;
    std::vector<unsigned char*> m_blocks;
};

#endif
