// The DLL file as the host's loader sees it: what it exports, under which
// ordinals, and that it needs nothing but system DLLs.
#include <gtest/gtest.h>

#include <ctype.h>

#include <set>

#include "pe_image.h"
#include "plugin_library.h"
#include "scratch_dir.h"

namespace {

// Parses the file's bytes instead of loading the DLL, so a file the loader would refuse can still
// be examined.
PeImage BuiltImage()
{
    return ReadPeImage(ReadBytesW(Utf16(PluginPath())));
}

// The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TEST(ExportTable, IsA32BitDllNamedTarvimotor)
{
    PeImage image = BuiltImage();
    ASSERT_EQ("", image.error);
    EXPECT_EQ(0x014C, image.machine) << "machine is not i386";
    EXPECT_EQ(0x10B, image.magic) << "the optional header is not PE32's";
    EXPECT_NE(0, image.characteristics & 0x2000) << "the image is not marked as a DLL";
    EXPECT_EQ("Tarvimotor.dll", image.exportName);
}

TEST(ExportTable, ExportsExactlyTheFiveEntryPointsFromOrdinalTwo)
{
    PeImage image = BuiltImage();
    ASSERT_EQ("", image.error);
    EXPECT_EQ(2u, image.ordinalBase) << "there must be no ordinal 1";
    EXPECT_EQ(5u, image.functionCount);
    // An ASSERT, because the loop below indexes five entries.
    ASSERT_EQ(5u, image.exports.size());
    const char* names[] = { "On_Start", "On_Exit", "On_Send_Dll_ID_Name", "On_Menu_Select", "On_Channel_Change" };
    // Position and ordinal differ by the base: On_Start at index 0 has ordinal 2,
    // On_Channel_Change at index 4 has 6.
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(i + 2, image.exports[i].ordinal);
        EXPECT_EQ(names[i], image.exports[i].name) << "at ordinal " << i + 2;
    }
}

TEST(ExportTable, ImportsOnlySystemDlls)
{
    PeImage image = BuiltImage();
    ASSERT_EQ("", image.error);
    // Entries must be in upper case, since each import name goes through Upper first: "msvcrt.dll"
    // is looked up as "MSVCRT.DLL".
    const std::set<std::string> allowed = { "KERNEL32.DLL", "USER32.DLL", "MSVCRT.DLL" };
    // With an empty list the loop would pass without checking a thing.
    ASSERT_FALSE(image.imports.empty());
    for (const std::string& dll : image.imports)
        EXPECT_EQ(1u, allowed.count(Upper(dll))) << dll << " is not a system DLL";
}

// Asks the real loader, where the tests above read the file. Each ordinal must give the same
// address as its name.
TEST(ExportTable, EntryPointsAreFoundByOrdinal)
{
    HMODULE module = LoadLibraryW(Utf16(PluginPath()).c_str());
    ASSERT_NE(nullptr, module);
    const char* names[] = { "On_Start", "On_Exit", "On_Send_Dll_ID_Name", "On_Menu_Select", "On_Channel_Change" };
    for (int ordinal = 2; ordinal <= 6; ++ordinal) {
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(nullptr, byOrdinal) << "ordinal " << ordinal;
        EXPECT_EQ(GetProcAddress(module, names[ordinal - 2]), byOrdinal) << "ordinal " << ordinal;
    }
    // Ordinal 1 lies below the base, so the lookup has to fail.
    EXPECT_EQ(nullptr, GetProcAddress(module, MAKEINTRESOURCEA(1)));
    FreeLibrary(module);
}
