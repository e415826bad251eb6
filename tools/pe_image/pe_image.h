// Reads a Windows program file's headers, export table and import table
// straight from its bytes, trusting none of them: every offset, size and
// count is checked against the file before it is used, so that a truncated
// or hostile file gives an error and never a read outside its bytes.
#ifndef TARVIMOTOR_PE_IMAGE_H
#define TARVIMOTOR_PE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

struct PeExport {
    uint32_t ordinal;
    std::string name; // empty for an export by ordinal only
};

struct PeSection {
    uint32_t address = 0, virtualSize = 0, fileOffset = 0, fileSize = 0;
};

struct PeImage {
    std::string error; // empty when the headers and both tables were read whole
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint16_t magic = 0; // of the optional header: 0x10B for PE32, 0x20B for PE32+
    // The layout in memory (PE32 only), and the sections as the table has them.
    uint32_t sectionAlignment = 0, fileAlignment = 0, imageSize = 0, headersSize = 0;
    uint64_t fileSize = 0;
    bool layoutRead = false; // the fields above and the section table, whatever the tables hold
    std::vector<PeSection> sections;
    // The data directories that lie within the optional header: address and size.
    std::vector<std::pair<uint32_t, uint32_t>> directories;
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

// Why Windows' loader would refuse a 32-bit image as laid out, in words
// naming the field, or empty: the alignments (powers of two, a file
// alignment of 512 to 64 KiB and no larger than the section alignment),
// the headers within the image, each section at the address that follows
// the one before it, within the image and with its bytes within the file,
// and each data directory within the image. (Wine's loader follows such
// fields without looking, and can crash on them.)
std::string LoaderProblem(const PeImage& image);

#endif
