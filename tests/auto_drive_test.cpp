// The automatic drive: which channel changes send Goto, and what the
// plug-in then takes as the dish's position.
#include "plugin_test.h"

namespace {

std::vector<std::string> Gotos(std::initializer_list<int> slots)
{
    std::vector<std::string> messages;
    for (int slot : slots)
        messages.push_back("E0 31 6B " + HexByte(static_cast<uint8_t>(slot)));
    return messages;
}

} // namespace

TEST_F(PluginTest, AutoDriveOffSendsNothingAndChangesNothing)
{
    StartWith("[Parameters]\nAutoDrive=Off\nPosition=9\n[SatPositions]\n3=192\n");
    EXPECT_EQ(0, ChangeChannel(192));
    EXPECT_TRUE(host.Messages().empty());
    plugin.Exit();
    EXPECT_EQ("9", SavedParameter("Position"));

    // The first Goto is still forced once Auto Drive is on, even to the slot
    // the dish is taken to be at.
    WritePrivateProfileStringA("Parameters", "AutoDrive", "On", SettingsPath().c_str());
    WritePrivateProfileStringA("Parameters", "Position", "3", SettingsPath().c_str());
    Start();
    EXPECT_EQ(3, ChangeChannel(192));
    EXPECT_EQ(Gotos({ 3 }), host.Messages()) << "the change with Auto Drive off used up the first Goto";
}

TEST_F(PluginTest, FirstChangeSendsGotoEvenWhenAlreadyThereThenNotAgain)
{
    StartWith("[Parameters]\nAutoDrive=On\nPosition=3\n[SatPositions]\n3=192\n");
    EXPECT_EQ(3, ChangeChannel(192));
    EXPECT_EQ(0, ChangeChannel(192));
    EXPECT_EQ(Gotos({ 3 }), host.Messages());
}

TEST_F(PluginTest, UnlinkedSatelliteSendsNothingAndKeepsTheFirstGotoPending)
{
    StartWith("[Parameters]\nAutoDrive=On\nPosition=3\n[SatPositions]\n3=192\n");
    EXPECT_EQ(255, ChangeChannel(130));
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(3, ChangeChannel(192)) << "the first Goto is still forced";
    EXPECT_EQ(Gotos({ 3 }), host.Messages());
    plugin.Exit();
    EXPECT_EQ("3", SavedParameter("Position"));
}

TEST_F(PluginTest, LowestOfTwoLinkedSlotsIsChosenAndBecomesPosition)
{
    StartWith("[Parameters]\nAutoDrive=On\nPosition=1\n[SatPositions]\n12=192\n4=192\n");
    EXPECT_EQ(4, ChangeChannel(192));
    EXPECT_EQ(Gotos({ 4 }), host.Messages());
    plugin.Exit();
    EXPECT_EQ("4", SavedParameter("Position"));
}

TEST_F(PluginTest, FirstAndLastSlotAreSearched)
{
    StartWith("[Parameters]\nAutoDrive=On\n[SatPositions]\n1=130\n59=192\n");
    EXPECT_EQ(59, ChangeChannel(192));
    EXPECT_EQ(1, ChangeChannel(130));
    EXPECT_EQ(Gotos({ 59, 1 }), host.Messages());
}

TEST_F(PluginTest, SatelliteValue9999FindsTheLowestUnlinkedSlot)
{
    StartWith("[Parameters]\nAutoDrive=On\n[SatPositions]\n1=130\n2=192\n");
    EXPECT_EQ(3, ChangeChannel(9999));
    EXPECT_EQ(Gotos({ 3 }), host.Messages());
}

TEST_F(PluginTest, ZappingSendsGotoOnlyWhenTheSatelliteChanges)
{
    StartWith("[Parameters]\nAutoDrive=On\n[SatPositions]\n1=192\n2=130\n");
    for (uint16_t satellite : std::initializer_list<uint16_t>{ 192, 192, 130, 130, 130, 192, 235, 192 })
        ChangeChannel(satellite);
    EXPECT_EQ(Gotos({ 1, 2, 1 }), host.Messages());
}

TEST_F(PluginTest, SatelliteIsReadFromBytes787And788Only)
{
    StartWith("[Parameters]\nAutoDrive=On\n[SatPositions]\n9=4660\n10=13330\n");
    for (uint8_t filler : std::initializer_list<uint8_t>{ 0x00, 0x34, 0xFF }) {
        Record804 record = MakeChannel(0x1234, filler); // 4660; 13330 would be 0x3412, the wrong byte order
        plugin.ChannelChange(record);
    }
    EXPECT_EQ(Gotos({ 9 }), host.Messages());
}

// Position 0 (no value in the file) or above 59 never equals a found slot,
// so the next change sends Goto even with the first Goto long done; 261 is
// cut to 5 and so means the dish is already there.
class StoredPosition : public PluginTest, public testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(StoredPosition, DecidesWhetherGotoIsSentOnceTheFirstGotoIsDone)
{
    StartWith("[Parameters]\nAutoDrive=On\n[SatPositions]\n5=192\n6=130\n");
    ChangeChannel(130); // the first Goto: clears the flag
    plugin.Exit();
    WritePrivateProfileStringA("Parameters", "Position", GetParam().first, SettingsPath().c_str());
    host.Clear();
    Start();
    ChangeChannel(192);
    EXPECT_EQ(GetParam().second ? Gotos({ 5 }) : Gotos({}), host.Messages()) << "Position=" << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(Positions, StoredPosition,
                         testing::Values(std::make_pair("0", true), std::make_pair("60", true),
                                         std::make_pair("200", true), std::make_pair("5", false),
                                         std::make_pair("261", false)),
                         [](const testing::TestParamInfo<std::pair<const char*, bool>>& param) {
                             return std::string("Position") + param.param.first;
                         });
