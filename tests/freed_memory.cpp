#include "freed_memory.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Below 60: a slot number read back from a reused block still names a
// slot, so that a stale pointer goes on to write a link.
const unsigned char PATTERN = 0x2A;
// Enough blocks that the one just freed is among them whatever order the
// heap hands out its free blocks in.
const size_t BLOCKS = 64;

} // namespace

FreedMemoryWatch::~FreedMemoryWatch()
{
    for (unsigned char* block : m_blocks)
        free(block);
}

void FreedMemoryWatch::Claim()
{
    for (size_t i = 0; i < BLOCKS; ++i) {
        unsigned char* block = static_cast<unsigned char*>(malloc(m_blockSize));
        if (block == nullptr)
            break;
        memset(block, PATTERN, m_blockSize);
        m_blocks.push_back(block);
    }
}

std::string FreedMemoryWatch::Overwritten() const
{
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        for (size_t at = 0; at < m_blockSize; ++at) {
            if (m_blocks[i][at] != PATTERN)
                return "freed memory was written: byte " + std::to_string(at) + " of a block reused after the stop";
        }
    }
    return "";
}
