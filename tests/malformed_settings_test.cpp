// Settings files the plug-in did not write: it must not crash the host, it
// takes the values the platform's profile functions give, and whatever else
// the file holds survives On_Exit.
#include <stdlib.h>

#include "plugin_test.h"

namespace {

const std::string KEEP = "\r\n[Keep]\r\nmarker=kept\r\n";

// The Steps value as the platform reads it into ten bytes, converted as
// the plug-in converts it.
std::string PlatformSteps(const std::string& file)
{
    char text[10];
    GetPrivateProfileStringA("Parameters", "Steps", "1", text, sizeof text, file.c_str());
    return std::to_string(static_cast<uint8_t>(strtol(text, nullptr, 10)));
}

std::string Utf16(const std::string& ascii)
{
    std::string wide = "\xFF\xFE";
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

struct MalformedCase {
    const char* title;
    std::string (*make)();
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.title; }

const MalformedCase CASES[] = {
    { "BinaryBytes", [] {
          std::string bytes;
          for (int i = 0; i < 8192; ++i)
              bytes += static_cast<char>((i * 151 + 7) & 0xFF);
          return bytes + "\r\n[Parameters]\r\nSteps=9\r\n" + KEEP;
      } },
    { "LineOf100KB", [] {
          return "[Parameters]\r\nSteps=" + std::string(100 * 1024, '7') + "\r\nPosition=3" + KEEP;
      } },
    { "FileOf1MiB", [] {
          std::string bytes;
          for (int i = 0; bytes.size() < 1024 * 1024; ++i)
              bytes += "[S" + std::to_string(i) + "]\r\nk=v\r\n";
          return bytes + "[Parameters]\r\nSteps=6\r\n" + KEEP;
      } },
    { "NoFinalNewline", [] { return KEEP + "[Parameters]\r\nSteps=8"; } },
    { "LineFeedsOnly", [] { return std::string("[Parameters]\nSteps=4\n[Keep]\nmarker=kept\n"); } },
    { "CarriageReturnLineFeeds", [] { return "[Parameters]\r\nSteps=4\r\n" + KEEP; } },
    { "Utf16WithByteOrderMark", [] { return Utf16("[Parameters]\r\nSteps=5\r\n" + KEEP); } },
    { "NoSections", [] { return std::string("Steps=9\r\nPosition=9\r\n") + KEEP; } },
    { "DuplicateKeys", [] { return "[Parameters]\r\nSteps=2\r\nSteps=3\r\n[Parameters]\r\nSteps=4\r\n" + KEEP; } },
};

class MalformedSettings : public PluginTest, public testing::WithParamInterface<MalformedCase> {};

} // namespace

TEST_P(MalformedSettings, TakesThePlatformsValuesAndKeepsTheRest)
{
    WriteSettings(GetParam().make());
    std::string expectedSteps = PlatformSteps(SettingsPath());
    ASSERT_NE(nullptr, Start());
    plugin.Exit();
    EXPECT_EQ(expectedSteps, SavedParameter("Steps"));
    EXPECT_EQ("kept", Saved("Keep", "marker"));
    EXPECT_EQ("9999", SavedSlot(59)) << "the settings were not written";
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedSettings, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<MalformedCase>& param) { return std::string(param.param.title); });

// Where the platform itself refuses to write a read-only file (Windows, as
// a user), the file stays as it was whatever the plug-in does, and the test
// would prove nothing: it says so and is skipped. Where the platform writes
// through the mark (Wine run as root), only the plug-in's own check keeps the
// file as it was.
TEST_F(PluginTest, ReadOnlySettingsFileIsLeftAsItWas)
{
    const std::string probe = dir.File("probe.ini");
    WriteBytes(probe, "[Probe]\r\n");
    ASSERT_TRUE(SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY));
    WritePrivateProfileStringA("Probe", "Key", "1", probe.c_str());
    if (IniValue(probe, "Probe", "Key") != "1")
        GTEST_SKIP() << "the platform refuses to write a read-only file itself: nothing here depends on the plug-in";

    const std::string text = "[Parameters]\r\nPosition=5\r\nSteps=3\r\n";
    WriteSettings(text);
    ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));
    Start();
    EXPECT_EQ(0, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ(text, ReadBytes(SettingsPath()));
}

TEST_F(PluginTest, DirectoryNamedLikeTheSettingsFileIsNoCrash)
{
    ASSERT_TRUE(CreateDirectoryA(SettingsPath().c_str(), nullptr));
    EXPECT_NE(nullptr, Start());
    EXPECT_EQ(0, ChangeChannel(9999)) << "defaults: Auto Drive is off";
    plugin.Exit();
    EXPECT_NE(0u, GetFileAttributesA(SettingsPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}
