/*
 * Follows a PE image held in memory from the DOS header through the COFF and optional headers and
 * the section table to the import descriptors, and collects the DLL name of each. Reads of header
 * fields go through U16 and U32, and FileOffset turns loaded addresses into positions in the
 * bytes. A failed step ends the walk with the names gathered so far.
 */
#include "pe_imports.h"

namespace {

// Little-endian reads that fail past the end instead of reading beyond it.
bool U16(const std::string& bytes, size_t at, uint32_t& value)
{
    // `at` is compared first because the unsigned subtraction would wrap for a position past the
    // end.
    if (at > bytes.size() || bytes.size() - at < 2)
        return false;
    value = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
    return true;
}

bool U32(const std::string& bytes, size_t at, uint32_t& value)
{
    uint32_t low, high;
    if (!U16(bytes, at, low) || !U16(bytes, at + 2, high))
        return false;
    value = low | high << 16;
    return true;
}

struct Section {
    uint32_t address, size, fileOffset, fileSize;
};

// A relative virtual address as an offset into the file.
bool FileOffset(const std::vector<Section>& sections, uint32_t rva, size_t& offset)
{
    for (const Section& s : sections) {
        uint32_t span = s.size > s.fileSize ? s.size : s.fileSize;
        // Only bytes present in the file count. With address 0x2000, fileOffset 0x600 and fileSize
        // 0x400, rva 0x2010 becomes 0x610, while 0x2400 is not found here.
        if (rva >= s.address && rva - s.address < span && rva - s.address < s.fileSize) {
            offset = static_cast<size_t>(s.fileOffset) + (rva - s.address);
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> ImportedDlls(const std::string& image)
{
    std::vector<std::string> names;
    uint32_t peAt, machineSections, optionalSize, magic;
    // The offset of the PE header is stored at 0x3C. The signature needs its explicit length of 4,
    // as the literal would otherwise end at its first NUL.
    if (image.compare(0, 2, "MZ") != 0 || !U32(image, 0x3C, peAt) || image.size() < 4 || peAt > image.size() - 4 ||
        image.compare(peAt, 4, std::string("PE\0\0", 4)) != 0)
        return names;
    size_t coff = peAt + 4;
    if (!U16(image, coff + 2, machineSections) || !U16(image, coff + 16, optionalSize))
        return names;
    size_t optional = coff + 20;
    if (!U16(image, optional, magic))
        return names;
    // The import table's entry among the data directories.
    size_t directories = optional + (magic == 0x20B ? 112 : 96);
    // Directory entries take 8 bytes and the import table is the second, hence + 8 for its
    // address. The directories start later in a 64-bit image (magic 0x20B).
    uint32_t importRva, importSize;
    if (!U32(image, directories + 8, importRva) || !U32(image, directories + 12, importSize) || importRva == 0)
        return names;
    std::vector<Section> sections;
    size_t table = optional + optionalSize;
    for (uint32_t i = 0; i < machineSections; ++i) {
        Section s;
        size_t at = table + i * 40;
        if (!U32(image, at + 8, s.size) || !U32(image, at + 12, s.address) || !U32(image, at + 16, s.fileSize) ||
            !U32(image, at + 20, s.fileOffset))
            return names;
        sections.push_back(s);
    }
    size_t descriptor;
    if (!FileOffset(sections, importRva, descriptor))
        return names;
    // Descriptors are 20 bytes long with the name's address at 12, and a zero there ends the list.
    // The limit of 1024 bounds the walk when no such end comes.
    for (int i = 0; i < 1024; ++i, descriptor += 20) {
        uint32_t nameRva;
        if (!U32(image, descriptor + 12, nameRva) || nameRva == 0)
            break;
        size_t nameAt;
        if (!FileOffset(sections, nameRva, nameAt))
            break;
        size_t end = image.find('\0', nameAt);
        if (end == std::string::npos || end - nameAt > 255)
            break;
        names.push_back(image.substr(nameAt, end - nameAt));
    }
    return names;
}
