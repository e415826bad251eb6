/*
 * Parses a PE image held in memory into a PeImage, then judges whether its layout would load.
 * ReadPeImage wraps the bytes in a Reader, walks from the MZ header to the section table and gives
 * the sections to the Reader; only then can it follow the import and export tables, because
 * turning an address into a file offset needs those sections. A fault leaves a message in the
 * result's error beside whatever was gathered before it. LoaderProblem works on that finished
 * result alone and does not go back to the bytes.
 */
#include "pe_image.h"

#include <stdio.h>

namespace {

// Offsets of the PE format, counted from the start of each structure.
const uint64_t DOS_LFANEW = 0x3C;
// These count from the four-byte PE signature, not from the COFF header behind it, which is why
// that header's first field is at 4.
const uint64_t COFF_MACHINE = 4, COFF_SECTIONS = 6, COFF_OPTIONAL_SIZE = 20, COFF_CHARACTERISTICS = 22;
const uint64_t OPTIONAL_START = 24; // counted from the signature
const uint32_t MAGIC_PE32 = 0x10B, MAGIC_PE32_PLUS = 0x20B;
// The directories start later in PE32+ because some fields before them are wider there. An entry
// is two 32-bit values, address then size.
const uint64_t DIRECTORIES_PE32 = 96, DIRECTORIES_PE32_PLUS = 112, DIRECTORY_SIZE = 8;
const uint32_t DIR_EXPORT = 0, DIR_IMPORT = 1;
const uint64_t SECTION_SIZE = 40, SEC_VSIZE = 8, SEC_VADDR = 12, SEC_RAWSIZE = 16, SEC_RAWPTR = 20;
const uint64_t OPT_SECTION_ALIGNMENT = 32, OPT_FILE_ALIGNMENT = 36, OPT_IMAGE_SIZE = 56, OPT_HEADERS_SIZE = 60;
const uint32_t MOST_DIRECTORIES = 16;
const uint64_t EXP_NAME = 12, EXP_BASE = 16, EXP_FUNCTIONS = 20, EXP_NAMES = 24, EXP_ADDR_FUNCS = 28,
               EXP_ADDR_NAMES = 32, EXP_ADDR_ORDS = 36;
const uint64_t IMPORT_DESCRIPTOR_SIZE = 20, IMP_NAME = 12;

// Bounds on a table's entries and on a name, so that a hostile count keeps
// the reader going for no time worth noticing.
const uint32_t MOST_ENTRIES = 1024;
const uint64_t MOST_NAME = 255;

struct Section {
    uint32_t address, fileOffset, fileSize;
};

// The file's bytes, read only where they are. Offsets are 64-bit, so that
// no sum of 32-bit fields wraps around to a place inside the file.
class Reader {
public:
    // Keeps only the pointer, so the bytes must outlive the Reader. Until `sections` is filled,
    // FileOffset fails for every address.
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    std::vector<Section> sections;

    // Little-endian reads that fail past the end instead of reading beyond it.
    bool U16(uint64_t at, uint32_t& value) const
    {
        // Subtracting after the first test cannot wrap, while at + 2 could. In a file of 10 bytes
        // offset 8 passes and offset 9 fails.
        if (at >= m_size || m_size - at < 2)
            return false;
        value = static_cast<uint32_t>(m_bytes[at]) | (static_cast<uint32_t>(m_bytes[at + 1]) << 8);
        return true;
    }

    bool U32(uint64_t at, uint32_t& value) const
    {
        uint32_t low, high;
        // `value` is written only when both halves were read, so a caller's default survives a
        // failed read.
        if (!U16(at, low) || !U16(at + 2, high))
            return false;
        value = low | (high << 16);
        return true;
    }

    // A name that a zero byte ends within MOST_NAME bytes, in the file.
    bool Name(uint64_t at, std::string& name) const
    {
        // The zero may be at most 255 bytes after the start, so the longest name accepted has 255
        // characters. An offset past the file skips the loop and fails.
        for (uint64_t end = at; end < m_size && end - at <= MOST_NAME; ++end) {
            if (m_bytes[end] == 0) {
                name.assign(reinterpret_cast<const char*>(m_bytes + at), static_cast<size_t>(end - at));
                return true;
            }
        }
        return false;
    }

