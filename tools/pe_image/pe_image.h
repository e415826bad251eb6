// Reads a Windows program file's headers, export table and import table
// straight from its bytes, trusting none of them: every offset, size and
// count is checked against the file before it is used, so that a truncated
// or hostile file gives an error and never a read outside its bytes.
#ifndef TARVIMOTOR_PE_IMAGE_H
#define TARVIMOTOR_PE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct PeExport {
    uint32_t ordinal;
    std::string name; // empty for an export by ordinal only
};

struct PeImage {
    std::string error; // empty when the headers and both tables were read whole
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint16_t magic = 0; // of the optional header: 0x10B for PE32, 0x20B for PE32+
    std::string exportName;
    uint32_t ordinalBase = 0;
    uint32_t functionCount = 0;
    std::vector<PeExport> exports;
    // The names of the DLLs it imports from, as written in the file; those
    // before a fault in the import table when it has one.
    std::vector<std::string> imports;
};

PeImage ReadPeImage(const uint8_t* bytes, size_t size);
PeImage ReadPeImage(const std::string& bytes);

#endif
