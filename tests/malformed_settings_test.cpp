// Settings files the plug-in did not write: it must not crash the host, it
// takes the values the platform's profile functions give, and whatever else
// the file holds survives On_Exit.
#include "plugin_test.h"
#include "settings/decimal_text.h"
#include "settings/motor_settings.h"

namespace {

const std::string KEEP = "\r\n[Keep]\r\nmarker=kept\r\n";

struct MalformedCase {
    const char* title;
    std::string (*make)();
    const char* steps; // as written back
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.title; }

const MalformedCase CASES[] = {
    { "BinaryBytes", [] {
          std::string bytes;
          for (int i = 0; i < 8192; ++i)
              bytes += static_cast<char>((i * 151 + 7) & 0xFF);
          return bytes + "\r\n[Parameters]\r\nSteps=9\r\n" + KEEP;
      }, "9" },
    { "LineOf100KB", [] {
          return "[Parameters]\r\nSteps=" + std::string(100 * 1024, '7') + "\r\nPosition=3" + KEEP;
      }, "113" }, // nine characters reach the conversion: 777777777 & 0xFF
    { "FileOf1MiB", [] {
          // Some 4,000 sections of 256 bytes: Wine writes the whole file back
          // line by line on every write, one WriteFile a line, and Wine 10
          // takes seven times as long for each in a program with a second
          // thread (GoogleTest's watcher): 70,000 short sections took 28 s.
          std::string bytes;
          const std::string value(243, 'v');
          for (int i = 0; bytes.size() < 1024 * 1024; ++i)
              bytes += "[S" + std::to_string(i) + "]\r\nk=" + value + "\r\n";
          return bytes + "[Parameters]\r\nSteps=6\r\n" + KEEP;
      }, "6" },
    { "NoFinalNewline", [] { return KEEP + "[Parameters]\r\nSteps=8"; }, "8" },
    { "LineFeedsOnly", [] { return std::string("[Parameters]\nSteps=4\n[Keep]\nmarker=kept\n"); }, "4" },
    { "CarriageReturnLineFeeds", [] { return "[Parameters]\r\nSteps=4\r\n" + KEEP; }, "4" },
    { "Utf16WithByteOrderMark", [] { return Utf16LeFile("[Parameters]\r\nSteps=5\r\n" + KEEP); }, "5" },
    { "NoSections", [] { return std::string("Steps=9\r\nPosition=9\r\n") + KEEP; }, "1" }, // no [Parameters]: the default
    { "DuplicateKeys", [] { return "[Parameters]\r\nSteps=2\r\nSteps=3\r\n[Parameters]\r\nSteps=4\r\n" + KEEP; }, "2" }, // the first
};

class MalformedSettings : public PluginTest, public testing::WithParamInterface<MalformedCase> {};

} // namespace

TEST_P(MalformedSettings, TakesThePlatformsValuesAndKeepsTheRest)
{
    WriteSettings(GetParam().make());
    ASSERT_NE(nullptr, Start());
    plugin.Exit();
    EXPECT_EQ(GetParam().steps, SavedParameter("Steps"));
    EXPECT_EQ("kept", Saved("Keep", "marker"));
    EXPECT_EQ("9999", SavedSlot(59)) << "the settings were not written";
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedSettings, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<MalformedCase>& param) { return std::string(param.param.title); });

// Where the platform itself refuses to write a read-only file (Windows, as
// a user), the file stays as it was whatever the plug-in does, and the test
// would prove nothing: it says so and is skipped. Where the platform writes
// through the mark (Wine run as root), only the plug-in's own check keeps the
// file as it was, also when the host has changed its current directory
// since the file was read.
TEST_F(PluginTest, ReadOnlySettingsFileIsLeftAsItWas)
{
    const std::string probe = dir.File("probe.ini");
    WriteBytes(probe, "[Probe]\r\n");
    ASSERT_TRUE(SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY));
    WritePrivateProfileStringA("Probe", "Key", "1", probe.c_str());
    if (IniValue(probe, "Probe", "Key") != "1")
        GTEST_SKIP() << "the platform refuses to write a read-only file itself: nothing here depends on the plug-in";

    const std::string text = "[Parameters]\r\nPosition=5\r\nAutoDrive=On\r\n[SatPositions]\r\n3=192\r\n";
    const std::string elsewhere = MakeSubdir(dir, "elsewhere");
    for (bool moved : { false, true }) {
        const char* where = moved ? "after the host changed its current directory" : "in the same directory";
        ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
        SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteSettings(text);
        ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));
        Start();
        EXPECT_EQ(3, ChangeChannel(192)) << "the read-only file was not read, " << where;
        if (moved) {
            ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
        }
        plugin.Exit();
        EXPECT_EQ(text, ReadBytes(SettingsPath())) << "the read-only file was written " << where;
        EXPECT_FALSE(FileExists(elsewhere + "\\Tarvimotor.ini")) << "a settings file was written " << where;
    }
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
}

// Values in letters outside ASCII, in a UTF-16 file: each reads as the
// platform's ANSI profile function gives it (turned into the ANSI code
// page, which writes some of them as ASCII digits and blanks), not as
// their UTF-8 bytes would read.
TEST_F(PluginTest, ValuesInOtherLettersReadAsTheAnsiProfileFunctionGivesThem)
{
    const wchar_t* values[] = { L"\uFF11\uFF12", L"\u3000 7", L"\u00B2", L"\u0663\u0664", L"\u8A2D5" };
    int differ = 0;
    for (const wchar_t* value : values) {
        std::wstring text = L"\uFEFF[Parameters]\r\nSteps=" + std::wstring(value) + L"\r\n";
        WriteSettings(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
        char ansi[10];
        GetPrivateProfileStringA("Parameters", "Steps", "1", ansi, sizeof ansi, SettingsPath().c_str());
        char utf8[32];
        WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, nullptr, nullptr);
        utf8[9] = '\0';
        const int expected = DecimalValue(ansi) & 0xFF;
        differ += expected != (DecimalValue(utf8) & 0xFF);
        const MotorSettings* settings = static_cast<const MotorSettings*>(Start());
        ASSERT_NE(nullptr, settings);
        EXPECT_EQ(expected, settings->GetSteps()) << "Steps of " << utf8 << " (as UTF-8)";
        plugin.Exit();
    }
    EXPECT_GT(differ, 0) << "no value reads otherwise in the ANSI code page than in UTF-8: the test tries nothing";
}

TEST_F(PluginTest, DirectoryNamedLikeTheSettingsFileGivesTheDefaultsAndStaysADirectory)
{
    ASSERT_TRUE(CreateDirectoryA(SettingsPath().c_str(), nullptr));
    const MotorSettings* settings = static_cast<const MotorSettings*>(Start());
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(0, settings->GetPosition());
    EXPECT_EQ(1, settings->GetSteps());
    EXPECT_FALSE(settings->GetAutoDrive());
    EXPECT_EQ(1, settings->FindSlot(9999)) << "every slot is unlinked";
    plugin.Exit();
    EXPECT_NE(0u, GetFileAttributesA(SettingsPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}