    // A relative virtual address as an offset into the file: only where a
    // section's bytes in the file hold it.
    bool FileOffset(uint32_t rva, uint64_t& at) const
    {
        for (const Section& s : sections) {
            // The first comparison keeps the unsigned subtraction from wrapping. With a section at
            // 0x1000 whose 0x200 bytes start at file offset 0x400, address 0x1010 gives 0x410,
            // while 0x1200 is refused: memory beyond the section's file bytes has no offset.
            if (rva >= s.address && rva - s.address < s.fileSize) {
                at = static_cast<uint64_t>(s.fileOffset) + (rva - s.address);
                // The section header itself may claim bytes past the end of the file, hence this
                // last test.
                return at < m_size;
            }
        }
        return false;
    }

    // The name found at a relative virtual address.
    bool NameAt(uint32_t rva, std::string& name) const
    {
        uint64_t at;
        return FileOffset(rva, at) && Name(at, name);
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
};

// Fills in the names of the DLLs imported from; false at a fault.
bool ReadImports(const Reader& r, uint32_t tableRva, PeImage& image)
{
    uint64_t descriptor;
    if (!r.FileOffset(tableRva, descriptor))
        return false;
    // Only the table's first address is translated; the walk then goes on by file offset. The
    // closing descriptor must be among the first 1024, else the table counts as endless.
    for (uint32_t i = 0; i < MOST_ENTRIES; ++i, descriptor += IMPORT_DESCRIPTOR_SIZE) {
        uint32_t nameRva;
        std::string name;
        if (!r.U32(descriptor + IMP_NAME, nameRva))
            return false;
        if (nameRva == 0)
            return true; // the closing descriptor
        if (!r.NameAt(nameRva, name))
            return false;
        image.imports.push_back(name);
    }
    return false;
}

// Fills in the export table; false at a fault.
bool ReadExports(const Reader& r, uint32_t tableRva, PeImage& image)
{
    uint64_t table, functions = 0, nameTable = 0, ordinalTable = 0;
    uint32_t nameRva, names, functionsRva, namesRva, ordinalsRva;
    // The table's own offset has to be found first, as every later read builds on it. Values
    // already read into the image stay there when a later one fails.
    if (!r.FileOffset(tableRva, table) || !r.U32(table + EXP_NAME, nameRva) ||
        !r.U32(table + EXP_BASE, image.ordinalBase) || !r.U32(table + EXP_FUNCTIONS, image.functionCount) ||
        !r.U32(table + EXP_NAMES, names) || !r.U32(table + EXP_ADDR_FUNCS, functionsRva) ||
        !r.U32(table + EXP_ADDR_NAMES, namesRva) || !r.U32(table + EXP_ADDR_ORDS, ordinalsRva) ||
        !r.NameAt(nameRva, image.exportName))
        return false;
    // Checked before the nested loops below, which therefore make at most 1024 times 1024 rounds.
    if (image.functionCount > MOST_ENTRIES || names > MOST_ENTRIES)
        return false;
    // A table is looked up only when it has entries, so a DLL that exports by ordinal alone may
    // leave the name addresses at zero.
    if (image.functionCount > 0 && !r.FileOffset(functionsRva, functions))
        return false;
    if (names > 0 && (!r.FileOffset(namesRva, nameTable) || !r.FileOffset(ordinalsRva, ordinalTable)))
        return false;
    for (uint32_t i = 0; i < image.functionCount; ++i) {
        uint32_t address;
        if (!r.U32(functions + 4 * static_cast<uint64_t>(i), address))
            return false;
        if (address == 0)
            continue; // a gap in the ordinals
        PeExport entry;
        // Gaps keep their number: with base 5 and a zero address in slot 1, slots 0 and 2 become
        // ordinals 5 and 7.
        entry.ordinal = image.ordinalBase + i;
        // Entry n of the ordinal table belongs to entry n of the name table and holds a slot index
        // without the base. The scan does not stop at a match, so the last of several names for
        // one slot is kept.
        for (uint32_t n = 0; n < names; ++n) {
            uint32_t ordinal, rva;
            if (!r.U16(ordinalTable + 2 * static_cast<uint64_t>(n), ordinal))
                return false;
            if (ordinal == i && (!r.U32(nameTable + 4 * static_cast<uint64_t>(n), rva) || !r.NameAt(rva, entry.name)))
                return false;
        }
        image.exports.push_back(entry);
    }
    return true;
}

} // namespace

PeImage ReadPeImage(const uint8_t* bytes, size_t size)
{
    PeImage image;
    Reader r(bytes, size);
    uint32_t mz, pe, signature;
    if (!r.U16(0, mz) || mz != 0x5A4D) {
        image.error = "no MZ header";
        return image;
    }
    if (!r.U32(DOS_LFANEW, pe) || !r.U32(pe, signature) || signature != 0x00004550) {
        image.error = "no PE signature";
        return image;
    }
    // The sum is made in 64 bits, so a header offset close to 4 GiB cannot wrap back into the
    // file.
    uint64_t optional = pe + OPTIONAL_START;
    uint32_t machine, sectionCount, optionalSize, characteristics, magic;
    if (!r.U16(pe + COFF_MACHINE, machine) || !r.U16(pe + COFF_SECTIONS, sectionCount) ||
        !r.U16(pe + COFF_OPTIONAL_SIZE, optionalSize) || !r.U16(pe + COFF_CHARACTERISTICS, characteristics) ||
        !r.U16(optional, magic)) {
        image.error = "the file ends within its headers";
        return image;
    }
    image.machine = static_cast<uint16_t>(machine);
    image.characteristics = static_cast<uint16_t>(characteristics);
    image.magic = static_cast<uint16_t>(magic);
    if (magic != MAGIC_PE32 && magic != MAGIC_PE32_PLUS) {
        image.error = "no PE32 or PE32+ optional header";
        return image;
    }
    image.fileSize = size;
    // A shorter optional header leaves these four at 0, and LoaderProblem then refuses the image
    // for its section alignment.
    if (magic == MAGIC_PE32 && optionalSize >= OPT_HEADERS_SIZE + 4) {
        r.U32(optional + OPT_SECTION_ALIGNMENT, image.sectionAlignment);
        r.U32(optional + OPT_FILE_ALIGNMENT, image.fileAlignment);
        r.U32(optional + OPT_IMAGE_SIZE, image.imageSize);
        r.U32(optional + OPT_HEADERS_SIZE, image.headersSize);
    }
    // The table follows the optional header's declared size: a signature at 0x80 and a size of
    // 0xE0 put it at 0x80 + 0x18 + 0xE0 = 0x178.
    uint64_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        Section s;
        PeSection shown;
        uint64_t at = sectionTable + i * SECTION_SIZE;
        if (!r.U32(at + SEC_VADDR, s.address) || !r.U32(at + SEC_RAWSIZE, s.fileSize) ||
            !r.U32(at + SEC_RAWPTR, s.fileOffset) || !r.U32(at + SEC_VSIZE, shown.virtualSize)) {
            image.error = "the section table runs past the end of the file";
            return image;
        }
        r.sections.push_back(s);
        shown.address = s.address;
        shown.fileOffset = s.fileOffset;
        shown.fileSize = s.fileSize;
        image.sections.push_back(shown);
    }
    image.layoutRead = true;

