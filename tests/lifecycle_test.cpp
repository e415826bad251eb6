// Starting, stopping and naming the plug-in, and calls the host makes out of
// order.
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include "failing_allocation.h"
#include "motor/motor_control.h"
#include "plugin_test.h"
#include "settings/motor_settings.h"

namespace {

const char LINKED_192_AT_3[] = "[Parameters]\nAutoDrive=On\n[SatPositions]\n3=192\n";

// Bytes in use on the C runtime's heap, which the plug-in shares with the
// host. Allocates nothing itself.
size_t HeapInUse()
{
    _HEAPINFO entry;
    entry._pentry = nullptr;
    size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    }
    return used;
}

} // namespace

TEST_F(PluginTest, NameIsElevenBytesAndNothingBeyondEvenBeforeStart)
{
    char buffer[32];
    memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(11u, plugin.SendDllIdName(buffer));
    EXPECT_EQ(0, memcmp(buffer, "Tarvimotor\0", 11));
    for (size_t i = 11; i < sizeof buffer; ++i)
        EXPECT_EQ(static_cast<char>(0xCC), buffer[i]) << "byte " << i << " was written";
}

TEST_F(PluginTest, NameIntoNoBufferWritesNothing)
{
    EXPECT_EQ(0u, plugin.SendDllIdName(nullptr));
}

TEST_F(PluginTest, StartReturnsTheSettingsObject)
{
    WriteSettings("[Parameters]\nPosition=7\nSteps=5\nAutoDrive=On\n[SatPositions]\n4=192\n");
    const MotorSettings* settings = static_cast<const MotorSettings*>(Start());
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(7, settings->GetPosition());
    EXPECT_EQ(5, settings->GetSteps());
    EXPECT_TRUE(settings->GetAutoDrive());
    EXPECT_EQ(4, settings->FindSlot(192));
    plugin.Exit();
}

TEST_F(PluginTest, ExitWritesTheFileEvenWhenNothingChanged)
{
    WriteSettings("[Parameters]\nPosition=7\n");
    Start();
    plugin.Exit();
    EXPECT_EQ("7", SavedParameter("Position"));
    EXPECT_EQ("1", SavedParameter("Steps"));
    EXPECT_EQ("Off", SavedParameter("AutoDrive"));
    EXPECT_EQ("9999", SavedSlot(59));
}

TEST_F(PluginTest, UnloadWithoutExitWritesNothing)
{
    Start();
    ASSERT_EQ("", plugin.Unload());
    EXPECT_FALSE(FileExists(SettingsPath()));
}

