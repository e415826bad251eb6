// How On_Exit writes the settings file: found in a folder of any name, only
// where a value differs, and never left cut, also on a full disk.
#include <stdio.h>

#include <iostream>
#include <set>
#include <vector>

#include "plugin_test.h"
#include "small_filesystem.h"
#include "unix_shell.h"

namespace {

const char LINKED_192_AT_5[] = "[Parameters]\r\nPosition=3\r\nAutoDrive=On\r\n[SatPositions]\r\n5=192\r\n";

std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

void WriteBytesW(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << "cannot write a test file";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(bytes.size(), written) << "the test file was not written whole";
}

FILETIME LastWrite(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// The whole file the plug-in writes for these values, as it writes a new
// one: the text a stop that changes nothing finds already there.
std::string FileAsWritten(const char* position, const char* autoDrive, int linkedSlot, const char* linked)
{
    std::string text = std::string("[Parameters]\nPosition=") + position + "\nSteps=1\nAutoDrive=" + autoDrive +
                       "\n[SatPositions]\n";
    for (int slot = 1; slot <= 59; ++slot)
        text += std::to_string(slot) + "=" + (slot == linkedSlot ? linked : "9999") + "\n";
    return text;
}

} // namespace

// The ANSI code page (1252 under Wine) has no letters for these names: the
// file is found there at start and written there at the stop, also when the
// host has changed its current directory meanwhile.
TEST_F(PluginTest, SettingsInAFolderNamedInLettersTheAnsiCodePageCannotWriteAreReadAndWritten)
{
    const wchar_t* names[] = { L"\u8A2D\u5B9A", L"\u03A1\u03C5\u03B8\u03BC\u03AF\u03C3\u03B5\u03B9\u03C2" };
    for (const wchar_t* name : names) {
        std::wstring folder = Wide(dir.Path()) + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
        WriteBytesW(folder + L"\\Tarvimotor.ini", LINKED_192_AT_5);
        Start();
        EXPECT_EQ(5, ChangeChannel(192)) << "the settings file in the folder was not read";
        ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
        plugin.Exit();
        std::string written = ReadBytesW(folder + L"\\Tarvimotor.ini");
        EXPECT_NE(std::string::npos, written.find("Position=5")) << "the stop did not write the file: " << written;
        EXPECT_FALSE(FileExists(SettingsPath())) << "the settings were written where the host went";
        DeleteFileA(SettingsPath().c_str());
        host.Clear();
    }
}

// What the file already says is not written again: the file keeps its
// bytes (line feeds alone, which a rewrite would not keep) and its time.
TEST_F(PluginTest, StopWithNothingChangedLeavesTheFileUntouched)
{
    const std::string text = FileAsWritten("5", "On", 5, "0192");
    WriteSettings(text);
    const FILETIME before = LastWrite(SettingsPath());
    Sleep(20);
    Start();
    EXPECT_EQ(5, ChangeChannel(192)); // the dish is taken to be at 5 already; the first Goto goes out all the same
    plugin.Exit();
    EXPECT_EQ(text, ReadBytes(SettingsPath())) << "a stop that changed nothing rewrote the file";
    const FILETIME after = LastWrite(SettingsPath());
    EXPECT_EQ(0, CompareFileTime(&before, &after)) << "a stop that changed nothing touched the file";
    EXPECT_EQ(std::set<std::string>({ "Tarvimotor.ini" }), Names(dir.Path())) << "a copy was left behind";
}

// A value that differs, or a key that is missing, is written; the rest of
// the file stays as the profile functions keep it, and no copy is left.
TEST_F(PluginTest, StopWritesTheChangedValueAndTheMissingKeysAndLeavesNoCopy)
{
    std::string text = FileAsWritten("3", "On", 5, "0192");
    text.erase(text.find("Steps=1\n"), 8);
    WriteSettings("[Mine]\nkey=value\n" + text);
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
    EXPECT_EQ("1", SavedParameter("Steps")) << "the missing key was not written";
    EXPECT_EQ("value", Saved("Mine", "key"));
    EXPECT_EQ("0192", SavedSlot(5));
    EXPECT_EQ(std::set<std::string>({ "Tarvimotor.ini" }), Names(dir.Path())) << "a copy was left behind";
}

// Lines that end in a CR alone are lines to the profile functions: the
// changed value goes into its line, so that the next start reads it.
TEST_F(PluginTest, ChangedValueOfAFileWhoseLinesEndInACrAloneIsReadAtTheNextStart)
{
    WriteSettings("[Parameters]\rPosition=3\rSteps=-4\rAutoDrive=On\r[SatPositions]\r5=192\r");
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position")) << "the file now says: " << ReadBytes(SettingsPath());
    EXPECT_EQ("252", SavedParameter("Steps"));
    EXPECT_EQ(std::string::npos, ReadBytes(SettingsPath()).find("Position=3")) << "the old line stayed beside the new";
}

// Hidden (and marked for archiving) before, hidden after: the changed file
// keeps its attributes.
TEST_F(PluginTest, ChangedFileKeepsItsAttributes)
{
    const std::string probe = dir.File("probe.ini");
    WriteBytes(probe, "[Probe]\r\n");
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_HIDDEN);
    if ((GetFileAttributesA(probe.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0)
        GTEST_SKIP() << "this file system keeps no hidden mark: there is nothing to keep";
    DeleteFileA(probe.c_str());

    WriteSettings(LINKED_192_AT_5);
    ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_HIDDEN));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position")) << "the hidden file was not written";
    EXPECT_NE(0u, GetFileAttributesA(SettingsPath().c_str()) & FILE_ATTRIBUTE_HIDDEN) << "the file lost its hidden mark";
}

