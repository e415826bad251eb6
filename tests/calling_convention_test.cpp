// The host calls every entry point as cdecl and removes the arguments
// itself afterwards: an entry point that removed them too would leave the
// host's stack pointer off by their size.
#include "callee_pops.h"
#include "plugin_test.h"

TEST_F(PluginTest, EveryEntryPointLeavesItsArgumentsToTheCaller)
{
    WriteSettings("[Parameters]\nAutoDrive=On\n[SatPositions]\n3=192\n");
    const uint32_t start[4] = { 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.Window())), 0, 0 };
    EXPECT_EQ(0u, BytesPoppedByCallee(reinterpret_cast<const void*>(plugin.Start), start, sizeof start)) << "On_Start";

    char name[16];
    char* nameArgument = name;
    EXPECT_EQ(0u, BytesPoppedByCallee(reinterpret_cast<const void*>(plugin.SendDllIdName), &nameArgument, sizeof nameArgument))
        << "On_Send_Dll_ID_Name";
    EXPECT_STREQ("Tarvimotor", name);

    const uint32_t otherCommand = 1; // opens nothing
    EXPECT_EQ(0u, BytesPoppedByCallee(reinterpret_cast<const void*>(plugin.MenuSelect), &otherCommand, sizeof otherCommand))
        << "On_Menu_Select";

    const Record804 channel = MakeChannel(192);
    EXPECT_EQ(0u, BytesPoppedByCallee(reinterpret_cast<const void*>(plugin.ChannelChange), &channel, sizeof channel))
        << "On_Channel_Change";
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 03" }), host.Messages()) << "the channel record did not arrive whole";

    EXPECT_EQ(0u, BytesPoppedByCallee(reinterpret_cast<const void*>(plugin.Exit), nullptr, 0)) << "On_Exit";
    EXPECT_EQ("3", SavedParameter("Position"));
}
