// The common frame of a plug-in test: an empty current directory, a test
// host window, and the DLL freshly loaded (and really unloaded afterwards).
#ifndef TARVIMOTOR_PLUGIN_TEST_H
#define TARVIMOTOR_PLUGIN_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "plugin_library.h"
#include "scratch_dir.h"
#include "test_host.h"

class PluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, host.Window()) << "the test host window was not created";
        ASSERT_EQ("", plugin.Load());
    }
    void TearDown() override { EXPECT_EQ("", plugin.Unload()); }

    std::string SettingsPath() const { return dir.File("Tarvimotor.ini"); }
    void WriteSettings(const std::string& text) { WriteBytes(SettingsPath(), text); }
    void* Start() { return plugin.Start(0, host.Window(), 0, 0); }
    void StartWith(const std::string& text)
    {
        WriteSettings(text);
        Start();
    }
    // A value of the settings file as the platform reads it.
    std::string Saved(const char* section, const char* key) const { return IniValue(SettingsPath(), section, key); }
    std::string SavedParameter(const char* key) const { return Saved("Parameters", key); }
    std::string SavedSlot(int slot) const { return Saved("SatPositions", std::to_string(slot).c_str()); }
    uint8_t ChangeChannel(uint16_t satellite) { return plugin.ChannelChange(MakeChannel(satellite)); }

    ScratchDir dir;
    TestHost host;
    PluginLibrary plugin;
};

#endif