// A file whose full name is as long as a name can be (MAX_PATH - 1
// characters): the change is written, and nothing is left beside it.
TEST_F(PluginTest, SettingsWhoseNameIsAsLongAsANameCanBeAreWritten)
{
    const size_t length = MAX_PATH - 1;
    const size_t folderLength = length - (sizeof "\\Tarvimotor.ini" - 1);
    const std::string folder = MakeSubdir(dir, std::string(folderLength - dir.Path().size() - 1, 'x'));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << "no folder of " << folderLength << " characters";
    const std::string file = folder + "\\Tarvimotor.ini";
    ASSERT_EQ(length, file.size());
    WriteBytes(file, LINKED_192_AT_5);
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", IniValue(file, "Parameters", "Position")) << "the change was not written";
    EXPECT_EQ(std::set<std::string>({ "Tarvimotor.ini" }), Names(folder)) << "a file was left beside the settings";
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
}

// A settings file just under 4 KiB with a section of the user's own, on a
// small filesystem with no room left, or a little: after a stop that
// changed Position the file is what it was or the whole new one, never cut,
// and nothing is left beside it. With room, the change is written.
TEST_F(PluginTest, FullDiskLeavesTheFileWhole)
{
    SmallFilesystem small(dir);
    if (!small.Error().empty())
        GTEST_SKIP() << "no small filesystem of its own can be mounted here (" << small.Error()
                     << "; it takes Wine run as root): a full disk is not tried";
    std::string text = LINKED_192_AT_5;
    text += "[Mine]\r\n";
    for (int key = 0; key < 97; ++key)
        text += "key" + std::to_string(key) + "=a value of the user's very own " + std::to_string(key) + "\r\n";
    ASSERT_LT(text.size(), 4096u);
    ASSERT_GT(text.size(), 3900u);
    const std::string file = small.Folder() + "\\Tarvimotor.ini";

    for (DWORD free : { 0u, 1000u, 4096u, 8192u, 60000u }) {
        ASSERT_TRUE(SetCurrentDirectoryA(small.Folder().c_str()));
        SetFileAttributesA((small.Folder() + "\\filler").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((small.Folder() + "\\filler").c_str());
        WriteBytes(file, text);
        ASSERT_EQ(text, ReadBytes(file));
        if (free < 60000u) {
            small.FillLeaving(free);
        }
        Start();
        EXPECT_EQ(5, ChangeChannel(192));
        plugin.Exit();
        host.Clear();
        const std::string after = ReadBytes(file);
        if (after != text) {
            EXPECT_EQ("5", IniValue(file, "Parameters", "Position")) << free << " bytes free: the file changed, but not whole";
            std::vector<int> lost;
            for (int key = 0; key < 97; ++key) {
                if (IniValue(file, "Mine", ("key" + std::to_string(key)).c_str()) !=
                    "a value of the user's very own " + std::to_string(key))
                    lost.push_back(key);
            }
            EXPECT_TRUE(lost.empty()) << free << " bytes free: " << lost.size() << " of the user's 97 keys are lost, from key "
                                      << (lost.empty() ? 0 : lost.front());
        }
        if (free == 60000u) {
            EXPECT_EQ("5", IniValue(file, "Parameters", "Position")) << "with room, the change was not written";
        }
        std::set<std::string> names = Names(small.Folder());
        names.erase("filler");
        EXPECT_EQ(std::set<std::string>({ "Tarvimotor.ini" }), names) << free << " bytes free: a copy was left behind";
    }
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
}

namespace {

// A settings file with every key of the plug-in and a section of the
// user's own: Position and the slots as given (slot 0 unused), Steps 1,
// Auto Drive on.
std::string FileWith(int position, const std::vector<int>& slots, int userKeys)
{
    std::string text = "[Mine]\r\n";
    for (int key = 0; key < userKeys; ++key)
        text += "key" + std::to_string(key) + "=a value of the user's very own " + std::to_string(key) + "\r\n";
    text += "[Parameters]\r\nPosition=" + std::to_string(position) + "\r\nSteps=1\r\nAutoDrive=On\r\n[SatPositions]\r\n";
    for (int slot = 1; slot <= 59; ++slot) {
        char value[8];
        snprintf(value, sizeof value, "%04d", slots[slot]);
        text += std::to_string(slot) + "=" + value + "\r\n";
    }
    return text;
}

// The file a stop of a plug-in that read `started` gives where the file
// now says `now`: every value of the plug-in written into it, as the
// profile functions write them.
std::string StoppedOver(const std::string& folder, const std::string& now, int position, const std::vector<int>& slots)
{
    const std::string file = folder + "\\expected.ini";
    WriteBytes(file, now);
    WritePrivateProfileStringA("Parameters", "Position", std::to_string(position).c_str(), file.c_str());
    for (int slot = 1; slot <= 59; ++slot) {
        char value[8];
        snprintf(value, sizeof value, "%04d", slots[slot]);
        WritePrivateProfileStringA("SatPositions", std::to_string(slot).c_str(), value, file.c_str());
    }
    std::string text = ReadBytes(file);
    DeleteFileA(file.c_str());
    return text;
}

// A second host in a process of its own (settings_stopper), and the
// events that lead it.
class StopperProcess {
public:
    // go and end: the events that stop the plug-in in every host and end
    // every host.
    StopperProcess(const std::string& folder, const std::string& events, const char* name, HANDLE go, HANDLE end)
        : m_go(go), m_end(end)
    {
        const std::string own = events + "-" + name;
        m_start = CreateEventA(nullptr, FALSE, FALSE, (own + "-start").c_str());
        m_started = CreateEventA(nullptr, FALSE, FALSE, (own + "-started").c_str());
        m_done = CreateEventA(nullptr, FALSE, FALSE, (own + "-done").c_str());
        std::wstring line = Utf16("\"" + ProgramDir() + "settings_stopper.exe\" \"" + folder + "\" " + events + " " + name);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
        }
    }
    ~StopperProcess()
    {
        if (m_process != nullptr) {
            SetEvent(m_end);
            SetEvent(m_go);
            if (WaitForSingleObject(m_process, 20000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "a second host did not end";
                TerminateProcess(m_process, 1);
            }
            CloseHandle(m_process);
        }
        CloseHandle(m_start);
        CloseHandle(m_started);
        CloseHandle(m_done);
    }
    bool Running() const { return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // Starts the plug-in there; true once it has read the settings.
    bool Start()
    {
        SetEvent(m_start);
        return Wait(m_started);
    }
    // True once its stop has returned.
    bool Stopped() { return Wait(m_done); }
    DWORD Status() const
    {
        DWORD status = 0;
        GetExitCodeProcess(m_process, &status);
        return status;
    }

private:
    bool Wait(HANDLE event)
    {
        HANDLE either[2] = { event, m_process };
        return WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
    }

    HANDLE m_go;
    HANDLE m_end;
    HANDLE m_start = nullptr;
    HANDLE m_started = nullptr;
    HANDLE m_done = nullptr;
    HANDLE m_process = nullptr;
};

} // namespace

// Two hosts in two processes stop at one moment, round after round. Each
// read other settings at its start: both moved the dish to slot 7 and
// linked slots 21 to 39 alike, one linked slots 1 to 20 as well, the other
// slots 40 to 59; meanwhile the file went back to its first text. After
// the two stops the file is the whole of one stop or the whole of the
// other (the other's changes lost, as when one host stops after the
// other), every key of the user's kept, and no copy is left.
TEST_F(PluginTest, TwoHostsStoppingAtOneMomentLeaveOneWholeFile)
{
    const int rounds = 10; // two stops not kept apart mix the file in the first
    const int userKeys = 300; // a file of some 12 KB: each write takes a while
    std::vector<int> first(60, 9999), shared(60, 9999), one(60, 9999), other(60, 9999);
    for (int slot = 21; slot <= 39; ++slot)
        shared[slot] = one[slot] = other[slot] = 700 + slot;
    for (int slot = 1; slot <= 20; ++slot)
        one[slot] = 100 + slot;
    for (int slot = 40; slot <= 59; ++slot)
        other[slot] = 200 + slot;
    const std::string firstText = FileWith(3, first, userKeys);
    const std::string oneText = FileWith(7, one, userKeys);
    const std::string otherText = FileWith(7, other, userKeys);
    const std::string helper = MakeSubdir(dir, "expected");
    const std::string oneStopped = StoppedOver(helper, firstText, 7, one);
    const std::string otherStopped = StoppedOver(helper, firstText, 7, other);
    ASSERT_NE(oneStopped, otherStopped);
    ASSERT_EQ(oneStopped, StoppedOver(helper, otherStopped, 7, one)) << "one stop after the other is not that stop's whole file";
    ASSERT_EQ(otherStopped, StoppedOver(helper, oneStopped, 7, other)) << "one stop after the other is not that stop's whole file";
    RemoveDirectoryA(helper.c_str());

    const std::string events = "tarvimotor-stoppers-" + std::to_string(GetCurrentProcessId());
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (events + "-go").c_str());
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, (events + "-end").c_str());
    ASSERT_NE(nullptr, go);
    ASSERT_NE(nullptr, end);
    {
        StopperProcess hostOne(dir.Path(), events, "one", go, end);
        StopperProcess hostOther(dir.Path(), events, "other", go, end);
        ASSERT_TRUE(hostOne.Running() && hostOther.Running()) << "the second hosts did not start";
        int oneWon = 0, otherWon = 0;
        for (int round = 1; round <= rounds; ++round) {
            WriteBytes(SettingsPath(), oneText);
            ASSERT_TRUE(hostOne.Start()) << "round " << round << ": a host did not start, status " << hostOne.Status();
            WriteBytes(SettingsPath(), otherText);
            ASSERT_TRUE(hostOther.Start()) << "round " << round << ": a host did not start, status " << hostOther.Status();
            WriteBytes(SettingsPath(), firstText);
            SetEvent(go);
            ASSERT_TRUE(hostOne.Stopped()) << "round " << round << ": a stop did not return, status " << hostOne.Status();
            ASSERT_TRUE(hostOther.Stopped()) << "round " << round << ": a stop did not return, status " << hostOther.Status();
            ResetEvent(go);
            const std::string after = ReadBytes(SettingsPath());
            oneWon += after == oneStopped;
            otherWon += after == otherStopped;
            if (after != oneStopped && after != otherStopped) {
                int lost = 0;
                for (int key = 0; key < userKeys; ++key)
                    lost += IniValue(SettingsPath(), "Mine", ("key" + std::to_string(key)).c_str()) == "<none>";
                std::string slots;
                for (int slot : { 1, 20, 21, 39, 40, 59 })
                    slots += " " + std::to_string(slot) + "=" + SavedSlot(slot);
                FAIL() << "round " << round << ": the two stops left a mix of " << after.size() << " bytes, Position "
                       << SavedParameter("Position") << ", slots" << slots << ", " << lost << " of the user's "
                       << userKeys << " keys lost";
            }
            EXPECT_EQ(std::set<std::string>({ "Tarvimotor.ini" }), Names(dir.Path()))
                << "round " << round << ": a copy was left behind";
        }
        std::cout << "[          ] of " << rounds << " rounds, the stop that linked slots 1 to 20 was left in "
                  << oneWon << ", the other in " << otherWon << "\n";
    }
    CloseHandle(go);
    CloseHandle(end);
}
