// The PE reader that the tests and the simulator share, on a small image of
// its own: read whole when it is sound; an error, and never a read past the
// file's end, when it is cut short or its fields point anywhere.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pe_image.h"

namespace {

// Where the sample image keeps what it holds: one section of 0x200 bytes at
// file offset 0x200, mapped at 0x1000.
const uint32_t PE_AT = 0x40, COFF_AT = PE_AT + 4, OPTIONAL_AT = COFF_AT + 20, SECTIONS_AT = OPTIONAL_AT + 224;
const uint32_t SECTION_RVA = 0x1000, SECTION_FILE = 0x200, SECTION_BYTES = 0x200;
const uint32_t EXPORTS = 0x1000, FUNCTIONS = 0x1040, NAMES = 0x1050, ORDINALS = 0x1060, IMPORTS = 0x1080;
const uint32_t DLL_NAME = 0x1100, EXPORT_NAME = 0x1110, FIRST_IMPORT = 0x1120, SECOND_IMPORT = 0x1130;
// The last byte the reader needs: the zero after the second DLL's name.
const uint32_t LAST_NEEDED = SECOND_IMPORT - SECTION_RVA + SECTION_FILE + 7;

uint32_t FileAt(uint32_t rva) { return rva - SECTION_RVA + SECTION_FILE; }

void Put16(std::string& image, uint32_t at, uint32_t value)
{
    image[at] = static_cast<char>(value);
    image[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& image, uint32_t at, uint32_t value)
{
    Put16(image, at, value & 0xFFFF);
    Put16(image, at + 2, value >> 16);
}

void PutText(std::string& image, uint32_t rva, const char* text)
{
    memcpy(&image[FileAt(rva)], text, strlen(text) + 1);
}

// An i386 DLL "sample.dll" that exports ordinal 2 by ordinal only and
// ordinal 3 as "Hello", and imports from one.dll and two.dll.
std::string SampleImage()
{
    std::string image(SECTION_FILE + SECTION_BYTES, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, PE_AT);
    memcpy(&image[PE_AT], "PE\0\0", 4);
    Put16(image, COFF_AT, 0x014C);
    Put16(image, COFF_AT + 2, 1);
    Put16(image, COFF_AT + 16, 224);
    Put16(image, COFF_AT + 18, 0x2102);
    Put16(image, OPTIONAL_AT, 0x10B);
    Put32(image, OPTIONAL_AT + 92, 16);
    Put32(image, OPTIONAL_AT + 96, EXPORTS);
    Put32(image, OPTIONAL_AT + 100, 40);
    Put32(image, OPTIONAL_AT + 104, IMPORTS);
    Put32(image, OPTIONAL_AT + 108, 60);
    memcpy(&image[SECTIONS_AT], ".data", 5);
    Put32(image, SECTIONS_AT + 8, SECTION_BYTES);
    Put32(image, SECTIONS_AT + 12, SECTION_RVA);
    Put32(image, SECTIONS_AT + 16, SECTION_BYTES);
    Put32(image, SECTIONS_AT + 20, SECTION_FILE);

    Put32(image, FileAt(EXPORTS) + 12, DLL_NAME);
    Put32(image, FileAt(EXPORTS) + 16, 2);
    Put32(image, FileAt(EXPORTS) + 20, 2);
    Put32(image, FileAt(EXPORTS) + 24, 1);
    Put32(image, FileAt(EXPORTS) + 28, FUNCTIONS);
    Put32(image, FileAt(EXPORTS) + 32, NAMES);
    Put32(image, FileAt(EXPORTS) + 36, ORDINALS);
    Put32(image, FileAt(FUNCTIONS), 0x1234);
    Put32(image, FileAt(FUNCTIONS) + 4, 0x1238);
    Put32(image, FileAt(NAMES), EXPORT_NAME);
    Put16(image, FileAt(ORDINALS), 1);
    Put32(image, FileAt(IMPORTS) + 12, FIRST_IMPORT);
    Put32(image, FileAt(IMPORTS) + 20 + 12, SECOND_IMPORT);
    PutText(image, DLL_NAME, "sample.dll");
    PutText(image, EXPORT_NAME, "Hello");
    PutText(image, FIRST_IMPORT, "one.dll");
    PutText(image, SECOND_IMPORT, "two.dll");
    return image;
}

// The bytes placed so that the page right after their last one cannot be
// read: a read past the end stops the test with an access violation.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes)
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        size_t page = system.dwPageSize;
        size_t readable = (bytes.size() + page - 1) / page * page;
        m_base = static_cast<uint8_t*>(VirtualAlloc(nullptr, readable + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        if (m_base == nullptr || !VirtualProtect(m_base + readable, page, PAGE_NOACCESS, &old))
            return;
        m_bytes = m_base + readable - bytes.size();
        memcpy(m_bytes, bytes.data(), bytes.size());
    }
    ~GuardedBytes()
    {
        if (m_base != nullptr)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* Bytes() const { return m_bytes; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_bytes = nullptr;
};

PeImage ReadGuarded(const std::string& bytes)
{
    GuardedBytes guarded(bytes);
    EXPECT_NE(nullptr, guarded.Bytes()) << "no guarded memory for the image";
    return guarded.Bytes() == nullptr ? PeImage() : ReadPeImage(guarded.Bytes(), bytes.size());
}

struct HostileCase {
    const char* title;
    std::function<void(std::string&)> change;
    const char* error;
    std::vector<std::string> imports; // those read before the fault, or all when the fault lies elsewhere
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.title; }

const std::vector<std::string> BOTH = { "one.dll", "two.dll" };

const HostileCase CASES[] = {
    { "NoMzHeader", [](std::string& i) { i[0] = 'X'; }, "no MZ header", {} },
    { "SignatureOffsetPastTheEnd", [](std::string& i) { Put32(i, 0x3C, 0xFFFFFFFE); }, "no PE signature", {} },
    { "UnknownOptionalHeader", [](std::string& i) { Put16(i, OPTIONAL_AT, 0x107); },
      "no PE32 or PE32+ optional header", {} },
    { "SectionCountPastTheEnd", [](std::string& i) { Put16(i, COFF_AT + 2, 0xFFFF); },
      "the section table runs past the end of the file", {} },
    { "OptionalHeaderSizePastTheEnd", [](std::string& i) { Put16(i, COFF_AT + 16, 0xFFFF); },
      "the section table runs past the end of the file", {} },
    // In 32-bit sums the section's file offset plus an address's distance
    // into it would wrap around to the very bytes of the sound image.
    { "SectionFileOffsetThatWrapsAround",
      [](std::string& i) {
          Put32(i, SECTIONS_AT + 8, 0x2000);
          Put32(i, SECTIONS_AT + 12, 0);
          Put32(i, SECTIONS_AT + 16, 0x2000);
          Put32(i, SECTIONS_AT + 20, 0xFFFFF200);
      },
      "the import table points outside the file or has no end", {} },
    { "ImportTableOutsideEverySection", [](std::string& i) { Put32(i, OPTIONAL_AT + 104, 0x9000); },
      "the import table points outside the file or has no end", {} },
    // Right at the section's end lies the file's next byte, which no section
    // maps: a sound descriptor there is not read.
    { "ImportTableRightAtTheSectionsEnd",
      [](std::string& i) {
          i.resize(i.size() + 0x40, '\0');
          Put32(i, SECTION_FILE + SECTION_BYTES + 12, FIRST_IMPORT);
          Put32(i, OPTIONAL_AT + 104, SECTION_RVA + SECTION_BYTES);
      },
      "the import table points outside the file or has no end", {} },
    // An optional header that ends within the import table's directory
    // entry has no import table: the section table follows it there.
    { "ImportDirectoryCutByTheOptionalHeadersSize",
      [](std::string& i) {
          Put16(i, COFF_AT + 16, 108);
          std::string section = i.substr(SECTIONS_AT, 40);
          i.replace(OPTIONAL_AT + 108, 40, section);
      },
      "", {} },
    { "SecondImportNameOutsideEverySection", [](std::string& i) { Put32(i, FileAt(IMPORTS) + 32, 0x1400); },
      "the import table points outside the file or has no end", { "one.dll" } },
    { "ImportDescriptorsWithoutEnd",
      [](std::string& i) {
          for (uint32_t d = FileAt(IMPORTS); d + 20 <= i.size(); d += 20)
              Put32(i, d + 12, FIRST_IMPORT);
      },
      "the import table points outside the file or has no end",
      std::vector<std::string>((SECTION_FILE + SECTION_BYTES - FileAt(IMPORTS)) / 20, "one.dll") },
    // A fault in the export table leaves the imports read: the simulator
    // names a missing DLL from them.
    { "ExportNameOutsideEverySection", [](std::string& i) { Put32(i, FileAt(EXPORTS) + 12, 0x9000); },
      "the export table points outside the file or has no end", BOTH },
    { "HugeFunctionCount", [](std::string& i) { Put32(i, FileAt(EXPORTS) + 20, 0xFFFFFFFF); },
      "the export table points outside the file or has no end", BOTH },
    { "OrdinalTableOutsideEverySection", [](std::string& i) { Put32(i, FileAt(EXPORTS) + 36, 0x1400); },
      "the export table points outside the file or has no end", BOTH },
};

class HostileImage : public testing::TestWithParam<HostileCase> {};

} // namespace

TEST(PeImage, SoundImageIsReadWhole)
{
    PeImage image = ReadGuarded(SampleImage());
    EXPECT_EQ("", image.error);
    EXPECT_EQ(0x014C, image.machine) << "machine";
    EXPECT_EQ(0x10B, image.magic) << "optional header";
    EXPECT_EQ(0x2102, image.characteristics) << "characteristics";
    EXPECT_EQ("sample.dll", image.exportName);
    EXPECT_EQ(2u, image.ordinalBase);
    EXPECT_EQ(2u, image.functionCount);
    ASSERT_EQ(2u, image.exports.size());
    EXPECT_EQ(2u, image.exports[0].ordinal);
    EXPECT_EQ("", image.exports[0].name) << "ordinal 2 is exported by ordinal only";
    EXPECT_EQ(3u, image.exports[1].ordinal);
    EXPECT_EQ("Hello", image.exports[1].name);
    EXPECT_EQ(BOTH, image.imports);
}

TEST(PeImage, EveryCutOfTheFileShortOfItsLastNeededByteIsAnErrorAndNoReadPassesTheEnd)
{
    const std::string whole = SampleImage();
    ASSERT_EQ(0, whole[LAST_NEEDED]) << "the sample's last needed byte ends the second DLL's name";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        PeImage image = ReadGuarded(whole.substr(0, cut));
        EXPECT_EQ(cut <= LAST_NEEDED, !image.error.empty())
            << "cut to " << cut << " bytes: error \"" << image.error << "\"";
    }
}

TEST_P(HostileImage, GivesAnErrorAndKeepsWhatItReadSoundly)
{
    const HostileCase& c = GetParam();
    std::string bytes = SampleImage();
    c.change(bytes);
    PeImage image = ReadGuarded(bytes);
    EXPECT_EQ(c.error, image.error);
    EXPECT_EQ(c.imports, image.imports);
}

INSTANTIATE_TEST_SUITE_P(Fields, HostileImage, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.title); });
