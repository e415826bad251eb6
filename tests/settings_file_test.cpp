// The settings file: what each kind of stored text reads as, seen in what
// On_Exit writes back.
#include <map>
#include <vector>

#include "plugin_test.h"

namespace {

struct SettingsCase {
    const char* title;
    const char* file;        // nullptr: no settings file at all
    const char* position;    // as written back
    const char* steps;
    const char* autoDrive;
    std::map<int, std::string> slots; // slots not named here must be "9999"
};

std::ostream& operator<<(std::ostream& out, const SettingsCase& c) { return out << c.title; }

// Splits at \n, drops one \r before it and leaves out blank lines: "a\r\n\r\nb" gives "a" and "b".
// For a last line without \n, end becomes the text size and start goes one past it, which ends the
// loop.
std::vector<std::string> NonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// An absent key takes its default (Steps 1), while an empty one reads as 0. Position and Steps
// keep their low 8 bits, 300 & 0xFF = 44, and slots their low 16, 100000 - 65536 = 34464. Slots
// are written with at least four digits, 192 as 0192.
const SettingsCase CASES[] = {
    { "NoFile", nullptr, "0", "1", "Off", {} },
    { "EmptyFile", "", "0", "1", "Off", {} },
    { "StoredValues", "[Parameters]\nPosition=12\nSteps=5\nAutoDrive=On\n[SatPositions]\n1=192\n2=0130\n59=65535\n",
      "12", "5", "On", { { 1, "0192" }, { 2, "0130" }, { 59, "65535" } } },
    { "EmptyValuesAreZeroNotDefaults", "[Parameters]\nPosition=\nSteps=\nAutoDrive=\n[SatPositions]\n5=\n",
      "0", "0", "Off", { { 5, "0000" } } },
    { "AutoDriveLowerCaseIsOff", "[Parameters]\nAutoDrive=on\n", "0", "1", "Off", {} },
    { "AutoDriveUpperCaseIsOff", "[Parameters]\nAutoDrive=ON\n", "0", "1", "Off", {} },
    { "AutoDriveOnWithMoreAfterItIsOff", "[Parameters]\nAutoDrive=Onx\n", "0", "1", "Off", {} },
    { "NumbersAbove127", "[Parameters]\nPosition=200\nSteps=250\n", "200", "250", "Off", {} },
    { "PositionCutToEightBits", "[Parameters]\nPosition=300\n", "44", "1", "Off", {} },
    { "StepsMinusOneIs255", "[Parameters]\nSteps=-1\n", "0", "255", "Off", {} },
    { "Steps256IsZero", "[Parameters]\nSteps=256\n", "0", "0", "Off", {} },
    { "SignAndTrailingText", "[Parameters]\nPosition=+7x\nSteps=abc\n", "7", "0", "Off", {} },
    { "SlotMinusOneIs65535", "[SatPositions]\n4=-1\n", "0", "1", "Off", { { 4, "65535" } } },
    { "SlotTextAfterDigitsIgnored", "[SatPositions]\n4=192abc\n", "0", "1", "Off", { { 4, "0192" } } },
    { "SlotCutToSixteenBits", "[SatPositions]\n4=100000\n", "0", "1", "Off", { { 4, "34464" } } },
    // Only nine characters are read: 123456789 & 0xFF = 21 (all ten would give 210).
    { "LongValueCutToNineCharacters", "[Parameters]\nSteps=1234567890\n", "0", "21", "Off", {} },
    { "SlotZeroAndSixtyAreNotSettings", "[SatPositions]\n0=192\n60=192\n", "0", "1", "Off", {} },
};

// WithParamInterface only supplies the parameter; TestWithParam would bring in a second
// testing::Test beside the one in PluginTest.
class SettingsFile : public PluginTest, public testing::WithParamInterface<SettingsCase> {};

} // namespace

TEST_P(SettingsFile, ReadsAndWritesBack)
{
    const SettingsCase& c = GetParam();
    // A null pointer leaves the folder without a file, while an empty text makes an empty file;
    // both have to end in the defaults.
    if (c.file)
        WriteSettings(c.file);
    // What Start has read shows only in what Exit writes, so the checks come after both calls.
    Start();
    plugin.Exit();
    EXPECT_EQ(c.position, SavedParameter("Position"));
    EXPECT_EQ(c.steps, SavedParameter("Steps"));
    EXPECT_EQ(c.autoDrive, SavedParameter("AutoDrive"));
    // Goes through the whole range, so a value that landed in a neighbouring slot is found as
    // well.
    for (int slot = 1; slot <= 59; ++slot) {
        auto named = c.slots.find(slot);
        EXPECT_EQ(named == c.slots.end() ? "9999" : named->second, SavedSlot(slot)) << "slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsFile, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<SettingsCase>& param) { return std::string(param.param.title); });

TEST_F(PluginTest, NoFileCreatesOneWithAllParametersAndFiftyNineSlots)
{
    Start();
    plugin.Exit();
    ASSERT_TRUE(FileExists(SettingsPath()));
    // The text as it stands, section names and their case included (the
    // profile functions find sections and keys whatever their case).
    std::vector<std::string> expectedLines = { "[Parameters]", "Position=0", "Steps=1", "AutoDrive=Off", "[SatPositions]" };
    for (int slot = 1; slot <= 59; ++slot)
        expectedLines.push_back(std::to_string(slot) + "=9999");
    // The lines are compared in sequence, so the order of sections and keys counts, while blank
    // lines do not.
    EXPECT_EQ(expectedLines, NonEmptyLines(ReadBytes(SettingsPath())));
    char section[4096];
    DWORD length = GetPrivateProfileSectionA("Parameters", section, sizeof section, SettingsPath().c_str());
    // Each entry comes back as key=value with a closing zero: 11 + 8 + 14 = 33 bytes. The length
    // has to be given, as the string would otherwise end at the first zero.
    EXPECT_EQ(std::string("Position=0\0Steps=1\0AutoDrive=Off\0", 33), std::string(section, length));
    length = GetPrivateProfileSectionA("SatPositions", section, sizeof section, SettingsPath().c_str());
    std::string expected;
    // The zero is added as a string of one character, because appending the literal "\0" would add
    // nothing. The 59 entries take 9 * 7 + 50 * 8 = 463 bytes, which fits into section.
    for (int slot = 1; slot <= 59; ++slot)
        expected += std::to_string(slot) + "=9999" + std::string(1, '\0');
    EXPECT_EQ(expected, std::string(section, length));
}

TEST_F(PluginTest, OtherSectionsAndKeysAreKept)
{
    // Foreign entries stand before and after the plug-in's own. Steps, AutoDrive and 58 of the
    // slots are absent, so Exit has to add lines around the foreign ones without losing them.
    StartWith("[Host]\nSkin=blue\n[Parameters]\nExtra=yes\nPosition=4\n[SatPositions]\n7=0192\nNote=x\n");
    plugin.Exit();
    EXPECT_EQ("blue", Saved("Host", "Skin"));
    EXPECT_EQ("yes", SavedParameter("Extra"));
    EXPECT_EQ("x", Saved("SatPositions", "Note"));
    EXPECT_EQ("4", SavedParameter("Position"));
    EXPECT_EQ("0192", SavedSlot(7));
}
