// Where the stop saves the settings: wherever the platform's own write into
// the file would. Beside a program that holds the file open, or opens each
// new file for a moment; in a folder where no new file can be made; through
// a hard or a symbolic link, the file's mode kept; on a disk whose free
// space comes and goes; among copies an earlier version left behind. And
// what it never does: cut the file, leave a file beside it, or write the
// defaults over a file it could not read.
#include <stdio.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "brief_opener.h"
#include "plugin_test.h"
#include "small_filesystem.h"
#include "unix_shell.h"

namespace {

// Slot 5 linked to 192, slot 10 to 193, and a section of the user's own.
std::string UserFile(const char* position, int userKeys)
{
    std::string text = std::string("[Parameters]\r\nPosition=") + position + "\r\nSteps=1\r\nAutoDrive=On\r\n[SatPositions]\r\n";
    for (int slot = 1; slot <= 59; ++slot)
        text += std::to_string(slot) + "=" + (slot == 5 ? "0192" : slot == 10 ? "0193" : "9999") + "\r\n";
    text += "[Mine]\r\n";
    for (int key = 0; key < userKeys; ++key)
        text += "key" + std::to_string(key) + "=a value of the user's very own " + std::to_string(key) + "\r\n";
    return text;
}

const std::set<std::string> ONLY_THE_FILE = { "Tarvimotor.ini" };

} // namespace

// A program that opens each new or changed file of the folder for 300 ms
// (sharing reading and writing, not deleting), as scanners and indexers
// do: every stop saves, and no file of the plug-in is left.
TEST_F(PluginTest, AProgramOpeningEachNewOrChangedFileForAMomentLosesNoSave)
{
    WriteSettings(UserFile("3", 20));
    {
        BriefOpener opener(dir.Path());
        ASSERT_TRUE(opener.Watching()) << "the folder cannot be watched";
        for (int round = 1; round <= 3; ++round) {
            Start();
            ChangeChannel(round % 2 ? 192 : 193);
            plugin.Exit();
            host.Clear();
            EXPECT_EQ(round % 2 ? "5" : "10", SavedParameter("Position")) << "stop " << round << " was lost";
        }
        Sleep(400);
        EXPECT_GT(opener.Opened(), 0) << "the program beside it opened nothing";
    }
    EXPECT_EQ(ONLY_THE_FILE, Names(dir.Path())) << "a file of the plug-in was left beside the settings";
}

