// The tests' way into the plug-in's import table: a replacement sees every
// call the DLL makes there, and the original is back afterwards.
#include "module_imports.h"
#include "plugin_test.h"

namespace {

// Plain globals, because the replacement is called by the DLL as an ordinary function and has no
// object of its own to keep its state in.
int s_fullPathCalls = 0;
const ReplacedImport* s_fullPath = nullptr;

DWORD WINAPI CountedGetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* file)
{
    ++s_fullPathCalls;
    return Original<decltype(&GetFullPathNameW)>(*s_fullPath)(name, size, buffer, file);
}

} // namespace

TEST_F(PluginTest, AReplacedImportSeesThePluginsCallsAndPassesThemOn)
{
    WriteSettings("[Parameters]\nSteps=5\n");
    s_fullPathCalls = 0;
    {
        ReplacedImport fullPath(plugin.Module(), "GetFullPathNameW", reinterpret_cast<void*>(&CountedGetFullPathNameW));
        // Set before Start, since the replacement reads the original's address through this
        // pointer on its first call.
        s_fullPath = &fullPath;
        ASSERT_TRUE(fullPath.Replaced()) << "the DLL's import of GetFullPathNameW was not found";
        Start();
        plugin.Exit();
        s_fullPath = nullptr;
    }
    EXPECT_GT(s_fullPathCalls, 0) << "the replacement saw no call of the DLL";
    EXPECT_EQ("5", SavedParameter("Steps")) << "the calls passed on did not do their work";
    // Taken once the block has ended and the destructor has run; a further start and stop must
    // leave this count unchanged.
    int seen = s_fullPathCalls;
    Start();
    plugin.Exit();
    EXPECT_EQ(seen, s_fullPathCalls) << "the original was not put back";
}

TEST_F(PluginTest, AFunctionTheDllDoesNotImportIsNotReplaced)
{
    // The null replacement is never stored: the lookup finds no entry, so the constructor returns
    // first and Original() stays null.
    ReplacedImport none(plugin.Module(), "NoSuchFunctionAnywhere", nullptr);
    EXPECT_FALSE(none.Replaced());
    EXPECT_EQ(nullptr, none.Original());
}
