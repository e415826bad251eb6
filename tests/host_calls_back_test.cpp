// A host that calls the plug-in back while it handles the plug-in's Goto:
// it stops the plug-in, stops and starts it, or reports the next channel
// change before the plug-in's SendMessageA has returned.
#include "freed_memory.h"
#include "plugin_test.h"
#include "settings/motor_settings.h"

namespace {

const char LINKED[] = "[Parameters]\nAutoDrive=On\nPosition=1\n[SatPositions]\n3=192\n4=130\n";

class HostCallsBack : public PluginTest {
protected:
    // The host stops the plug-in and its own allocations take the memory
    // that the settings object held.
    void StopAndReuseTheMemory()
    {
        plugin.Exit();
        watch.Claim();
    }

    FreedMemoryWatch watch{ sizeof(MotorSettings) };
};

} // namespace

TEST_F(HostCallsBack, StopDuringTheGotoWritesNothingAfterwardsAndKeepsTheNewPosition)
{
    StartWith(LINKED);
    host.CallBackDuringNext(REQ_SEND_DISEQC, [this] { StopAndReuseTheMemory(); });
    ChangeChannel(192);
    ASSERT_TRUE(watch.Claimed()) << "the host did not call back";
    EXPECT_EQ("", watch.Overwritten());
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 03" }), host.Messages());
    EXPECT_EQ("3", SavedParameter("Position")) << "the stop did not save the slot the dish was sent to";
}

TEST_F(HostCallsBack, StopAndStartDuringTheGotoLeaveOnlyTheNewInstance)
{
    StartWith(LINKED);
    host.CallBackDuringNext(REQ_SEND_DISEQC, [this] {
        StopAndReuseTheMemory();
        Start();
    });
    ChangeChannel(192);
    ASSERT_TRUE(watch.Claimed()) << "the host did not call back";
    EXPECT_EQ("", watch.Overwritten());
    EXPECT_EQ(0, ChangeChannel(192)) << "the new instance does not know the dish is at slot 3";
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 03" }), host.Messages());
    plugin.Exit();
    EXPECT_EQ("3", SavedParameter("Position"));
}

TEST_F(HostCallsBack, ChannelChangeDuringTheGotoLeavesPositionAtTheLastGoto)
{
    StartWith(LINKED);
    host.CallBackDuringNext(REQ_SEND_DISEQC, [this] { EXPECT_EQ(4, ChangeChannel(130)); });
    EXPECT_EQ(3, ChangeChannel(192));
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 03", "E0 31 6B 04" }), host.Messages());
    plugin.Exit();
    EXPECT_EQ("4", SavedParameter("Position")) << "Position is not where the dish was sent last";
}