// Another program holds the file open through the whole stop (sharing
// reading and writing, not deleting): the stop saves.
TEST_F(PluginTest, AFileHeldOpenByAnotherProgramIsSaved)
{
    WriteSettings(UserFile("3", 20));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    HANDLE held = CreateFileA(SettingsPath().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position")) << "the stop was lost";
    CloseHandle(held);
    EXPECT_EQ(ONLY_THE_FILE, Names(dir.Path())) << "a file of the plug-in was left beside the settings";
}

namespace {

// Another program that holds the file open for 300 ms without sharing it.
class MomentaryHold {
public:
    explicit MomentaryHold(const std::string& file) : m_file(file)
    {
        m_held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(m_held, 5000);
    }
    ~MomentaryHold()
    {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_held);
    }
    bool Held() const { return m_opened; }

private:
    static DWORD WINAPI Run(void* self)
    {
        MomentaryHold& hold = *static_cast<MomentaryHold*>(self);
        HANDLE file = CreateFileA(hold.m_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        hold.m_opened = file != INVALID_HANDLE_VALUE;
        SetEvent(hold.m_held);
        Sleep(300);
        if (hold.m_opened)
            CloseHandle(file);
        return 0;
    }

    std::string m_file;
    HANDLE m_held = nullptr;
    HANDLE m_thread = nullptr;
    bool m_opened = false;
};

} // namespace

// Another program holds the file for a moment without sharing it, once as
// the plug-in starts and once as it stops: the plug-in waits for it, reads
// the file and saves.
TEST_F(PluginTest, AFileHeldWithoutSharingForAMomentIsWaitedFor)
{
    WriteSettings(UserFile("3", 20));
    {
        MomentaryHold hold(SettingsPath());
        ASSERT_TRUE(hold.Held());
        Start();
    }
    EXPECT_EQ(5, ChangeChannel(192)) << "the settings were not read";
    {
        MomentaryHold hold(SettingsPath());
        ASSERT_TRUE(hold.Held());
        plugin.Exit();
    }
    EXPECT_EQ("5", SavedParameter("Position")) << "the stop was lost";
    EXPECT_EQ("On", SavedParameter("AutoDrive")) << "the defaults were written";
    EXPECT_EQ(ONLY_THE_FILE, Names(dir.Path())) << "a file of the plug-in was left beside the settings";
}

// A folder in which no new file can be made (a filesystem with no inode
// left), the settings file writable: the stop saves.
TEST_F(PluginTest, AFolderWhereNoNewFileCanBeMadeStillGetsTheSave)
{
    SmallFilesystem small(dir, "size=256k,nr_inodes=24");
    if (!small.Error().empty())
        GTEST_SKIP() << "no small filesystem of its own can be mounted here (" << small.Error()
                     << "; it takes Wine run as root): a folder without new files is not tried";
    const std::string file = small.Folder() + "\\Tarvimotor.ini";
    WriteBytes(file, UserFile("3", 20));
    std::set<std::string> names = { "Tarvimotor.ini" };
    for (int n = 0; n < 100; ++n) {
        const std::string name = "full" + std::to_string(n);
        HANDLE made = CreateFileA((small.Folder() + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE)
            break;
        CloseHandle(made);
        names.insert(name);
    }
    ASSERT_EQ(INVALID_HANDLE_VALUE, CreateFileA((small.Folder() + "\\probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr))
        << "a new file can still be made";
    ASSERT_TRUE(SetCurrentDirectoryA(small.Folder().c_str()));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", IniValue(file, "Parameters", "Position")) << "the stop was lost";
    EXPECT_EQ(names, Names(small.Folder())) << "the folder changed";
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
}

// The file stays the same file: a hard link's other name has the new text
// too, a symbolic link still points at its target, which has the new text,
// and the file's mode (640) is kept.
TEST_F(PluginTest, HardAndSymbolicLinksAndTheFilesModeAreKept)
{
    if (UnixQuoted(dir.Path()).empty())
        GTEST_SKIP() << "this is not Wine: links and modes are tried through Unix";
    const std::string text = UserFile("3", 20);

    const std::string other = dir.File("other name.ini");
    WriteSettings(text);
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), SettingsPath().c_str(), nullptr));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    host.Clear();
    EXPECT_EQ("5", SavedParameter("Position"));
    EXPECT_EQ(ReadBytes(SettingsPath()), ReadBytes(other)) << "the hard link's other name was cut off";
    DeleteFileA(other.c_str());
    DeleteFileA(SettingsPath().c_str());

    const std::string target = MakeSubdir(dir, "target") + "\\real.ini";
    WriteBytes(target, text);
    const std::string link = UnixQuoted(SettingsPath());
    ASSERT_EQ("", RunUnix(dir, "ln -s " + UnixQuoted(target) + " " + link));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    host.Clear();
    EXPECT_EQ("", RunUnix(dir, "test -L " + link)) << "the symbolic link was replaced by a file";
    EXPECT_EQ("5", IniValue(target, "Parameters", "Position")) << "the link's target did not get the new text";
    ASSERT_EQ("", RunUnix(dir, "rm " + link));

    WriteSettings(text);
    ASSERT_EQ("", RunUnix(dir, "chmod 640 " + link));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    EXPECT_EQ("5", SavedParameter("Position"));
    EXPECT_EQ("", RunUnix(dir, "test \"$(stat -c %a " + link + ")\" = 640")) << "the file's mode was changed";
}

namespace {

// Fills a small filesystem to the last byte and frees it again, over and
// over, as a recording beside the settings would.
class DiskFiller {
public:
    explicit DiskFiller(const std::string& folder) : m_file(folder + "\\filler")
    {
        m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~DiskFiller()
    {
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_stop);
        DeleteFileA(m_file.c_str());
    }
    // How many times the filesystem was full.
    LONG Fulls() const { return m_fulls; }

private:
    static DWORD WINAPI Run(void* self)
    {
        static_cast<DiskFiller*>(self)->Fill();
        return 0;
    }
    void Fill()
    {
        static const char block[512] = {};
        while (WaitForSingleObject(m_stop, 0) == WAIT_TIMEOUT) {
            HANDLE file = CreateFileA(m_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                continue;
            DWORD written = 0;
            DWORD size = 0; // at most 1 MiB: where the small filesystem is gone, the disk beneath is not filled
            while (size < 1024 * 1024 && WriteFile(file, block, sizeof block, &written, nullptr) && written == sizeof block)
                size += written;
            InterlockedIncrement(&m_fulls);
            CloseHandle(file);
            DeleteFileA(m_file.c_str());
        }
    }

    std::string m_file;
    HANDLE m_stop = nullptr;
    HANDLE m_thread = nullptr;
    volatile LONG m_fulls = 0;
};

} // namespace

// A settings file of exactly 4 KiB on a 64 KiB filesystem that another
// program fills and frees over and over; every stop changes Position, from
// 5 to 10 and back, so that every other stop needs room for one byte more.
// After each stop the file is the whole old text or the whole new one.
TEST_F(PluginTest, AFullDiskWhoseRoomComesAndGoesNeverCutsTheFile)
{
    SmallFilesystem small(dir);
    if (!small.Error().empty())
        GTEST_SKIP() << "no small filesystem of its own can be mounted here (" << small.Error()
                     << "; it takes Wine run as root): a disk that fills and frees is not tried";
    std::string at5 = UserFile("5", 60);
    ASSERT_LT(at5.size(), 4096u - 40);
    const std::string last(4096 - at5.size() - 7, 'x');
    at5 += "last=" + last + "\r\n";
    ASSERT_EQ(4096u, at5.size());
    std::string at10 = at5;
    at10.replace(at10.find("Position=5"), 10, "Position=10");
    const std::string file = small.Folder() + "\\Tarvimotor.ini";
    WriteBytes(file, at5);
    ASSERT_EQ(at5, ReadBytes(file));
    ASSERT_TRUE(SetCurrentDirectoryA(small.Folder().c_str()));

    int saved = 0;
    LONG fulls = 0;
    {
        DiskFiller filler(small.Folder());
        for (int round = 1; round <= 30; ++round) {
            const bool toTen = ReadBytes(file) == at5;
            Start();
            ChangeChannel(toTen ? 193 : 192);
            plugin.Exit();
            host.Clear();
            const std::string after = ReadBytes(file);
            if (after != at5 && after != at10) {
                FAIL() << "stop " << round << ": the file was left cut or mixed, " << after.size() << " bytes, "
                       << "Position " << IniValue(file, "Parameters", "Position") << ", last key "
                       << (IniValue(file, "Mine", "last") == last ? "whole" : "lost or cut");
            }
            saved += after == (toTen ? at10 : at5);
        }
        fulls = filler.Fulls();
    }
    std::cout << "[          ] " << saved << " of 30 stops saved, the disk was full " << fulls << " times\n";
    EXPECT_GT(fulls, 30) << "the disk was hardly ever full: the test tried nothing";
    std::set<std::string> names = Names(small.Folder());
    EXPECT_EQ(ONLY_THE_FILE, names) << "a file of the plug-in was left beside the settings";
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
}

// A full name of 260 to 262 characters, longer than the profile functions
// read: the stop does not write the defaults over the user's file, which
// stays as it was.
TEST_F(PluginTest, AFileWhoseFullNameIsTooLongToReadIsNotWrittenOver)
{
    const std::string text = UserFile("3", 20);
    for (size_t length : { 260u, 261u, 262u }) {
        const size_t folderLength = length - (sizeof "\\Tarvimotor.ini" - 1);
        const std::string folder = MakeSubdir(dir, std::string(folderLength - dir.Path().size() - 1, 'y'));
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << "no current folder of " << folderLength << " characters";
        WriteBytes("Tarvimotor.ini", text);
        ASSERT_EQ(text, ReadBytes("Tarvimotor.ini"));
        Start();
        ChangeChannel(192);
        plugin.Exit();
        host.Clear();
        const std::string after = ReadBytes("Tarvimotor.ini");
        EXPECT_TRUE(after == text) << "a name of " << length << " characters: the file was written over"
                                   << (after.find("5=9999") != std::string::npos ? " with the defaults" : "");
        DeleteFileA("Tarvimotor.ini");
        ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    }
}

// The copies that the 1.1 versions made (Tvm1.tmp to Tvmffff.tmp), all
// 65,535 of them left in the folder by stops that ended half way: the stop
// saves at once and leaves them as they are.
TEST_F(PluginTest, CopiesThatEarlierStopsLeftNeitherStallNorStopTheSave)
{
    const std::string folder = MakeSubdir(dir, "viewer");
    const std::string quoted = UnixQuoted(folder);
    if (quoted.empty())
        GTEST_SKIP() << "this is not Wine: the copies are made through Unix";
    ASSERT_EQ("", RunUnix(dir, "cd " + quoted + " && seq 1 65535 | awk '{ printf \"Tvm%x.tmp\\n\", $1 }' | xargs touch"));
    ASSERT_TRUE(FileExists(folder + "\\Tvmffff.tmp") && FileExists(folder + "\\Tvm1.tmp"));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    WriteBytes(folder + "\\Tarvimotor.ini", UserFile("3", 20));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    const DWORD began = GetTickCount();
    plugin.Exit();
    const DWORD took = GetTickCount() - began;
    EXPECT_EQ("5", IniValue(folder + "\\Tarvimotor.ini", "Parameters", "Position")) << "the stop was lost";
    EXPECT_LT(took, 10000u) << "the stop took " << took << " ms";
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    EXPECT_EQ("", RunUnix(dir, "test \"$(ls " + quoted + " | wc -l)\" = 65536")) << "the folder's files changed";
    EXPECT_EQ("", RunUnix(dir, "rm -r " + quoted));
}

// A file that another program held open without sharing it while the
// plug-in started, so that it could not be read: the stop does not write
// the defaults over it.
TEST_F(PluginTest, AFileThatCouldNotBeReadAtTheStartIsNotWrittenOver)
{
    const std::string text = UserFile("3", 20);
    WriteSettings(text);
    HANDLE held = CreateFileA(SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    Start();
    CloseHandle(held);
    ChangeChannel(192);
    plugin.Exit();
    const std::string after = ReadBytes(SettingsPath());
    EXPECT_TRUE(after == text) << "the file was written over"
                               << (after.find("5=9999") != std::string::npos ? " with the defaults" : "");
}

// The settings' folder is gone by the stop: the stop writes nothing and
// makes nothing, neither the folder nor a file where the host went.
TEST_F(PluginTest, AFolderGoneByTheStopGetsNothingWritten)
{
    const std::string folder = MakeSubdir(dir, "gone");
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    WriteBytes(folder + "\\Tarvimotor.ini", UserFile("3", 20));
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    ASSERT_TRUE(DeleteFileA((folder + "\\Tarvimotor.ini").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
    plugin.Exit();
    EXPECT_FALSE(FileExists(folder)) << "the folder was made again";
    EXPECT_EQ(std::set<std::string>(), Names(dir.Path())) << "a file was written where the host went";
}