    // A table's entry among the data directories; one that lies past the
    // optional header is no table.
    uint64_t directories = magic == MAGIC_PE32_PLUS ? DIRECTORIES_PE32_PLUS : DIRECTORIES_PE32;
    // Gives 0 for a missing table, the same value the file uses for an absent one, so the callers
    // need a single test.
    auto tableRva = [&](uint32_t index) {
        uint32_t rva = 0;
        uint64_t entry = directories + index * DIRECTORY_SIZE;
        if (entry + DIRECTORY_SIZE > optionalSize || !r.U32(optional + entry, rva))
            return 0u;
        return rva;
    };
    for (uint32_t index = 0; index < MOST_DIRECTORIES; ++index) {
        uint64_t entry = directories + index * DIRECTORY_SIZE;
        uint32_t rva = 0, length = 0;
        // Stopping at the first entry that does not fit keeps each position in the list equal to
        // its directory index, which LoaderProblem relies on. A PE32 optional header of 224 bytes
        // holds exactly 16: 96 + 16 * 8 = 224.
        if (entry + DIRECTORY_SIZE > optionalSize || !r.U32(optional + entry, rva) || !r.U32(optional + entry + 4, length))
            break;
        image.directories.emplace_back(rva, length);
    }
    uint32_t importRva = tableRva(DIR_IMPORT), exportRva = tableRva(DIR_EXPORT);
    if (importRva != 0 && !ReadImports(r, importRva, image))
        image.error = "the import table points outside the file or has no end";
    // The exports are read even after a fault in the imports; the last test only keeps the first
    // message from being replaced.
    if (exportRva != 0 && !ReadExports(r, exportRva, image) && image.error.empty())
        image.error = "the export table points outside the file or has no end";
    return image;
}

