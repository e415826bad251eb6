// Save asks the host for the tuned channel; a host that calls the plug-in
// back while it answers may stop it, stop and start it, or report a channel
// change that moves the dish. The link then goes to the instance running
// afterwards, at its Position then.
#include "config_dialog_fixture.h"
#include "freed_memory.h"
#include "settings/motor_settings.h"

namespace {

class SaveWithAHostThatCallsBack : public ConfigDialog {
protected:
    void SetUp() override
    {
        ConfigDialog::SetUp();
        host.SetTunedChannel(MakeChannel(192));
    }
    std::string ClickSave()
    {
        DialogScript script = Script();
        script.Then([](HWND dialog) { Click(dialog, ID_LINK_SAVE); }).Then(PressOk);
        return RunDialog(script);
    }
    void StopAndReuseTheMemory()
    {
        plugin.Exit();
        watch.Claim();
    }

    FreedMemoryWatch watch{ sizeof(MotorSettings) };
};

} // namespace

TEST_F(SaveWithAHostThatCallsBack, StopDuringTheQueryLinksNothingAndWritesNoFreedMemory)
{
    StartWith("[Parameters]\nPosition=7\n");
    host.CallBackDuringNext(REQ_GET_CHANNEL, [this] { StopAndReuseTheMemory(); });
    EXPECT_EQ("", ClickSave());
    ASSERT_TRUE(watch.Claimed()) << "the host did not call back";
    EXPECT_EQ("", watch.Overwritten());
    EXPECT_EQ("9999", SavedSlot(7)) << "a link made after the stop reached the file";
}

TEST_F(SaveWithAHostThatCallsBack, StopAndStartDuringTheQueryLinkOnTheNewInstance)
{
    StartWith("[Parameters]\nPosition=7\n");
    host.CallBackDuringNext(REQ_GET_CHANNEL, [this] {
        StopAndReuseTheMemory();
        Start();
    });
    EXPECT_EQ("", ClickSave());
    ASSERT_TRUE(watch.Claimed()) << "the host did not call back";
    EXPECT_EQ("", watch.Overwritten());
    plugin.Exit();
    EXPECT_EQ("0192", SavedSlot(7));
}

TEST_F(SaveWithAHostThatCallsBack, ChannelChangeDuringTheQueryLinksAtTheNewPosition)
{
    StartWith("[Parameters]\nAutoDrive=On\nPosition=7\n[SatPositions]\n5=130\n");
    host.CallBackDuringNext(REQ_GET_CHANNEL, [this] { EXPECT_EQ(5, ChangeChannel(130)); });
    EXPECT_EQ("", ClickSave());
    plugin.Exit();
    EXPECT_EQ("0192", SavedSlot(5)) << "the link did not go to the slot the dish moved to";
    EXPECT_EQ("9999", SavedSlot(7)) << "the link went to the slot the dish had left";
}