TEST_F(PluginTest, RestartReadsWhatExitWroteAndKeepsTheFirstGotoDone)
{
    StartWith(LINKED_192_AT_3);
    EXPECT_EQ(3, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("3", SavedParameter("Position"));

    host.Clear();
    Start();
    EXPECT_EQ(0, ChangeChannel(192)) << "the dish is at 3 and the first Goto was already sent";
    EXPECT_TRUE(host.Messages().empty());
    plugin.Exit();
}

TEST_F(PluginTest, CallsBeforeStartAndAfterExitDoNothing)
{
    EXPECT_EQ(0, ChangeChannel(192));
    plugin.MenuSelect(40700);
    plugin.Exit();
    EXPECT_FALSE(FileExists(SettingsPath())) << "On_Exit before On_Start wrote a file";

    StartWith(LINKED_192_AT_3);
    plugin.Exit();
    DeleteFileA(SettingsPath().c_str());
    EXPECT_EQ(0, ChangeChannel(192));
    plugin.MenuSelect(40700);
    plugin.Exit();
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_FALSE(FileExists(SettingsPath())) << "a second On_Exit wrote the file again";
}

TEST_F(PluginTest, SecondStartFinishesTheRunningInstanceFirst)
{
    StartWith(LINKED_192_AT_3);
    EXPECT_EQ(3, ChangeChannel(192));
    Start(); // no On_Exit in between
    EXPECT_EQ("3", SavedParameter("Position")) << "the first instance's settings were not written";
    host.Clear();
    EXPECT_EQ(0, ChangeChannel(192)) << "the new instance did not read Position 3";
    EXPECT_TRUE(host.Messages().empty());
    plugin.Exit();
}

TEST_F(PluginTest, SettingsGoBackToTheDirectoryTheyWereReadFrom)
{
    StartWith(LINKED_192_AT_3);
    std::string other = MakeSubdir(dir, "elsewhere");
    ASSERT_TRUE(SetCurrentDirectoryA(other.c_str()));
    EXPECT_EQ(3, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("3", SavedParameter("Position")) << "the changes did not reach the file that was read";
    EXPECT_FALSE(FileExists(other + "\\Tarvimotor.ini")) << "a settings file was written in the new directory";
}

TEST_F(PluginTest, RepeatedStartAndStopLeaveTheHeapInUseWhereItWas)
{
    const size_t probeSize = 100000;
    size_t beforeProbe = HeapInUse();
    void* probe = malloc(probeSize);
    ASSERT_NE(nullptr, probe);
    ASSERT_GE(HeapInUse(), beforeProbe + probeSize) << "the heap walk does not see the C runtime's blocks";
    free(probe);

    StartWith(LINKED_192_AT_3);
    plugin.Exit(); // what the platform keeps for good after a first use
    // Read-only: the stops free the objects without the file's writes,
    // which take most of a stop's time under Wine.
    ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));
    const size_t before = HeapInUse();
    for (int round = 0; round < 20; ++round) {
        Start();
        plugin.Exit();
    }
    EXPECT_EQ(before, HeapInUse()) << "20 starts and stops left memory in use";
}

// Memory runs out for one of the two objects at the start: with one object
// only, the plug-in acts as stopped (it sends nothing, opens no dialog and
// changes nothing) until the host stops it; a settings object that was
// made is written back then, and the next start works.
struct OutOfMemoryCase {
    const char* name;
    bool settingsMade; // else the positioner command object was made
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartOutOfMemory : public PluginTest, public testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(StartOutOfMemory, LeavesThePluginStoppedUntilTheNextStart)
{
    const bool settingsMade = GetParam().settingsMade;
    WriteSettings(LINKED_192_AT_3);
    void* started = nullptr;
    {
        FailingAllocation failing(plugin.Module(), settingsMade ? sizeof(MotorControl) : sizeof(MotorSettings));
        ASSERT_TRUE(failing.InPlace()) << "the DLL's malloc was not replaced";
        started = Start();
        ASSERT_TRUE(failing.Failed()) << "the object was not allocated through malloc";
    }
    EXPECT_EQ(settingsMade, started != nullptr) << "On_Start returns the settings object, or null";
    ASSERT_TRUE(DeleteFileA(SettingsPath().c_str()));
    EXPECT_EQ(0, ChangeChannel(192));
    plugin.MenuSelect(40700); // opens nothing: a dialog would wait here until the time limit
    EXPECT_TRUE(host.Messages().empty());
    plugin.Exit();
    EXPECT_EQ(settingsMade, FileExists(SettingsPath())) << "the settings made were not written back, or others were";

    WriteSettings(LINKED_192_AT_3);
    EXPECT_NE(nullptr, Start());
    EXPECT_EQ(3, ChangeChannel(192)) << "the next start does not run";
    EXPECT_EQ(std::vector<std::string>({ "E0 31 6B 03" }), host.Messages());
    plugin.Exit();
}

const OutOfMemoryCase OUT_OF_MEMORY_CASES[] = {
    { "SettingsMadeMotorNot", true },
    { "MotorMadeSettingsNot", false },
};

INSTANTIATE_TEST_SUITE_P(Objects, StartOutOfMemory, testing::ValuesIn(OUT_OF_MEMORY_CASES),
                         [](const testing::TestParamInfo<OutOfMemoryCase>& param) { return std::string(param.param.name); });
