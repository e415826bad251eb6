// Reads the export and import tables straight from a PE32 file's bytes.
#ifndef TARVIMOTOR_PE_IMAGE_H
#define TARVIMOTOR_PE_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

struct PeExport {
    uint32_t ordinal;
    std::string name; // empty for an export by ordinal only
};

struct PeImage {
    std::string error; // empty when the file was read as a PE32 image
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    std::string exportName;
    uint32_t ordinalBase = 0;
    uint32_t functionCount = 0;
    std::vector<PeExport> exports;
    std::vector<std::string> imports; // DLL names as written in the file
};

PeImage ReadPeImage(const std::string& bytes);

#endif
