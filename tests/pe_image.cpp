/*
 * Turns the bytes of a PE32 file into a PeImage. The headers are checked first, and a wrong one
 * returns at once with its own error. The section table is then loaded into the Reader, because
 * the export and import tables give addresses in memory that FileOffset can turn into file offsets
 * only with the sections known. A failed read or lookup clears the Reader's flag, which is looked
 * at once more at the end.
 */
#include "pe_image.h"

namespace {

// Offsets of the PE32 format, counted from the start of each structure.
const uint32_t DOS_LFANEW = 0x3C;
const uint32_t COFF_MACHINE = 4, COFF_SECTIONS = 6, COFF_OPTIONAL_SIZE = 20, COFF_CHARACTERISTICS = 22;
// The 4 bytes of the signature and the 20 of the COFF header come first.
const uint32_t OPTIONAL_START = 24;
const uint32_t OPT_MAGIC = 0, OPT_DATA_DIRECTORIES = 96;
const uint32_t DIR_EXPORT = 0, DIR_IMPORT = 1;
const uint32_t SECTION_SIZE = 40, SEC_VSIZE = 8, SEC_VADDR = 12, SEC_RAWSIZE = 16, SEC_RAWPTR = 20;
const uint32_t EXP_NAME = 12, EXP_BASE = 16, EXP_FUNCTIONS = 20, EXP_NAMES = 24, EXP_ADDR_FUNCS = 28,
               EXP_ADDR_NAMES = 32, EXP_ADDR_ORDS = 36;
const uint32_t IMPORT_DESCRIPTOR_SIZE = 20, IMP_NAME = 12;

// Holds a reference to the bytes, so the string must outlive it. Once ok is false nothing sets it
// back, so a caller may do several reads and check once.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool ok = true;
    // Past the end this gives 0 and clears ok.
    uint32_t U8(uint32_t at) { return at < m_bytes.size() ? static_cast<uint8_t>(m_bytes[at]) : (ok = false, 0u); }
    uint32_t U16(uint32_t at) { return U8(at) | (U8(at + 1) << 8); }
    uint32_t U32(uint32_t at) { return U16(at) | (U16(at + 2) << 16); }
    // Ends at a zero byte, at a failed read or after 512 characters.
    std::string Text(uint32_t at)
    {
        std::string s;
        while (ok && s.size() < 512 && U8(at) != 0)
            s += static_cast<char>(U8(at++));
        return s;
    }

    std::vector<uint32_t> sectionVaddr, sectionVsize, sectionRaw;
    // With a section at 0x1000 whose bytes start at 0x200 in the file, address 0x1100 gives 0x300.
    // An address in no section clears ok and gives 0.
    uint32_t FileOffset(uint32_t rva)
    {
        for (size_t i = 0; i < sectionVaddr.size(); ++i)
            if (rva >= sectionVaddr[i] && rva < sectionVaddr[i] + sectionVsize[i])
                return rva - sectionVaddr[i] + sectionRaw[i];
        ok = false;
        return 0;
    }

private:
    const std::string& m_bytes;
};

} // namespace

PeImage ReadPeImage(const std::string& bytes)
{
    PeImage image;
    Reader r(bytes);
    if (r.U16(0) != 0x5A4D) {
        image.error = "no MZ header";
        return image;
    }
    uint32_t pe = r.U32(DOS_LFANEW);
    // An offset beyond the file reads as 0 and ends here too.
    if (r.U32(pe) != 0x00004550) {
        image.error = "no PE signature";
        return image;
    }
    image.machine = static_cast<uint16_t>(r.U16(pe + COFF_MACHINE));
    image.characteristics = static_cast<uint16_t>(r.U16(pe + COFF_CHARACTERISTICS));
    uint32_t sections = r.U16(pe + COFF_SECTIONS);
    uint32_t optional = pe + OPTIONAL_START;
    if (r.U16(optional + OPT_MAGIC) != 0x10B) {
        image.error = "not a PE32 optional header";
        return image;
    }
    // The optional header's size is taken from the file, as the section table starts right after
    // it.
    uint32_t table = optional + r.U16(pe + COFF_OPTIONAL_SIZE);
    for (uint32_t i = 0; i < sections; ++i) {
        uint32_t s = table + i * SECTION_SIZE;
        uint32_t vsize = r.U32(s + SEC_VSIZE), rawsize = r.U32(s + SEC_RAWSIZE);
        r.sectionVaddr.push_back(r.U32(s + SEC_VADDR));
        // The larger of the size in memory and the size in the file bounds the section for
        // FileOffset.
        r.sectionVsize.push_back(vsize > rawsize ? vsize : rawsize);
        r.sectionRaw.push_back(r.U32(s + SEC_RAWPTR));
    }

    uint32_t exportRva = r.U32(optional + OPT_DATA_DIRECTORIES + DIR_EXPORT * 8);
    if (exportRva != 0) {
        uint32_t e = r.FileOffset(exportRva);
        image.exportName = r.Text(r.FileOffset(r.U32(e + EXP_NAME)));
        image.ordinalBase = r.U32(e + EXP_BASE);
        image.functionCount = r.U32(e + EXP_FUNCTIONS);
        uint32_t names = r.U32(e + EXP_NAMES);
        uint32_t functions = r.FileOffset(r.U32(e + EXP_ADDR_FUNCS));
        // Without names these addresses may be 0, and looking them up would clear ok for a table
        // that exports by ordinal only.
        uint32_t nameTable = names ? r.FileOffset(r.U32(e + EXP_ADDR_NAMES)) : 0;
        uint32_t ordTable = names ? r.FileOffset(r.U32(e + EXP_ADDR_ORDS)) : 0;
        // The limit of 1000 bounds the work when the count is absurd; functionCount keeps the
        // number as the file states it.
        for (uint32_t i = 0; r.ok && i < image.functionCount && i < 1000; ++i) {
            if (r.U32(functions + 4 * i) == 0)
                continue; // a gap in the ordinals
            PeExport entry;
            entry.ordinal = image.ordinalBase + i;
            // The ordinal table holds indexes without the base: with base 2, index 1 is ordinal 3.
            // If several names share an index, the last one stays.
            for (uint32_t n = 0; n < names && n < 1000; ++n)
                if (r.U16(ordTable + 2 * n) == i)
                    entry.name = r.Text(r.FileOffset(r.U32(nameTable + 4 * n)));
            image.exports.push_back(entry);
        }
    }

    uint32_t importRva = r.U32(optional + OPT_DATA_DIRECTORIES + DIR_IMPORT * 8);
    if (importRva != 0) {
        uint32_t d = r.FileOffset(importRva);
        for (uint32_t i = 0; r.ok && i < 100; ++i, d += IMPORT_DESCRIPTOR_SIZE) {
            uint32_t name = r.U32(d + IMP_NAME);
            // A descriptor without a name ends the list.
            if (name == 0)
                break;
            image.imports.push_back(r.Text(r.FileOffset(name)));
        }
    }
    // Whatever was read before the failure stays in the image beside the error.
    if (!r.ok)
        image.error = "a table points outside the file";
    return image;
}
