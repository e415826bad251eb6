// Asking the host for the channel now tuned.
#include <gtest/gtest.h>

#include <string.h>

#include "plugin/globals.h"
#include "soiled_stack.h"
#include "test_host.h"
#include "ui/current_sat.h"

namespace {

class CurrentSat : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, host.Window());
        g_hostWindow = host.Window();
    }
    // Runs before the member host is destroyed, so the global never keeps the handle of a window
    // already gone.
    void TearDown() override { g_hostWindow = nullptr; }
    TestHost host;
};

} // namespace

TEST_F(CurrentSat, ReturnsTheSatelliteOfTheTunedChannel)
{
    // Two different values: an answer taken from the second, 0xEE, would fail.
    host.SetTunedChannel(MakeChannel(0x1234, 0xEE));
    EXPECT_EQ(0x1234, QueryCurrentSat());
    EXPECT_EQ(1, host.ChannelQueries());
}

TEST_F(CurrentSat, HostThatWritesNothingGivesZeroNotStackGarbage)
{
    host.SetAnswersChannelQuery(false);
    // Directly before the query, as another call between them could overwrite the stack left
    // behind.
    SoilStack();
    EXPECT_EQ(0, QueryCurrentSat());
    // Without this, a zero returned without asking the host would pass too.
    EXPECT_EQ(1, host.ChannelQueries());
}