PeImage ReadPeImage(const std::string& bytes)
{
    return ReadPeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

namespace {

bool PowerOfTwo(uint32_t value)
{
    // Subtracting 1 flips the lowest set bit and those below it: 0x1000 & 0xFFF is 0, but 0x1800 &
    // 0x17FF leaves 0x1000.
    return value != 0 && (value & (value - 1)) == 0;
}

// `value` rounded up to a multiple of `alignment` (a power of two), in 64 bits.
uint64_t AlignUp(uint64_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

std::string Hex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::string LoaderProblem(const PeImage& image)
{
    // Empty here means that the layout was not judged, as for a PE32+ image or an unfinished
    // section table.
    if (image.magic != MAGIC_PE32 || !image.layoutRead)
        return "";
    const uint32_t section = image.sectionAlignment, file = image.fileAlignment;
    // Has to come before any AlignUp, which divides by this value.
    if (!PowerOfTwo(section))
        return "its section alignment " + Hex(section) + " is no power of two";
    // Below 512 a file alignment passes only when both are equal: 0x20 with 0x20 is accepted, 0x20
    // with 0x1000 is not.
    if (!PowerOfTwo(file) || file > 0x10000 || file > section || (file < 512 && file != section))
        return "its file alignment " + Hex(file) + " is no power of two from 512 to 64 KiB at most its section "
               "alignment " + Hex(section);
    if (image.headersSize > image.imageSize)
        return "its headers (" + Hex(image.headersSize) + " bytes) are larger than the image (" + Hex(image.imageSize) +
               " bytes)";
    uint64_t next = AlignUp(image.headersSize, section);
    for (size_t i = 0; i < image.sections.size(); ++i) {
        const PeSection& s = image.sections[i];
        std::string which = "its section " + std::to_string(i + 1);
        // A virtual size of zero means that the size in the file counts.
        uint64_t inMemory = s.virtualSize != 0 ? s.virtualSize : s.fileSize;
        if (s.address != next)
            return which + " lies at " + Hex(s.address) + ", not right after the one before it at " + Hex(next);
        if (s.address + inMemory > image.imageSize)
            return which + " ends at " + Hex(s.address + inMemory) + ", past the image's size " + Hex(image.imageSize);
        // A section without bytes in the file may carry any file offset.
        if (s.fileSize != 0 && static_cast<uint64_t>(s.fileOffset) + s.fileSize > image.fileSize)
            return which + "'s bytes end at " + Hex(static_cast<uint64_t>(s.fileOffset) + s.fileSize) +
                   ", past the file's end at " + Hex(image.fileSize);
        // A section at 0x1000 with 0x1234 bytes ends at 0x2234, so with an alignment of 0x1000 the
        // next one must start at 0x3000.
        next = AlignUp(s.address + inMemory, section);
    }
    for (size_t i = 0; i < image.directories.size(); ++i) {
        uint64_t rva = image.directories[i].first, length = image.directories[i].second;
        // (The security directory, 4, holds a file offset, not an address.)
        if (i != 4 && rva != 0 && rva + length > image.imageSize)
            return "its data directory " + std::to_string(i) + " ends at " + Hex(rva + length) +
                   ", past the image's size " + Hex(image.imageSize);
    }
    return "";
}
