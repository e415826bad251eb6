// The simulator run as a user runs it: the demo session, and scripts with
// a bad line, which stop with the file, the line and what was expected,
// while the plug-in still gets On_Exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "scratch_dir.h"
#include "signal.h"

namespace {

// Runs simhost.exe as a separate process and checks its exit status, its two output streams and
// the files it leaves. A test writes its script, channel list or settings file into its own
// scratch directory, RunSimhost starts the program there and waits, and ProgramRun brings back
// what it said. The fixture's RunScript covers the usual case, a script with the working directory
// "work", which later runs in the same test find as the earlier ones left it. Most groups are
// tables of cases run by one parameterised test, which looks for exact pieces of text.
struct ProgramRun {
    // Stays at this value when the program does not start, so that no comparison with an expected
    // status of 0 to 3 can succeed by accident.
    DWORD status = 0xFFFFFFFF;
    // err also carries the words of RunSimhost itself when the program did not start or finish.
    // With oneStream both streams are in out.
    std::string out, err;
};

// Creates the file, or empties one left by an earlier run in the same directory, so a test that
// runs the simulator twice reads only the second run's text. The handle must be inheritable, or
// the child could not write through it. The caller closes it.
HANDLE Inheritable(const std::string& path)
{
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

// What the simulator wrote, once it has ended. Read as the only one that
// has the file open: a process that still holds it for writing (see
// RunSimhost) is a fault to see, with the Windows error.
std::string ReadOutput(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The failure is returned as if it were output. It then shows up in the message of whatever
    // comparison fails, with the path and the error number, instead of looking like a program that
    // said nothing.
    if (file == INVALID_HANDLE_VALUE)
        return "<" + path + " cannot be read: Windows error " + std::to_string(GetLastError()) + ">";
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

struct RunOptions {
    const char* input = nullptr; // standard input, else an empty one
    std::string startIn;         // the folder it starts in, else the scratch directory
    bool oneStream = false;      // standard error into out, in the order written
};

// Runs simhost.exe on the DLL under test (a --plugin in the arguments comes
// later and wins) with the arguments; its output goes to files of the
// scratch directory.
ProgramRun RunSimhost(const ScratchDir& dir, const std::string& arguments, const RunOptions& options = RunOptions())
{
    // The first program that needs the desktop window while no other one
    // uses the desktop starts Wine's explorer.exe for it, and hands it a copy
    // of its own stderr; explorer stays until a second after the desktop's
    // last user has gone. Were that program the simulator, explorer would
    // still hold err.txt open for writing once the simulator has ended, and
    // reading it would fail. So this program takes the desktop first and
    // keeps it while the simulator runs.
    GetDesktopWindow();
    ProgramRun run;
    // The names are the same for every run, so a second run overwrites the first one's files. That
    // is harmless because the output has been read into memory by the time RunSimhost returns.
    std::string outPath = dir.File("out.txt"), errPath = dir.File("err.txt"), inPath = dir.File("in.txt");
    // The input file is written even when no input is given. A run with "-" then meets the end of
    // its input at once and finishes, where an inherited console would leave it waiting for
    // somebody to type.
    WriteBytes(inPath, options.input ? options.input : "");
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING, 0, nullptr);
    si.hStdOutput = Inheritable(outPath);
    // For one stream the very same handle is used twice, so both streams share one file position
    // and their texts stand in the order written. Opening the file a second time would give each
    // stream its own position, and they would overwrite each other.
    si.hStdError = options.oneStream ? si.hStdOutput : Inheritable(errPath);
    PROCESS_INFORMATION pi;
    // The DLL under test is named first and the test's arguments follow, which lets a test put in
    // its own --plugin. The paths are quoted because they may hold blanks.
    std::wstring line = Utf16("\"" + ProgramDir() + "simhost.exe\" --plugin \"" + PluginPath() + "\" " + arguments);
    std::wstring startIn = Utf16(options.startIn.empty() ? dir.Path() : options.startIn);
    // CreateProcessW may change the command line in place, so it gets the string's own buffer and
    // not a constant. Inheriting handles must be switched on here as well as in the security
    // attributes, or the child would have no standard streams.
    BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, startIn.c_str(), &si, &pi);
    // These are this process's own copies. They must be closed before ReadOutput, which opens the
    // files without sharing them for writing and would fail as long as a handle for writing is
    // open here.
    CloseHandle(si.hStdInput);
    CloseHandle(si.hStdOutput);
    // With one stream the error handle is the output handle, which has just been closed.
    if (!options.oneStream)
        CloseHandle(si.hStdError);
    if (!started) {
        run.err = "simhost.exe did not start";
        return run;
    }
    // Virtual time costs no real waiting, so a minute is ample, and a longer run counts as hung.
    // Tests with huge input rely on this limit to tell a slow method from a quick one.
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        run.err = "simhost.exe did not finish";
    }
    GetExitCodeProcess(pi.hProcess, &run.status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    run.out = ReadOutput(outPath);
    // Added to, not assigned, so that "did not finish" stays in front of what the program had
    // written.
    if (!options.oneStream)
        run.err += ReadOutput(errPath);
    return run;
}

// The search goes on one character after each find, so overlapping places count too: "aa" is in
// "aaa" twice. Finds that share a line break are therefore not lost either.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The output as lines end in it on every platform: "\n".
std::string Lines(const std::string& text)
{
    std::string lines;
    // Every carriage return is dropped, not just those before a line feed. Expected texts that run
    // over several lines can then be written with "\n" alone.
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

// Each test has a scratch directory of its own, so settings and stored slots do not pass from one
// test to another.
class Simhost : public testing::Test {
protected:
    // Runs without --fresh. A second call in the same test replaces the script but finds the
    // plug-in's settings and the dish's slots of the first call in "work", which the tests of kept
    // settings depend on.
    ProgramRun RunScript(const std::string& script)
    {
        WriteBytes(dir.File("script.txt"), script);
        return RunSimhost(dir, "--workdir \"" + dir.File("work") + "\" \"" + dir.File("script.txt") + "\"");
    }
    ScratchDir dir;
};

struct BadLine {
    // Becomes the last part of the test's name, so it must be made of letters and digits and
    // differ from the other titles in its table.
    const char* title;
    const char* script;
    const char* error; // what stderr must hold
};

// gtest prints a parameter through this operator. Without it a failure would show the bytes of the
// struct, that is, pointers, in place of the title.
std::ostream& operator<<(std::ostream& out, const BadLine& c) { return out << c.title; }

const BadLine BAD_LINES[] = {
    { "UnknownCommand", "zap Alpha One\n\njump 3\n",
      "script.txt:3: unknown command \"jump\" (expected one of: zap, wait, signal, open, press, type, tick, untick, "
      "close, pause, help, quit; help lists them)" },
    { "UnknownChannel", "zap Nowhere\n", "script.txt:1: zap: unknown channel \"Nowhere\" (expected one of: Alpha One," },
    { "MissingChannel", "zap\n", "script.txt:1: zap: expected a channel name" },
    { "MissingNumber", "# wait a bit\nwait\n", "script.txt:2: wait: expected a number of seconds from 0 to 86400, got \"\"" },
    { "NotANumber", "wait soon\n", "script.txt:1: wait: expected a number of seconds from 0 to 86400, got \"soon\"" },
    { "ButtonWithoutDialog", "press Store\n", "script.txt:1: press: the configuration dialog is not open (expected \"open\" first)" },
    { "UnknownButton", "open\npress Launch\n", "script.txt:2: press: no button \"Launch\" in the dialog (expected one of: OK, Drive / East," },
    { "AmbiguousButton", "open\npress East\n", "script.txt:2: press: \"East\" is more than one button: say Drive / East or Drive - Steps / East" },
    { "UnknownBox", "open\ntype Volume 3\n", "script.txt:2: type: no box \"Volume\" in the dialog (expected one of: Drive - Steps, Position)" },
    { "UnknownCheckBox", "open\ntick Mute\n", "script.txt:2: tick: no check box \"Mute\" in the dialog (expected one of: Auto Drive)" },
    { "PartOfACheckBoxName", "open\ntick Auto\n", "script.txt:2: tick: no check box \"Auto\" in the dialog (expected one of: Auto Drive)" },
    { "OpenTwice", "open\nopen\n", "script.txt:2: open: the configuration dialog is open already" },
    { "CloseBeforeOpen", "close\n", "script.txt:1: close: the configuration dialog is not open (expected \"open\" first)" },
    { "SignalWithAWordAfterIt", "zap Alpha One\nsignal x\n", "script.txt:2: signal: expected nothing after it" },
};

class SimhostBadLine : public Simhost, public testing::WithParamInterface<BadLine> {};

} // namespace

TEST_P(SimhostBadLine, StopsWithFileLineAndWhatWasExpected)
{
    ProgramRun run = RunScript(GetParam().script);
    // Status 2 stands for something wrong in what the user gave, such as a script line or an
    // option, while a plug-in that cannot be loaded gives 1.
    EXPECT_EQ(2u, run.status);
    EXPECT_NE(std::string::npos, run.err.find(GetParam().error)) << run.err;
    // The session stops at the bad line but is still closed in order. On_Exit and the settings
    // file in "work" show that the plug-in had its chance to save.
    EXPECT_NE(std::string::npos, run.out.find("On_Exit")) << "the plug-in did not get On_Exit";
    EXPECT_TRUE(FileExists(dir.File("work\\Tarvimotor.ini"))) << "the plug-in's settings were not written";
}

INSTANTIATE_TEST_SUITE_P(Scripts, SimhostBadLine, testing::ValuesIn(BAD_LINES),
                         [](const testing::TestParamInfo<BadLine>& param) { return std::string(param.param.title); });

TEST_F(Simhost, BadLineRunsNothingOfItselfAndNothingAfterIt)
{
    // "Bravo" is the start of a channel's name but not a whole one, so it must not be completed to
    // "Bravo News". The third line would be a valid zap; a count of 1 shows that neither it nor
    // the bad line tuned anything.
    ProgramRun run = RunScript("zap Alpha One\nzap Bravo\nzap Bravo News\n");
    EXPECT_EQ(2u, run.status);
    EXPECT_EQ(1u, Count(run.out, "channel \"")) << run.out;
}

TEST_F(Simhost, MissingEntryPointIsNamed)
{
    // This --plugin comes after the one RunSimhost puts in and replaces it. The "-" asks for
    // commands from standard input, which is empty here.
    ProgramRun run = RunSimhost(dir, "--plugin \"" + ProgramDir() + "broken_plugin.dll\" -");
    EXPECT_EQ(1u, run.status);
    EXPECT_NE(std::string::npos, run.err.find("lacks the entry point On_Channel_Change")) << run.err;
}

TEST_F(Simhost, DemoTurnsTheDishOnlyWhenTheSatelliteChanges)
{
    // --fresh makes the counts below independent of anything kept from before, and the demo script
    // is taken from the folder the programs are in.
    ProgramRun run = RunSimhost(dir, "--fresh --workdir \"" + dir.File("work") + "\" \"" + ProgramDir() + "simhost-demo.txt\"");
    ASSERT_EQ(0u, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_NE(std::string::npos, run.out.find("working directory: " + dir.File("work")));
    // The bytes are matched without the slot number that follows them, so Gotos to either slot
    // count. Their targets are told apart by the three "reached slot" lines: slot 1 twice and slot
    // 2 once.
    EXPECT_EQ(3u, Count(run.out, "DiSEqC E0 31 6B")) << "three Gotos: to 19.2E, 13.0E and back";
    EXPECT_EQ(2u, Count(run.out, "Store slot"));
    EXPECT_EQ(2u, Count(run.out, "reached slot 1"));
    EXPECT_EQ(1u, Count(run.out, "reached slot 2"));
    EXPECT_NE(std::string::npos, run.out.find("slot 1 linked to 19.2E (0192)"));
    EXPECT_NE(std::string::npos, run.out.find("slot 2 linked to 13.0E (0130)"));
    // An exclamation mark and a blank open the simulator's remark on a message it finds fault
    // with, so a clean demo has none.
    EXPECT_EQ(0u, Count(run.out, "! ")) << "a message was malformed";
}

TEST_F(Simhost, PathsAreTakenFromTheFolderItWasStartedIn)
{
    std::string dll = PluginPath();
    RunOptions options;
    // Starting in the DLL's own folder makes the bare name "Tarvimotor.dll" enough. The output
    // must still give the full path, which proves where the name was looked up.
    options.startIn = dll.substr(0, dll.find_last_of("\\/"));
    WriteBytes(dir.File("script.txt"), "zap Alpha One\n");
    ProgramRun run = RunSimhost(dir, "--plugin Tarvimotor.dll --workdir \"" + dir.File("work") + "\" \"" + dir.File("script.txt") + "\"", options);
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("plug-in \"Tarvimotor\" from " + dll)) << run.out;

    // Now both the working directory and the script are relative to the scratch directory. Had
    // "work" been taken from elsewhere, the settings file would not turn up at the full path
    // checked below.
    options.startIn = dir.Path();
    run = RunSimhost(dir, "--workdir work script.txt", options);
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_TRUE(FileExists(dir.File("work\\Tarvimotor.ini"))) << "the working directory was not taken from the start folder";
}

namespace {

// The two pointers together choose what is made on disk: no name, nothing at all; a name without
// contents, a folder; both, a file with those bytes.
struct Unloadable {
    const char* title;
    const char* file;     // made in the scratch directory; null: none
    const char* contents; // null: a folder
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const Unloadable& c) { return out << c.title; }

// The last file begins with the letters "MZ", as Windows programs do, and goes on with nonsense.
// It shows that the check looks further than the first two bytes.
const Unloadable UNLOADABLE[] = {
    { "Missing", nullptr, nullptr, "there is no plug-in file " },
    { "Folder", "plugins", nullptr, " is a folder, not a plug-in DLL" },
    { "TextFile", "notes.dll", "not a program\n", " is not a 32-bit Windows DLL" },
    { "RandomBytes", "noise.dll", "MZ\x90\x01\x02\x03\x04\x05\x06\x07", " is not a 32-bit Windows DLL" },
};

class SimhostUnloadable : public Simhost, public testing::WithParamInterface<Unloadable> {};

} // namespace

TEST_P(SimhostUnloadable, NamesTheReasonInWordsAndFails)
{
    const Unloadable& c = GetParam();
    // For the case without a file a name is still needed on the command line, and this one is
    // never created.
    std::string path = dir.File(c.file ? c.file : "nothing-here.dll");
    if (c.file != nullptr && c.contents == nullptr)
        CreateDirectoryA(path.c_str(), nullptr);
    else if (c.file != nullptr)
        WriteBytes(path, c.contents);
    ProgramRun run = RunSimhost(dir, "--plugin \"" + path + "\" -");
    EXPECT_EQ(1u, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.reason)) << run.err;
    // The reason alone would not tell the user which file is meant, so the full path must be in
    // the message as well.
    EXPECT_NE(std::string::npos, run.err.find(path)) << run.err;
    // By default the reason is given in words. The check for "error 1" catches numbers such as 126
    // or 193, which begin with that digit.
    EXPECT_EQ(std::string::npos, run.err.find("error 1")) << "a Windows error number without --verbose: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(Plugins, SimhostUnloadable, testing::ValuesIn(UNLOADABLE),
                         [](const testing::TestParamInfo<Unloadable>& param) { return std::string(param.param.title); });

namespace {

struct BadOption {
    const char* title;
    const char* arguments;
    const char* error;
};

std::ostream& operator<<(std::ostream& out, const BadOption& c) { return out << c.title; }

// The values cover text that is no number, numbers out of range, and "inf", which reads as a
// number. A start of 70 is refused against the default end stop at 60, so it takes a comparison of
// two settings to find it.
const BadOption BAD_OPTIONS[] = {
    { "NegativeDelay", "--delay -5 -", "--delay must be a whole number of milliseconds from 0 to 60000, not \"-5\"" },
    { "WordDelay", "--delay abc -", "not \"abc\"" },
    { "InfiniteSpeed", "--set speed=inf -", "speed must be a number from 0.01 to 100" },
    { "TinySpeed", "--set speed=1e-9 -", "speed must be a number from 0.01 to 100" },
    { "SiteBeyond180", "--set site=200 -", "site must be a number from -180 to 180" },
    { "StartBeyondTheEndStop", "--set start=70 -", "start must lie between the end stops" },
    { "TwoScripts", "one.txt two.txt", "one script at a time" },
};

class SimhostBadOption : public Simhost, public testing::WithParamInterface<BadOption> {};

} // namespace

TEST_P(SimhostBadOption, IsRefusedWithWhatIsAllowed)
{
    ProgramRun run = RunSimhost(dir, GetParam().arguments);
    EXPECT_EQ(2u, run.status);
    EXPECT_NE(std::string::npos, run.err.find(GetParam().error)) << run.err;
    // Options are judged before the plug-in is started, so a refused one leaves no trace of a
    // session.
    EXPECT_EQ(std::string::npos, run.out.find("On_Start")) << "the session started anyway";
}

INSTANTIATE_TEST_SUITE_P(Options, SimhostBadOption, testing::ValuesIn(BAD_OPTIONS),
                         [](const testing::TestParamInfo<BadOption>& param) { return std::string(param.param.title); });

TEST_F(Simhost, PositionerKeepsItsSlotsForTheNextSession)
{
    // At the default 1.5 degrees a second the 2 s of driving bring the dish to +3.0 degrees, which
    // is then stored in slot 4 under the name the second session uses.
    ProgramRun first = RunScript("open\npress Drive / East\nwait 2\npress Drive / Stop\ntype Position 4\npress Store\nclose\n");
    ASSERT_EQ(0u, first.status) << first.err;
    ProgramRun second = RunScript("open\ntype Position 4\npress Goto\nclose\n");
    ASSERT_EQ(0u, second.status) << second.err;
    // "Already" needs both halves to have been kept: the angle stored in slot 4 and the angle the
    // dish was left at. If just the slot had survived, the Goto would have turned the dish from 0
    // to +3.0.
    EXPECT_NE(std::string::npos, second.out.find("the dish is at slot 4 (+3.0 deg) already")) << second.out;
    EXPECT_EQ(std::string::npos, second.out.find("is empty")) << second.out;

    // The script of the second run is still in place and is run again. With --fresh the same Goto
    // finds an empty slot, so the stored slots of the earlier sessions are gone.
    ProgramRun fresh = RunSimhost(dir, "--fresh --workdir \"" + dir.File("work") + "\" \"" + dir.File("script.txt") + "\"");
    EXPECT_NE(std::string::npos, fresh.out.find("slot 4 is empty")) << "--fresh kept the stored slots";
}

TEST_F(Simhost, EndOfStandardInputEndsTheSessionWithOnExitAfterABadLine)
{
    RunOptions options;
    // Commands from standard input are treated as typed by a person: a bad one is reported and the
    // next is carried out, where a script file would stop. The failure is still remembered, so the
    // status at the end is 2.
    options.input = "zap Alpha One\njump\nzap Bravo News\n";
    ProgramRun run = RunSimhost(dir, "--workdir work -", options);
    EXPECT_EQ(2u, run.status) << "typed-in lines that failed are not reported in the status";
    EXPECT_NE(std::string::npos, run.err.find("<stdin>:2: unknown command \"jump\"")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("simhost: 1 line could not be carried out")) << run.err;
    EXPECT_EQ(2u, Count(run.out, "channel \"")) << "the line after the bad one did not run: " << run.out;
    EXPECT_NE(std::string::npos, run.out.find("On_Exit")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("session: 2 channel changes")) << run.out;
}

TEST_F(Simhost, SessionEndsInTheOrderItHappensWithAGotoUnderWaySaidAndTheCountOfBadLinesLast)
{
    // Slot 3 stored 3 degrees west; the Goto back to it from 6 degrees east
    // takes 6 s, and the input ends 2 s into it.
    RunOptions options;
    // Two seconds west lead to -3.0, and six seconds east from there to +6.0. The Goto back has 9
    // degrees to go, and after 2 s the dish is at +3.0, still moving. The waits add up to 10 s,
    // and the two drives and the unfinished Goto make 3 moves.
    options.input = "open\npress Drive / West\nwait 2\npress Drive / Stop\ntype Position 3\npress Store\n"
                    "press Drive / East\nwait 6\npress Drive / Stop\njump\npress Goto\nwait 2\nclose\n";
    // The order of lines from both streams is compared below, which is possible only when they go
    // into one file.
    options.oneStream = true;
    ProgramRun run = RunSimhost(dir, "--fresh --workdir work -", options);
    EXPECT_EQ(2u, run.status) << run.out;
    std::string out = Lines(run.out);
    size_t bad = out.find("simhost: <stdin>:10: unknown command \"jump\"");
    size_t underWay = out.find("] still moving towards slot 3 (-3.0 deg): the session ends here\n");
    size_t exit = out.find("] On_Exit");
    size_t points = out.find("] the dish points at +3.0 deg (looks at 13.0E), still moving\n");
    size_t summary = out.find("3 moves of the dish, 10.0 s of virtual time\n");
    size_t count = out.find("simhost: 1 line could not be carried out\n");
    // Each line must be found before the positions are compared: a text that was not found has the
    // largest possible position and would pass as "later" than anything.
    ASSERT_NE(std::string::npos, bad) << out;
    ASSERT_NE(std::string::npos, underWay) << "the Goto under way at the end was not said:\n" << out;
    ASSERT_NE(std::string::npos, exit) << out;
    ASSERT_NE(std::string::npos, points) << out;
    // A Goto run to its end would need 4 s more, and the summary would then say 14.0 s.
    ASSERT_NE(std::string::npos, summary) << "the Goto was run on after the input's end:\n" << out;
    ASSERT_NE(std::string::npos, count) << out;
    EXPECT_LT(bad, underWay) << out;
    EXPECT_LT(underWay, exit) << out;
    EXPECT_LT(exit, points) << out;
    EXPECT_LT(points, summary) << out;
    EXPECT_LT(summary, count) << out;
    // The text's position plus its length must be the length of the whole output, so nothing at
    // all follows the count.
    EXPECT_EQ(out.size(), count + std::string("simhost: 1 line could not be carried out\n").size())
        << "the count of bad lines is not the last line:\n" << out;
    EXPECT_EQ(std::string::npos, out.find("reached slot 3")) << out;
}

TEST_F(Simhost, ScriptLinesEndAtLfCrLfOrACrAloneAsTheProfileFunctionsReadThem)
{
    // The carriage return and line feed after "Bravo News" are one line end, and the lone carriage
    // return after them ends an empty line, which is skipped. All three channels are therefore
    // tuned.
    ProgramRun run = RunScript("zap Alpha One\rzap Bravo News\r\n\rzap Cosmo Kids\n");
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_EQ(3u, Count(run.out, "channel \"")) << run.out;
    run = RunScript("zap Alpha One\r\rjump\r");
    EXPECT_EQ(2u, run.status);
    EXPECT_NE(std::string::npos, run.err.find("script.txt:3: unknown command \"jump\"")) << run.err;
}

TEST_F(Simhost, TypeLooksForTheBoxOnlyAmongTheLinesFirstCharacters)
{
    // No box is named "Volume": a look at each of the half a million blanks,
    // each through every window of the dialog, would take minutes
    // (RunSimhost gives up after one); the few characters a box's name can
    // take are looked at in a moment.
    std::string words;
    // Half a million times " 7" makes a single line of about a million characters, with a blank at
    // every second one where a box's name could end.
    for (int i = 0; i < 500000; ++i)
        words += " 7";
    ProgramRun run = RunScript("open\ntype Volume" + words + "\nclose\n");
    EXPECT_EQ(2u, run.status);
    // The message is cut to 300 characters in case the whole line has been echoed.
    EXPECT_NE(std::string::npos, run.err.find("script.txt:2: type: no box \"Volume\" in the dialog")) << run.err.substr(0, 300);
    // The limit must still leave room for names with blanks and a dash in them: "Drive - Steps" is
    // the box and "12" the text to type.
    run = RunScript("open\ntype Drive - Steps 12\nclose\n");
    EXPECT_NE(std::string::npos, run.out.find("the Drive - Steps box shows \"12\"")) << run.out;
}

TEST_F(Simhost, ScriptWithAByteOrderMarkRunsAndABinaryLineIsNamedNotShown)
{
    // The three bytes are the UTF-8 byte-order mark. If it were taken for text, the first command
    // would be unknown.
    ProgramRun run = RunScript("\xEF\xBB\xBFzap Alpha One\n");
    EXPECT_EQ(0u, run.status) << run.err;
    // The length of 22 is given because the bytes are meant as a block: 14 for the first line, 8
    // for the second with its line feed. The literal is split after \x7F, since an E directly
    // behind it would be read as another digit of that escape.
    run = RunScript(std::string("zap Alpha One\n\x7F" "ELF\x01\x02\x03\n", 22));
    EXPECT_EQ(2u, run.status);
    EXPECT_NE(std::string::npos, run.err.find("script.txt:2: this line is not text")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("ELF")) << "the binary line was echoed";
}

TEST_F(Simhost, SessionEndsWithWhereTheDishPointsAndASummary)
{
    // No halt is sent: closing the dialog leaves the drive running, and it meets the default end
    // stop at +60.0 after 40 s. The wait goes on to its full 100 s all the same, which is the time
    // the summary gives.
    ProgramRun run = RunScript("open\npress Drive / East\nclose\nwait 100\n");
    ASSERT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("the dish points at +60.0 deg")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("session: 0 channel changes, 1 DiSEqC message (1 Drive east), 1 move of the dish, 100.0 s"))
        << run.out;
}

TEST_F(Simhost, VersionIsTheProjectsOwn)
{
    ProgramRun run = RunSimhost(dir, "--version");
    EXPECT_EQ(0u, run.status);
    // The text must open with the program's name and version. The comma behind the version keeps a
    // longer number with the same beginning from passing.
    EXPECT_EQ(0u, run.out.find(std::string("simhost ") + TARVIMOTOR_VERSION + ",")) << run.out;
}

// What a session says, as a rehearsal of a dish set-up needs it: lines that
// must be there, and oddities that must not.
namespace {

struct SessionCase {
    const char* title;
    // Times and angles in the expected texts follow from the default speed of 1.5 degrees a second
    // and a site at 10.0E. Alpha One on 19.2E stands at +9.2 and its picture begins at +8.7, so a
    // drive east from 0 reaches it after 5.8 s and loses it at +9.7 after 6.5 s. Ten seconds west
    // give -15.0, which is 24.2 degrees away from the satellite.
    const char* script;
    // A text may run over several lines. It then also requires that those lines follow one another
    // directly, with nothing in between.
    std::vector<const char*> says;
    // Texts that would show a wrong turn of the session, such as a later time stamp or a second
    // wording of the same thing. An empty list asks for nothing.
    std::vector<const char*> never;
};

std::ostream& operator<<(std::ostream& out, const SessionCase& c) { return out << c.title; }

// The step buttons send 256 minus Steps as one byte. Steps 1 becomes FF, one step. Steps 128
// becomes 80, still a number of steps, but 129 becomes 7F and 200 becomes 38, which have the top
// bit clear and mean 127 s and 56 s of driving. Steps 0 becomes 00, driving until halted. The
// day-long case adds 86400 and 50000 to 136400 s, which is 37 h 53 min 20 s.
const SessionCase SESSIONS[] = {
    { "WhyNothingMoved",
      "zap Alpha One\nopen\ntype Position 1\npress Save\ntick Auto Drive\nclose\n"
      "zap Cosmo Kids\nzap Alpha Two\nzap Alpha Sport\n",
      { "channel \"Alpha One\" on 19.2E (satellite value 192)\n"
        "            the plug-in: nothing to send: Auto Drive is off (tick it in the dialog)",
        "channel \"Cosmo Kids\" on 28.2E (satellite value 282)\n"
        "            the plug-in: no slot is linked to 28.2E: the dish stays",
        "channel \"Alpha Two\" on 19.2E (satellite value 192)\n"
        "[    0.0 s] DiSEqC E0 31 6B 01  Goto slot 1\n"
        "            positioner: slot 1 is empty: the motor does not move\n"
        "            the plug-in: Goto slot 1, the slot linked to 19.2E",
        "channel \"Alpha Sport\" on 19.2E (satellite value 192)\n"
        "            the plug-in: nothing to send: the plug-in takes the dish to be at slot 1 already (the Position box "
        "says so), but the positioner has no slot 1 stored: the dish is at +0.0 deg" },
      { "! " } },
    { "AtTheSlotAlreadyIsWhatThePluginTakesAndTheDishIsElsewhere",
      "zap Alpha One\nopen\ntype Position 1\npress Store\npress Save\ntick Auto Drive\nclose\nzap Alpha Two\n"
      "open\npress Drive / East\nwait 2\npress Drive / Stop\nclose\nzap Alpha Sport\n",
      { "the plug-in: nothing to send: the plug-in takes the dish to be at slot 1 already (the Position box says so), "
        "but the dish is at +3.0 deg, and slot 1 is at +0.0 deg" },
      { "the dish is at the slot linked" } },
    { "AtTheSlotAlreadyIsWhatThePluginTakesWhileTheDishTurns",
      "zap Alpha One\nopen\ntype Position 1\npress Store\npress Save\npress Drive / East\nwait 2\npress Drive / Stop\n"
      "tick Auto Drive\nclose\nzap Alpha Two\nzap Alpha Sport\n",
      { "the plug-in: nothing to send: the plug-in takes the dish to be at slot 1 already (the Position box says so), "
        "but the dish is still turning" },
      {} },
    { "ANumberTheDialogRefusesIsSaid",
      "open\ntype Position 300\npress Store\ntype Steps 12\ntype Position\nclose\n",
      { "type \"300\" into Position\n"
        "            the Position box shows \"30\", not \"300\": it takes only whole numbers from 0 to 255, so the "
        "plug-in takes Position 30\n",
        "type \"12\" into Steps\n            the Steps box shows \"12\": the plug-in takes Steps 12\n",
        "clear the Position box\n"
        "            the Position box is empty, which the plug-in reads as Position 0: no slot: Goto drives to the "
        "reference position, and the next automatic drive always sends a Goto\n" },
      { "shows \"\"" } },
    { "TypeSelectsTheTextAndTypesOverItKeyByKey",
      "open\ntype Steps abc\npress Drive - Steps / East\ntype Steps 3x\ntype Steps\npress Drive - Steps / West\n"
      "type Steps 200\ntype Steps 128\ntype Steps 129\ntype Steps 200\nclose\n",
      { "type \"abc\" into Steps\n"
        "            the Steps box shows \"1\", not \"abc\": it takes only whole numbers from 0 to 255, so the plug-in "
        "takes Steps 1\n"
        "[    0.0 s] press Drive - Steps / East\n"
        "[    0.0 s] DiSEqC E0 31 68 FF  Drive east 1 step\n",
        "the Steps box shows \"3\", not \"3x\": it takes only whole numbers from 0 to 255, so the plug-in takes Steps 3\n",
        "clear the Steps box\n"
        "            the Steps box is empty, which the plug-in reads as Steps 0: the step buttons drive until Stop\n"
        "[    0.0 s] press Drive - Steps / West\n"
        "[    0.0 s] DiSEqC E0 31 69 00  Drive west until halted\n",
        "the Steps box shows \"200\": the plug-in takes Steps 200: each step button drives for 56 s\n",
        "the Steps box shows \"128\": the plug-in takes Steps 128\n",
        "the Steps box shows \"129\": the plug-in takes Steps 129: each step button drives for 127 s\n",
        "  Position=0 Steps=200 AutoDrive=Off" },
      { "Steps=0", "68 00" } },
    { "SaveSaysWhichSlotIsLinkedToWhichSatellite",
      "zap Bravo News\nopen\ntype Position 4\npress Save\ntype Position 0\npress Save\ntype Position 60\npress Save\nclose\n",
      { "press Save\n            slot 4 (the Position box) is now linked to 13.0E (satellite value 130)",
        "nothing is linked: the Position box holds 0, and slots go from 1 to 59 (type one there first)\n",
        "nothing is linked: the Position box holds 60, and slots go from 1 to 59" },
      { "holds slot", "no channel is tuned" } },
    { "SaveWithNoChannelTunedSaysSoApart",
      "open\ntype Position 0\npress Save\ntype Position 5\npress Save\nclose\n",
      { "nothing is linked: the Position box holds 0, and slots go from 1 to 59 (type one there first)\n"
        "            no channel is tuned either: zap to one before Save\n",
        "slot 5 (the Position box) is now linked to satellite value 0, as no channel is tuned\n"
        "            no channel is tuned: zap to one, then Save again to link its satellite\n" },
      { ") (" } },
    { "WaitPictureFindsThePictureDuringADrive",
      "zap Alpha One\nopen\npress Drive / East\nwait picture 30\npress Drive / Stop\nsignal\nclose\n",
      { "[    5.8 s] the picture of \"Alpha One\" comes: signal 50%, the dish at +8.7 deg (looks at 18.7E)\n"
        "[    5.8 s] press Drive / Stop",
        "signal 50%: the picture of \"Alpha One\" is there" },
      { "did not come" } },
    { "WaitPictureSaysWhenItNeverComes",
      "zap Alpha One\nopen\npress Drive / West\nwait picture 10\npress Drive / Stop\nwait picture 5\nclose\n",
      { "[   10.0 s] the picture of \"Alpha One\" did not come within 10 s\n"
        "            signal 0%: no picture of \"Alpha One\" (19.2E lies 24.2 deg east of where the dish looks)",
        "[   10.0 s] the picture of \"Alpha One\" cannot come: the dish stands still, at -15.0 deg (looks at 5.0W); "
        "drive it towards the satellite first\n"
        "            signal 0%: no picture of \"Alpha One\" (19.2E lies 24.2 deg east of where the dish looks)\n"
        "[   10.0 s] press OK" },
      { "comes:", "within 5 s", "[   15.0 s]" } },
    { "WaitPictureEndsAtOnceWhenTheDishComesToRest",
      "zap Alpha One\nopen\npress Drive / West\nwait picture 60\nwait picture 60\nclose\n",
      { "[   40.0 s] dish at -60.0 deg (looks at 50.0W): turned 60.0 deg west in 40.0 s, stopped at the west end stop\n",
        "[   40.0 s] the picture of \"Alpha One\" cannot come: the dish stands still at the west end stop, at -60.0 deg "
        "(looks at 50.0W); drive it towards the satellite first\n"
        "[   40.0 s] the picture of \"Alpha One\" cannot come",
        "40.0 s of virtual time" },
      { "did not come", "[   60.0 s]", "[  100.0 s]" } },
    { "PictureComesAndGoesWhileTheDishPassesTheSatellite",
      "zap Alpha One\nopen\npress Drive / East\nwait 20\npress Drive / Stop\nclose\n",
      { "[    5.8 s] the picture of \"Alpha One\" comes: signal 50%",
        "[    6.5 s] the picture of \"Alpha One\" goes: signal 50%, the dish at +9.7 deg (looks at 19.7E)\n"
        "            best on the way: signal 100% at +9.2 deg" },
      {} },
    { "AMoveOfNoLengthIsNoMove",
      "open\ntype Position 0\npress Goto\nclose\n",
      { "positioner: the dish is at the reference position (+0.0 deg) already: no movement", "0 moves of the dish" },
      { "turning", "turned 0.0" } },
    { "ADriveNobodyHaltedIsSaidOnceAndCounted",
      "open\npress Drive / East\nwait 3\n",
      { "still driving: nothing halted it", "1 move of the dish" },
      { "0 moves", "end of the script: press OK\n[    3.0 s] the dish is still" } },
    { "QuitInTheDialogIsNoEndOfTheScript",
      "open\nquit\nzap Alpha One\n",
      { "[    0.0 s] press OK: the dialog closes\n" },
      { "end of the script", "channel \"Alpha One\"" } },
    { "ADayLongSessionReadsInHours",
      "wait 86400\nwait 50000\n",
      { "[ 37:53:20] On_Exit", "37 h 53 min 20 s of virtual time" },
      { "136400.0" } },
};

class SimhostSession : public Simhost, public testing::WithParamInterface<SessionCase> {};

} // namespace

TEST_P(SimhostSession, SaysWhatAUserNeeds)
{
    ProgramRun run = RunScript(GetParam().script);
    // Nothing in these scripts counts as a failed line: a number the dialog cuts short or a
    // picture that does not come is reported in the output, and the status remains 0.
    EXPECT_EQ(0u, run.status) << run.err;
    // Carriage returns must go first, or no expected text that spans lines would match.
    std::string out = Lines(run.out);
    for (const char* line : GetParam().says)
        EXPECT_NE(std::string::npos, out.find(line)) << "missing: " << line << "\n" << out;
    for (const char* line : GetParam().never)
        EXPECT_EQ(std::string::npos, out.find(line)) << "there: " << line << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(Sessions, SimhostSession, testing::ValuesIn(SESSIONS),
                         [](const testing::TestParamInfo<SessionCase>& param) { return std::string(param.param.title); });

TEST_F(Simhost, ChannelListTakesOrbitalPositions)
{
    // A position west is turned into tenths of a degree counted eastward: 30.0W is 360.0 - 30.0 =
    // 330.0, hence 3300. The plain number 4000 lies beyond the circle and is kept as a raw value.
    WriteBytes(dir.File("channels.txt"), "Dec = 19.2E\nFar West = 30.0W\nOdd = 4000\n");
    // "far west" is written in small letters on purpose: a channel is found whatever the case of
    // its letters.
    WriteBytes(dir.File("script.txt"), "zap Dec\nzap far west\nzap Odd\nsignal\n");
    ProgramRun run = RunSimhost(dir, "--channels channels.txt --workdir work script.txt");
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("channel \"Dec\" on 19.2E (satellite value 192)")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("channel \"Far West\" on 30.0W (satellite value 3300)")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("channel \"Odd\" on satellite value 4000, no orbital position")) << run.out;
    // Two closing brackets in a row would mean that a text with its own brackets had been put
    // inside another pair.
    EXPECT_EQ(std::string::npos, run.out.find("))")) << run.out;
}

TEST_F(Simhost, ChannelWithoutASatelliteIsToldInPlainWords)
{
    WriteBytes(dir.File("channels.txt"), "Nowhere = 9999\n");
    // Auto Drive has to be ticked before the zap, or the plug-in would send nothing and say so
    // instead of looking for a slot.
    WriteBytes(dir.File("script.txt"), "open\ntick Auto Drive\nclose\nzap Nowhere\n");
    // With --fresh no slot is linked to anything, so the first slot without a satellite is slot 1.
    ProgramRun run = RunSimhost(dir, "--fresh --channels channels.txt --workdir work script.txt");
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\"Nowhere\" has satellite value 9999, which marks slots without a satellite: "
                                              "this channel takes the dish to the first slot without one")) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("the plug-in: Goto slot 1, the first slot without a satellite")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("no picture of \"Nowhere\": satellite value 9999 is no place in the sky"))
        << run.out;
    // Both streams are searched together, since the explanation is partly a warning and partly
    // session text.
    for (const char* odd : { "raw value", "lowest", "is nowhere", "linked to satellite value 9999" })
        EXPECT_EQ(std::string::npos, (run.out + run.err).find(odd)) << odd << "\n" << run.out << run.err;
}

TEST_F(Simhost, AnAngleReadBackPrintsAsItDidAndLooksWhereItSays)
{
    // The folder must exist before a settings file can be written into it; otherwise it would be
    // the simulator that makes it.
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    // The angle is exactly half way between two tenths, where a reading a hair too small would
    // print as -0.7. It is used both for the dish and for slot 2, so the two printed forms can be
    // compared.
    WriteBytes(dir.File("work\\Positioner.ini"), "[Dish]\r\nAngle=-0.7500\r\n[Slots]\r\n2=-0.7500\r\n");
    ProgramRun run = RunScript("zap Alpha One\nsignal\n");
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("(2 at -0.8 deg); the dish points at -0.8 deg")) << run.out;
    // The direction is worked out from the angle as shown: 10.0 - 0.8 = 9.2. Taken from the exact
    // angle it would be 9.25 and could print as 9.3, and the two numbers on the line would not fit
    // together.
    EXPECT_NE(std::string::npos, run.out.find("the dish at -0.8 deg (looks at 9.2E), at rest")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("-0.7 deg")) << run.out;
}

namespace {

// A dish angle the session shows together with the tuned channel's
// signal: on the same line ("signal 50%, the dish at +8.7 deg (looks at
// 18.7E)", "best on the way: signal 100% at +9.2 deg"), or with the signal
// under it (a move, with its gauge between, or the signal command).
struct AngleAndSignal {
    // The matched text itself, kept to be shown when a comparison fails.
    std::string line;
    double angle;
    bool looks;      // it says where the dish looks
    // Has a meaning only when looks is true, and is 0 otherwise. West is negative.
    double looksAt;  // there, degrees east
    std::string signal;
};

// 30.0W becomes -30. An empty number, which comes from a part of the pattern that did not take
// part in the match, gives 0.
double DegreesEast(const std::string& number, const std::string& side)
{
    return (side == "W" ? -1 : 1) * strtod(number.c_str(), nullptr);
}

std::vector<AngleAndSignal> AnglesWithTheirSignal(const std::string& out)
{
    // The signal comes first here and the angle later on the same line. The part with the
    // direction is optional, because "best on the way" gives just an angle.
    const std::regex sameLine("signal (\\d+%)[^\n]* at ([+-]\\d+\\.\\d+) deg(?: \\(looks at (\\d+\\.\\d+)([EW])\\))?");
    // The angle comes first here. One gauge line may stand between it and the signal, and the
    // signal line must be indented, which ties it to the line above.
    const std::regex above("([+-]\\d+\\.\\d+) deg \\(looks at (\\d+\\.\\d+)([EW])\\)[^\n]*\n"
                           "(?: +E \\[[^\n]*\n)? +signal (\\d+%)");
    std::vector<AngleAndSignal> found;
    // An iterator built without arguments marks the end. Whether the third group took part tells
    // if the line said where the dish looks.
    for (std::sregex_iterator m(out.begin(), out.end(), sameLine), end; m != end; ++m)
        found.push_back({ m->str(), strtod(m->str(2).c_str(), nullptr), (*m)[3].matched,
                          DegreesEast(m->str(3), m->str(4)), m->str(1) });
    // This second pass adds its finds behind those of the first, so the list is not in the order
    // of the output. The test compares each entry by itself and the total number, for which the
    // order does not matter.
    for (std::sregex_iterator m(out.begin(), out.end(), above), end; m != end; ++m)
        found.push_back({ m->str(), strtod(m->str(1).c_str(), nullptr), true, DegreesEast(m->str(2), m->str(3)),
                          m->str(4) });
    return found;
}

struct SteppedPastTheSatellite {
    const char* title;
    // Used twice by the test: passed to the simulator as options and set on its own
    // PositionerSettings, so that both work out the signal alike.
    std::vector<std::pair<const char*, const char*>> settings; // --set NAME=VALUE
    const char* script;
    // Without this number a change of wording that the patterns no longer match would leave
    // nothing to compare, and the test would pass without checking anything.
    size_t angles; // shown beside a signal: each move, signal command and picture line
    std::vector<const char*> says;
    std::vector<const char*> never;
};

const SteppedPastTheSatellite STEPPED[] = {
    { "StepsOfATenthHalfWayBetweenTenths", {},
      // Stopped at +8.85 deg, then stepped east a tenth at a time past
      // 19.2E (+9.2 deg), slot 1 stored at +9.15 deg on the way, and back.
      "zap Alpha One\nopen\ntype Position 1\ntype Steps 1\npress Drive / East\nwait 5.9\npress Drive / Stop\nsignal\n"
      "press Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\n"
      "press Store\n"
      "press Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\n"
      "press Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\n"
      "press Drive - Steps / East\nwait 1\npress Goto\nwait 1\nsignal\nclose\n",
      18, // the picture comes, goes (with the best on the way) and comes again; 12 moves; 2 signal
      { "[    8.0 s] dish at +9.15 deg (looks at 19.15E): turned 0.1 deg east in 0.1 s, drove 1 step\n"
        "            E [-------------------------O----|------------------------------] W\n"
        "            signal 99%: the picture of \"Alpha One\" is there\n",
        "positioner: slot 1 now holds +9.15 deg\n",
        "positioner: turning west from +9.85 deg to +9.15 deg\n",
        "signal 27%: no picture of \"Alpha One\" (19.2E lies 0.65 deg west of where the dish looks)\n",
        "the dish points at +9.15 deg (looks at 19.15E), at rest" },
      { "looks at 19.2E", "+9.2 deg" } },
    { "ANarrowBeamWithinATenth", { { "beam", "0.1" }, { "step", "0.003" } },
      // A beam of 0.1 deg: 0.005 deg off costs a per cent.
      "zap Alpha One\nopen\ntype Steps 1\npress Drive / East\nwait 6.13\npress Drive / Stop\n"
      "press Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\npress Drive - Steps / East\nwait 1\n"
      "press Drive - Steps / East\nwait 1\nclose\n",
      6, // the picture comes; 5 moves
      { "dish at +9.195 deg (looks at 19.195E): turned 9.195 deg east in 6.1 s, halted\n"
        "            E [-------------------------O----|------------------------------] W\n"
        "            signal 99%: the picture of \"Alpha One\" is there\n" },
      {} },
    { "ASiteBetweenTenths", { { "site", "10.05" }, { "start", "9.2" } },
      // The dish at +9.2 deg looks at 19.25E, 0.05 deg off 19.2E (+9.15 deg):
      // to a tenth, 19.3E would be 0.1 deg off.
      "zap Alpha One\nsignal\nopen\ntype Steps 1\npress Drive - Steps / East\nwait 1\nclose\n",
      2, // the signal command; 1 move
      { "the dish at +9.20 deg (looks at 19.25E), at rest\n            signal 99%",
        "dish at +9.30 deg (looks at 19.35E): turned 0.1 deg east in 0.1 s, drove 1 step\n" },
      { "looks at 19.3E" } },
};

std::ostream& operator<<(std::ostream& out, const SteppedPastTheSatellite& c) { return out << c.title; }

class SimhostStepped : public Simhost, public testing::WithParamInterface<SteppedPastTheSatellite> {};

} // namespace

TEST_P(SimhostStepped, AnAngleShownBesideTheSignalGetsThatSignal)
{
    const SteppedPastTheSatellite& c = GetParam();
    WriteBytes(dir.File("script.txt"), c.script);
    // Starts from the same defaults as the simulator: the site at 10.0E and a beam of 1 degree,
    // changed only by the settings of the case.
    PositionerSettings s;
    std::string options;
    for (const auto& setting : c.settings) {
        // An empty answer means that the value was accepted. A refused one ends the test here,
        // before the simulator is run with it.
        ASSERT_EQ("", s.Set(setting.first, setting.second));
        options += std::string("--set ") + setting.first + "=" + setting.second + " ";
    }
    ProgramRun run = RunSimhost(dir, "--workdir work " + options + "script.txt");
    ASSERT_EQ(0u, run.status) << run.err;
    std::string out = Lines(run.out);
    double satellite = 0;
    // Worked out after the settings are applied, as the satellite's angle depends on the site: 9.2
    // from 10.0E but 9.15 from 10.05E.
    ASSERT_TRUE(SatelliteAngle(s, 192, satellite)); // Alpha One, 19.2E
    std::vector<AngleAndSignal> shown = AnglesWithTheirSignal(out);
    EXPECT_EQ(c.angles, shown.size()) << "angles beside a signal, not as many as the session shows:\n" << out;
    for (const AngleAndSignal& a : shown) {
        // The simulator computes the signal from the exact angle, the test from the rounded one it
        // printed. They agree only if enough decimals are shown: at +9.15 the signal is 99%, while
        // a shown +9.2 would give 100%.
        EXPECT_EQ(SignalText(SignalAt(s, a.angle, satellite)), a.signal)
            << "the dish at the angle shown gets another signal: " << a.line;
        if (a.looks) {
            // Taking the site's longitude off the direction gives back a dish angle: 19.15 - 10 =
            // 9.15. The direction shown must lead to the same percentage as the angle shown.
            EXPECT_EQ(SignalText(SignalAt(s, a.looksAt - s.siteLongitude, satellite)), a.signal)
                << "a dish looking where it says gets another signal: " << a.line;
        }
    }
    for (const char* line : c.says)
        EXPECT_NE(std::string::npos, out.find(line)) << "missing: " << line << "\n" << out;
    for (const char* line : c.never)
        EXPECT_EQ(std::string::npos, out.find(line)) << "there: " << line << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(Sessions, SimhostStepped, testing::ValuesIn(STEPPED),
                         [](const testing::TestParamInfo<SteppedPastTheSatellite>& param) {
                             // gtest accepts only letters, digits and underscores in a name, so
                             // the titles in the table keep to that.
                             return std::string(param.param.title);
                         });

TEST_F(Simhost, SettingsThePluginWillReadAreShownAtTheStart)
{
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    // Two slots are linked, each to a satellite that several channels of the built-in list share,
    // so the summary has to gather the channels by satellite.
    WriteBytes(dir.File("work\\Tarvimotor.ini"),
               "[Parameters]\r\nPosition=3\r\nSteps=5\r\nAutoDrive=On\r\n[SatPositions]\r\n3=0192\r\n7=0130\r\n");
    ProgramRun run = RunScript("quit\n");
    EXPECT_EQ(0u, run.status) << run.err;
    std::string out = Lines(run.out);
    size_t start = out.find("On_Start");
    // The three lines are looked for as one text, so the slots must follow the settings directly
    // and in the order of their numbers.
    size_t read = out.find("the plug-in will read Tarvimotor.ini: Position 3, Steps 5, Auto Drive on\n"
                               "  slot 3 is linked to 19.2E (satellite value 192): Alpha One, Alpha Two, Alpha Sport\n"
                               "  slot 7 is linked to 13.0E (satellite value 130): Bravo News, Bravo Film\n");
    EXPECT_NE(std::string::npos, read) << out;
    // The file is described before the plug-in starts, while it is still as the user left it.
    EXPECT_LT(read, start) << "shown after the plug-in had read them";

    // The same folder is used, and it did hold a settings file. "No Tarvimotor.ini yet" therefore
    // shows that --fresh took it out of play.
    ProgramRun fresh = RunSimhost(dir, "--fresh --workdir work -");
    EXPECT_NE(std::string::npos, fresh.out.find("no Tarvimotor.ini yet: the plug-in starts with Position 0, Steps 1, "
                                                "Auto Drive off and no slot linked")) << fresh.out;
}

TEST_F(Simhost, StartUpViewHasThePluginsDefaultsForKeysTheFileLacks)
{
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    // Steps and AutoDrive are left out. The session must show the plug-in's defaults for them, 1
    // and off, and not the 0 that an empty value would give.
    WriteBytes(dir.File("work\\Tarvimotor.ini"), "[Parameters]\r\nPosition=2\r\n");
    ProgramRun run = RunScript("quit\n");
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("the plug-in will read Tarvimotor.ini: Position 2, Steps 1, Auto Drive off"))
        << run.out;
    // A line that is absent is normal; the settings check speaks up only about lines that are
    // there.
    EXPECT_EQ(std::string::npos, run.out.find("otherwise than written")) << "a file without a key was found fault with";
}

// The settings check: each value the plug-in takes otherwise than written,
// by its line, with what the plug-in takes and what to write instead.
namespace {

struct SettingsCheckCase {
    const char* title;
    const char* file; // lines of Tarvimotor.ini, joined with CRLF
    // Texts with the line number in front, each a finding the check must make. Other findings are
    // allowed here, unlike in the table of checked values further down.
    std::vector<const char*> says;
};

std::ostream& operator<<(std::ostream& out, const SettingsCheckCase& c) { return out << c.title; }

// The cut values can be worked out: 300 - 256 = 44, -4 + 256 = 252, and 70000 - 65536 = 4464.
// Steps 252 is sent as 256 - 252 = 4, which is a drive of 4 s. "0000000130" has ten characters,
// and its first nine, "000000013", read as 13, or 1.3E.
const SettingsCheckCase SETTINGS_CHECKS[] = {
    { "NumbersOutsideTheirField",
      "[Parameters]\r\nPosition=300\r\nSteps=-4\r\n[SatPositions]\r\n1=70000\r\n",
      { "line 2: Position=300: the plug-in takes Position 44: it keeps 0 to 255 and cuts 300 to its low 8 bits; "
        "write the slot the dish is at, from 1 to 59 (0 for none)",
        "line 3: Steps=-4: the plug-in takes Steps 252 (each step button drives for 4 s): it keeps 0 to 255 and cuts "
        "-4 to its low 8 bits; write a number of steps from 1 to 128 (0 drives until Stop)",
        "line 5: 1=70000: the plug-in links slot 1 to satellite value 4464, no orbital position: it keeps 0 to 65535 "
        "and cuts 70000 to its low 16 bits; write the satellite value" } },
    { "TextThatIsNoNumber",
      "[Parameters]\r\nSteps=\r\n[SatPositions]\r\n1=abc\r\n2=192abc\r\n3=0000000130\r\n",
      { "line 2: Steps=: the plug-in takes Steps 0 (the step buttons drive until Stop): an empty value reads as 0 "
        "(the default holds only where the line is missing)",
        "line 4: 1=abc: the plug-in links slot 1 to 0.0E (satellite value 0): \"abc\" is not a number, which reads as 0; "
        "write the satellite value in tenths of a degree east, such as 0192 for 19.2E, or 9999 for none",
        "line 5: 2=192abc: the plug-in links slot 2 to 19.2E (satellite value 192): only the number at its start "
        "counts, and \"abc\" after it is ignored",
        "line 6: 3=0000000130: the plug-in links slot 3 to 1.3E (satellite value 13): only its first 9 characters are "
        "read, \"000000013\"" } },
    { "AutoDriveNotExactlyOn",
      "[Parameters]\r\nAutoDrive=yes\r\n",
      { "line 2: AutoDrive=yes: the plug-in takes Auto Drive off: only \"On\", written just so, switches it on; write "
        "AutoDrive=On or AutoDrive=Off" } },
    { "AutoDriveInOtherCase",
      "[Parameters]\r\nAutoDrive=on\r\n",
      { "line 2: AutoDrive=on: the plug-in takes Auto Drive off" } },
    { "SatelliteInTwoSlots",
      "[SatPositions]\r\n2=282\r\n3=0282\r\n",
      { "line 3: 3=0282: slot 3 holds 28.2E (satellite value 282), as slot 2 does (line 2): Auto Drive only ever goes "
        "to slot 2, the lowest; write 3=9999, or link slot 3 to another satellite" } },
    { "KeysOutsideTheSlots",
      "[SatPositions]\r\n60=0192\r\n0=0130\r\n07=0235\r\n",
      { "line 2: 60=0192: the plug-in does not read this line: it reads only the slots 1 to 59, each as SLOT=VALUE; "
        "use a free slot from 1 to 59",
        "line 3: 0=0130: the plug-in does not read this line: it reads only the slots 1 to 59",
        "line 4: 07=0235: the plug-in does not read this line: it looks for slot 7 as \"7\", not \"07\"; write 7=0235" } },
    { "KeyGivenTwice",
      "[Parameters]\r\nSteps=5\r\nSteps=9\r\n[SatPositions]\r\n4=0130\r\n4=0192\r\n",
      { "line 3: Steps=9: the plug-in does not read this line: Steps is given twice, and it takes line 2's (Steps=5); "
        "keep one of the two lines",
        "line 6: 4=0192: the plug-in does not read this line: slot 4 is given twice, and it takes line 5's (4=0130)" } },
    { "SectionGivenTwice",
      "[Parameters]\r\nPosition=3\r\n[Parameters]\r\nSteps=5\r\n",
      { "line 3: [Parameters] comes a second time (the first is at line 1): the plug-in reads only the first; write "
        "each key once, under one [Parameters]",
        "line 4: Steps=5: the plug-in does not read this line: it stands in a second [Parameters], which the plug-in "
        "does not look into; move it under the first (line 1)" } },
    { "LinesThePluginNeverReads",
      "Position=3\r\n[Parameters]\r\nStep=4\r\n[Extra]\r\nx=1\r\n",
      { "line 1: Position=3: the plug-in does not read this line: it stands before any [section]; put it under "
        "[Parameters]",
        "line 3: Step=4: the plug-in does not read this line: [Parameters] holds only Position, Steps and AutoDrive",
        "line 4: [Extra]: the plug-in reads only [Parameters] and [SatPositions]: it does not read the lines of this "
        "section" } },
};

class SimhostSettingsCheck : public Simhost, public testing::WithParamInterface<SettingsCheckCase> {};

} // namespace

TEST_P(SimhostSettingsCheck, SaysEachValueThePluginTakesOtherwiseAndWhatToWrite)
{
    // Written into the scratch directory itself, where the program starts, as --check without a
    // name looks there.
    WriteBytes(dir.File("Tarvimotor.ini"), GetParam().file);
    ProgramRun run = RunSimhost(dir, "--check");
    // Status 1 of a check means that something in the file should be changed.
    EXPECT_EQ(1u, run.status) << run.out << run.err;
    std::string out = Lines(run.out);
    for (const char* line : GetParam().says)
        EXPECT_NE(std::string::npos, out.find(line)) << "missing: " << line << "\n" << out;
    EXPECT_EQ(std::string::npos, out.find("On_Start")) << "the check started a session";

    // The same at the start of a session in a working directory with it.
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    // A second copy goes into the working directory, where the session looks for it. The same
    // findings must come out of both ways.
    WriteBytes(dir.File("work\\Tarvimotor.ini"), GetParam().file);
    ProgramRun session = RunScript("quit\n");
    // Findings are advice and do not count as a failure of the session.
    EXPECT_EQ(0u, session.status) << session.err;
    std::string said = Lines(session.out);
    size_t start = said.find("On_Start");
    for (const char* line : GetParam().says) {
        size_t at = said.find(line);
        // Checked before the comparison of positions, so that a text that is absent is reported as
        // absent and not as late.
        EXPECT_NE(std::string::npos, at) << "not said at the session's start: " << line << "\n" << said;
        EXPECT_LT(at, start) << "said after the plug-in had read it: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SimhostSettingsCheck, testing::ValuesIn(SETTINGS_CHECKS),
                         [](const testing::TestParamInfo<SettingsCheckCase>& param) { return std::string(param.param.title); });

TEST_F(Simhost, SettingsCheckPassesAFileThePluginReadsAsWritten)
{
    // Two slots hold 9999 here without a finding, whereas the same satellite in two slots is one.
    // The comment and the empty line must pass in silence too.
    const char* written = "; my dish\r\n[Parameters]\r\nPosition=3\r\nSteps=1\r\nAutoDrive=On\r\n\r\n"
                          "[SatPositions]\r\n1=0192\r\n2=0130\r\n3=9999\r\n4=9999\r\n";
    WriteBytes(dir.File("mine.ini"), written);
    ProgramRun run = RunSimhost(dir, "--check mine.ini");
    EXPECT_EQ(0u, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("nothing to change: the plug-in takes every value as it is written"))
        << run.out;
    // Findings begin with "line " and a number, so the absence of that text means there are none.
    EXPECT_EQ(std::string::npos, run.out.find("line ")) << run.out;

    // Without a name: the working directory's file when one is named, else
    // the current folder's.
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    // The two files differ in their result: this one needs a change and gives 1, the one in the
    // current folder gives 0. The status alone then tells which of them was read.
    WriteBytes(dir.File("work\\Tarvimotor.ini"), "[Parameters]\r\nSteps=300\r\n");
    WriteBytes(dir.File("Tarvimotor.ini"), written);
    EXPECT_EQ(1u, RunSimhost(dir, "--workdir work --check").status);
    EXPECT_EQ(0u, RunSimhost(dir, "--check").status);

    ProgramRun missing = RunSimhost(dir, "--check nowhere.ini");
    // A check that could not be made gives 2, apart from 1 for a file that was read and needs a
    // change.
    EXPECT_EQ(2u, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("the settings file: there is no file ")) << missing.err;
}

// Files the check must read as the plug-in does: each holds one value of
// [Parameters], and what the check says the plug-in takes must be what a
// session on the same file says the plug-in reads (by the plug-in's own
// reading of the file), and agree with why. Each file's bytes are given
// whole (NULs and lone CRs too).
namespace {

struct ReadAlike {
    const char* title;
    // A std::string and not a C string, because one case holds a NUL byte in the middle of a line,
    // where a C string would end.
    std::string file;
    const char* key;    // Position or Steps
    DWORD status;       // of --check: 0 nothing to change, 1 something to change, 3 only notes
    const char* says;   // a part of the check's output; "" for none
};

// The number that a session's first lines say the plug-in reads for `key`.
std::string SessionReads(const std::string& out, const std::string& key)
{
    std::smatch match;
    // The dot does not match a line end, so the number must stand on the same line as the file's
    // name. The word boundary keeps the key from being found at the end of a longer word.
    std::regex reads("the plug-in will read Tarvimotor.ini: .*\\b" + key + " ([0-9]+)");
    // The text for "nothing found" is no number, so it can equal no value that the check reports,
    // and the comparison fails visibly.
    return std::regex_search(out, match, reads) ? match[1].str() : "<not said>";
}

std::ostream& operator<<(std::ostream& out, const ReadAlike& c) { return out << c.title; }

// The size of the literal less one keeps every byte, NULs included, and drops the NUL the language
// adds at the end. It works for literals only; for a pointer, sizeof would give the pointer's
// size.
#define BYTES(text) std::string(text, sizeof text - 1)
// Each case holds something where a reader of one's own could easily differ from the profile
// functions: lone carriage returns as line ends, a NUL, quotes around the value, control
// characters. The numbers are chosen so that the cut shows: 300 is taken as 44, -1 as 255.
const ReadAlike READ_ALIKE[] = {
    { "LinesEndingInCrAlone", BYTES("[Parameters]\rSteps=-4\r"), "Steps", 1,
      "line 2: Steps=-4: the plug-in takes Steps 252 (each step button drives for 4 s): it keeps 0 to 255 and cuts -4" },
    { "CrAloneInATailWithoutLf", BYTES("[Parameters]\r\nPosition=3\rSteps=300"), "Steps", 1,
      "line 3: Steps=300: the plug-in takes Steps 44: it keeps 0 to 255 and cuts 300 to its low 8 bits" },
    { "NulByteInALine", BYTES("[Parameters]\r\nSteps=-1\0\r\n"), "Steps", 1,
      "line 2: Steps=-1\\x00: the plug-in takes Steps 255 (each step button drives for 1 s): it keeps 0 to 255 and "
      "cuts -1 to its low 8 bits; write a number of steps from 1 to 128 (0 drives until Stop)" },
    { "ValueInSingleQuotes", BYTES("[Parameters]\r\nPosition='300'\r\n"), "Position", 1,
      "line 2: Position='300': the plug-in takes Position 44: it keeps 0 to 255 and cuts 300 to its low 8 bits" },
    { "ValueInDoubleQuotes", BYTES("[Parameters]\r\nPosition=\"300\"\r\n"), "Position", 1,
      "line 2: Position=\"300\": the plug-in takes Position 44: it keeps 0 to 255 and cuts 300 to its low 8 bits" },
    { "EmptyQuotes", BYTES("[Parameters]\r\nSteps=\"\"\r\n"), "Steps", 1,
      "line 2: Steps=\"\": the plug-in takes Steps 0 (the step buttons drive until Stop): an empty value reads as 0" },
    { "ControlCharacterAsValue", BYTES("[Parameters]\r\nPosition=\x01\r\n"), "Position", 1,
      "line 2: Position=\\x01: the plug-in takes Position 0 (no slot: Goto drives to the reference position, and the "
      "next automatic drive always sends a Goto): \"\\x01\" is not a number, which reads as 0" },
    { "CtrlZAfterTheValue", BYTES("[Parameters]\r\nPosition=7\x1A\r\n"), "Position", 0, "" },
    { "LongValueGivenTwice", BYTES("[Parameters]\r\nSteps=1234567890\r\nSteps=1234567899\r\n"), "Steps", 1,
      "line 3: Steps=1234567899: the plug-in does not read this line: Steps is given twice, and it takes line 2's "
      "(Steps=1234567890)" },
};
#undef BYTES

class SimhostCheckReadsAsThePlugin : public Simhost, public testing::WithParamInterface<ReadAlike> {};

} // namespace

TEST_P(SimhostCheckReadsAsThePlugin, NumberTheCheckSaysIsTheOneThePluginHeld)
{
    const ReadAlike& c = GetParam();
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    WriteBytes(dir.File("work\\Tarvimotor.ini"), c.file);
    // The check gets a copy of its own. The session's plug-in writes its settings when it ends, so
    // the file in "work" may no longer hold the bytes of the case.
    WriteBytes(dir.File("checked.ini"), c.file);
    ProgramRun session = RunScript("quit\n");
    ASSERT_EQ(0u, session.status) << session.err;
    // The number the session reports is the yardstick for everything below, so the check is
    // compared with it as well as with the table.
    std::string held = SessionReads(session.out, c.key);

    ProgramRun run = RunSimhost(dir, "--check checked.ini");
    std::string out = Lines(run.out);
    EXPECT_EQ(c.status, run.status) << out << run.err;
    // An empty text is found at position 0 in any output, so a case without an expected text
    // passes here.
    EXPECT_NE(std::string::npos, out.find(c.says)) << "missing: " << c.says << "\n" << out;
    if (c.status == 0) {
        std::smatch written;
        // With nothing to change, the number written in the file must itself be the one the
        // plug-in reads. It is taken from the bytes of the case, up to the first character that is
        // no digit.
        ASSERT_TRUE(std::regex_search(c.file, written, std::regex(std::string(c.key) + "=([0-9]+)")));
        EXPECT_EQ(written[1].str(), held) << "the check passes a value the plug-in reads otherwise:\n" << session.out;
        EXPECT_EQ(std::string::npos, out.find("line ")) << out;
    } else {
        // The boundary after the number keeps 44 from being found in 440.
        EXPECT_TRUE(std::regex_search(out, std::regex("the plug-in takes " + std::string(c.key) + " " + held + "\\b")))
            << "the session's plug-in reads " << c.key << " " << held << "\n" << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SimhostCheckReadsAsThePlugin, testing::ValuesIn(READ_ALIKE),
                         [](const testing::TestParamInfo<ReadAlike>& param) { return std::string(param.param.title); });

// Values the plug-in takes as written but that a dish owner should know
// of: a note each, and exit status 3 where there is nothing else; values
// that are just what they say: nothing at all.
namespace {

struct CheckedValues {
    const char* title;
    const char* file;
    DWORD status;
    // One entry for each finding the check makes on the file, no more and no fewer, as the test
    // compares their number too.
    std::vector<const char*> says;
    const char* last; // the check's closing line
};

std::ostream& operator<<(std::ostream& out, const CheckedValues& c) { return out << c.title; }

// A file with something to change gives 1 even when it also has notes, and 3 is left for notes
// alone. Two findings on the same line count as one line in the closing sentence. The edges 59 for
// Position and 128 for Steps pass without a note, while 60 and 129, one further, each get one. A
// slot number with a leading zero is never looked up, so such a line needs a change even though
// its value is in order.
const CheckedValues CHECKED_VALUES[] = {
    { "PositionNoSlot",
      "[Parameters]\r\nPosition=60\r\n",
      3,
      { "line 2: Position=60: the plug-in takes Position 60 as written: no slot (slots go from 1 to 59): the next "
        "automatic drive always sends a Goto; write the slot the dish is at, from 1 to 59" },
      "nothing to change: the plug-in takes every value as it is written; 1 line to look at" },
    { "PositionZero",
      "[Parameters]\r\nPosition=0\r\n",
      3,
      { "line 2: Position=0: the plug-in takes Position 0 as written: no slot: Goto drives to the reference "
        "position, and the next automatic drive always sends a Goto" },
      "1 line to look at" },
    { "TimedSteps",
      "[Parameters]\r\nSteps=129\r\nPosition=255\r\n",
      3,
      { "line 2: Steps=129: the plug-in takes Steps 129 as written: each step button drives for 127 s; write a "
        "number of steps from 1 to 128 for that many steps a press",
        "line 3: Position=255: the plug-in takes Position 255 as written: no slot (slots go from 1 to 59)" },
      "nothing to change: the plug-in takes every value as it is written; 2 lines to look at" },
    { "StepsZero",
      "[Parameters]\r\nSteps=0\r\n",
      3,
      { "line 2: Steps=0: the plug-in takes Steps 0 as written: the step buttons drive until Stop" },
      "1 line to look at" },
    { "NotesBesideAChange",
      "[Parameters]\r\nSteps=200\r\nPosition=x\r\n",
      1,
      { "line 2: Steps=200: the plug-in takes Steps 200 as written: each step button drives for 56 s",
        "line 3: Position=x: the plug-in takes Position 0 (no slot: Goto drives to the reference position, and the next "
        "automatic drive always sends a Goto): \"x\" is not a number, which reads as 0" },
      "1 line to change before the plug-in reads this file, and 1 line to look at" },
    { "TwoFindingsOnOneLineCountOnce",
      "[SatPositions]\r\n2=282\r\n3=282abc\r\n",
      1,
      { "line 3: 3=282abc: the plug-in links slot 3 to 28.2E", "line 3: 3=282abc: slot 3 holds 28.2E" },
      "1 line to change before the plug-in reads this file" },
    { "EdgesOfEachField",
      "# my dish\r\n; and its settings\r\n[Parameters]\r\nPosition=59\r\nSteps=128\r\nAutoDrive=off\r\n"
      "[SatPositions]\r\n1=0192\r\n59=0130\r\n",
      0,
      {},
      "nothing to change: the plug-in takes every value as it is written" },
    { "KeysWithALeadingZero",
      "[SatPositions]\r\n01=0192\r\n059=0130\r\n",
      1,
      { "line 2: 01=0192: the plug-in does not read this line: it looks for slot 1 as \"1\", not \"01\"; write 1=0192",
        "line 3: 059=0130: the plug-in does not read this line: it looks for slot 59 as \"59\", not \"059\"; write "
        "59=0130" },
      "2 lines to change" },
};

class SimhostCheckedValues : public Simhost, public testing::WithParamInterface<CheckedValues> {};

} // namespace

TEST_P(SimhostCheckedValues, AreNamedWithWhatTheyDo)
{
    const CheckedValues& c = GetParam();
    WriteBytes(dir.File("Tarvimotor.ini"), c.file);
    ProgramRun run = RunSimhost(dir, "--check");
    std::string out = Lines(run.out);
    EXPECT_EQ(c.status, run.status) << out << run.err;
    for (const char* line : c.says)
        EXPECT_NE(std::string::npos, out.find(line)) << "missing: " << line << "\n" << out;
    // Findings are lines that start with two blanks and "line". Equal numbers mean that the check
    // said nothing beyond what the case expects.
    EXPECT_EQ(c.says.size(), Count(out, "\n  line ")) << out;
    // Starting two characters before the end steps over the final line feed and finds the one
    // before the last line. If there is none, adding 1 to "not found" gives 0, and the whole
    // output is taken.
    size_t end = out.rfind('\n', out.size() - 2);
    EXPECT_NE(std::string::npos, out.substr(end + 1).find(c.last)) << "closing line: " << out;

    // The same at the start of a session on the file, before the plug-in reads it.
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    WriteBytes(dir.File("work\\Tarvimotor.ini"), c.file);
    ProgramRun session = RunScript("quit\n");
    std::string said = Lines(session.out);
    for (const char* line : c.says)
        EXPECT_LT(said.find(line), said.find("On_Start")) << "not said before the plug-in read it: " << line << "\n"
                                                         << said;
}

INSTANTIATE_TEST_SUITE_P(Files, SimhostCheckedValues, testing::ValuesIn(CHECKED_VALUES),
                         [](const testing::TestParamInfo<CheckedValues>& param) { return std::string(param.param.title); });

// A UTF-16 file is refused in words (the check reads bytes as ANSI text); a
// UTF-8 file with a byte-order mark is read as the profile functions here
// read it, the mark not taken for a part of its first line.
TEST_F(Simhost, CheckRefusesUtf16AndReadsPastAByteOrderMark)
{
    // Utf16LeFile turns the text into the bytes of such a file, and the refusal must also tell the
    // user how to save it instead.
    WriteBytes(dir.File("wide.ini"), Utf16LeFile("[Parameters]\r\nSteps=300\r\n"));
    ProgramRun wide = RunSimhost(dir, "--check wide.ini");
    EXPECT_EQ(2u, wide.status) << wide.out << wide.err;
    EXPECT_NE(std::string::npos, wide.err.find("wide.ini is UTF-16 text, which the check does not read: save it as ANSI "
                                               "text, as the plug-in writes it"))
        << wide.err;

    // If the mark were taken for a part of the first line, [Parameters] would not be seen as a
    // section, and Steps would be reported as standing before any section.
    WriteBytes(dir.File("marked.ini"), "\xEF\xBB\xBF[Parameters]\r\nSteps=300\r\n");
    ProgramRun marked = RunSimhost(dir, "--check marked.ini");
    EXPECT_EQ(1u, marked.status) << marked.out << marked.err;
    std::string out = Lines(marked.out);
    EXPECT_NE(std::string::npos, out.find("  line 2: Steps=300: the plug-in takes Steps 44: it keeps")) << out;
    // One finding and no more: the marked first line must not be complained about.
    EXPECT_EQ(1u, Count(out, "\n  line ")) << out;
}

// The dialog's `type` and the check say the same words for the same value.
TEST_F(Simhost, TypeAndTheCheckSayTheSameWordsForAValue)
{
    const struct {
        const char* position;
        const char* steps;
    } values[] = { { "61", "200" }, { "0", "0" }, { "255", "129" } };
    for (const auto& v : values) {
        ProgramRun typed = RunScript(std::string("open\ntype Position ") + v.position + "\ntype Steps " + v.steps +
                                     "\nclose\n");
        WriteBytes(dir.File("checked.ini"),
                   std::string("[Parameters]\r\nPosition=") + v.position + "\r\nSteps=" + v.steps + "\r\n");
        ProgramRun checked = RunSimhost(dir, "--check checked.ini");
        for (std::string field : { std::string("Position ") + v.position, std::string("Steps ") + v.steps }) {
            // Both tools use the same opening words; the check puts "as written" between the value
            // and the remark.
            std::string out = Lines(typed.out), takes = "the plug-in takes " + field + ": ";
            size_t at = out.find(takes);
            ASSERT_NE(std::string::npos, at) << out;
            // Cuts out what stands between the opening words and the end of the line. The length
            // is the line's end less the start of the remark.
            std::string words = out.substr(at + takes.size(), out.find('\n', at) - at - takes.size());
            // In the check the remark is followed by a semicolon and advice on what to write, so
            // the semicolon shows that the remark ended at the same word.
            EXPECT_NE(std::string::npos, checked.out.find("the plug-in takes " + field + " as written: " + words + ";"))
                << "type said: " << words << "\n" << checked.out;
        }
    }
}

// A file of many section heads is read in a time that grows as the file
// does: a look back at every head before each would take minutes for half
// a million (RunSimhost gives up after one); the check takes seconds.
TEST_F(Simhost, CheckReadsManySectionHeadsInLinearTime)
{
    // The first section holds a real finding, to show that the long tail does not keep the earlier
    // lines from being checked.
    std::string file = "[Parameters]\r\nSteps=300\r\n";
    for (int i = 0; i < 500000; ++i)
        file += "[a]\r\n";
    WriteBytes(dir.File("Tarvimotor.ini"), file);
    ProgramRun run = RunSimhost(dir, "--check");
    EXPECT_EQ(1u, run.status) << run.err;
    // The output has a line for each of the heads, so a failure shows just its first 2000
    // characters.
    EXPECT_NE(std::string::npos, run.out.find("line 2: Steps=300: the plug-in takes Steps 44")) << run.out.substr(0, 2000);
    EXPECT_EQ(1u, Count(run.out, "line 3: [a]: the plug-in reads only [Parameters] and [SatPositions]"));
    // Two lines and 500000 heads make 500002 the last line of the file, so finding it shows that
    // the check went through to the end.
    EXPECT_EQ(1u, Count(run.out, "line 500002: [a]: the plug-in reads only [Parameters] and [SatPositions]"));
}

namespace {

struct UnsavedSettings {
    const char* title;
    bool folder; // else a read-only file
    const char* warning;
};

std::ostream& operator<<(std::ostream& out, const UnsavedSettings& c) { return out << c.title; }

const UnsavedSettings UNSAVED[] = {
    { "ReadOnlyFile", false, "Tarvimotor.ini is read-only: the plug-in cannot save this session's changes" },
    { "Folder", true, "Tarvimotor.ini is a folder, not a file: the plug-in reads its defaults and cannot save" },
};

class SimhostUnsavedSettings : public Simhost, public testing::WithParamInterface<UnsavedSettings> {};

} // namespace

TEST_P(SimhostUnsavedSettings, AreWarnedAboutAtTheStartAndTheEnd)
{
    std::string ini = dir.File("work\\Tarvimotor.ini");
    CreateDirectoryA(dir.File("work").c_str(), nullptr);
    if (GetParam().folder) {
        // A folder with the file's name is in the way: the plug-in can neither read settings from
        // it nor write them.
        CreateDirectoryA(ini.c_str(), nullptr);
    } else {
        WriteBytes(ini, "[Parameters]\r\nPosition=2\r\n");
        SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    // Position is changed to 9, so that this session has something that would have to be saved.
    ProgramRun run = RunScript("open\ntype Position 9\nclose\n");
    // Windows does not delete a file marked read-only, so the mark is taken off again before the
    // scratch directory is cleared away.
    if (!GetParam().folder)
        SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(0u, run.status) << run.err;
    // One warning comes before any work is done, the other when the changes are lost. The status
    // is 0 all the same, as every line of the script was carried out.
    EXPECT_EQ(2u, Count(run.err, GetParam().warning)) << "not warned at the start and at the end: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(Settings, SimhostUnsavedSettings, testing::ValuesIn(UNSAVED),
                         [](const testing::TestParamInfo<UnsavedSettings>& param) { return std::string(param.param.title); });

namespace {

struct UnusablePath {
    const char* title;
    // Relative names are looked up in the scratch directory, where the program starts. The test
    // makes everything that a case may need, whichever case is run.
    const char* arguments; // in the scratch directory, which holds a folder "folder" and a file "file.txt"
    const char* error;
};

std::ostream& operator<<(std::ostream& out, const UnusablePath& c) { return out << c.title; }

// The cases fall into three groups: paths that are absent or of the wrong kind, files that are
// there but cannot be read as text, and options whose value is empty or left out. An empty name is
// refused by itself, so that it is not taken for the current folder.
const UnusablePath UNUSABLE[] = {
    { "MissingScript", "nowhere.txt", "the script: there is no file " },
    { "ScriptIsAFolder", "folder", "\\folder is a folder, not a file" },
    { "UnreadableScript", "locked.txt", "\\locked.txt cannot be read: another program has it open" },
    { "Utf16Script", "utf16.txt", "utf16.txt:1: this is UTF-16 text: save the script as UTF-8" },
    { "MissingChannelList", "--channels nowhere.txt -", "the channel list: there is no file " },
    { "ChannelListIsAFolder", "--channels folder -", "the channel list: " },
    { "Utf16ChannelList", "--channels utf16.txt -", "utf16.txt is UTF-16 text: save the channel list as UTF-8" },
    { "WorkdirIsAFile", "--workdir file.txt -", "the working directory: " },
    { "WorkdirInAMissingFolder", "--workdir nowhere\\deeper -", "the folder it would be in does not exist" },
    { "EmptyPlugin", "--plugin \"\" -", "--plugin needs the path of a DLL (simhost --help tells more)" },
    { "EmptyWorkdir", "--workdir \"\" -", "--workdir needs a folder (simhost --help tells more)" },
    { "EmptyChannels", "--channels \"\" -", "--channels needs a channel list file (simhost --help tells more)" },
    { "EmptyScript", "\"\"", "the script's name is an empty text" },
    { "MissingValue", "--delay", "--delay needs a number of milliseconds after it" },
};

class SimhostUnusablePath : public Simhost, public testing::WithParamInterface<UnusablePath> {};

} // namespace

TEST_P(SimhostUnusablePath, IsRefusedWithItsReason)
{
    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    WriteBytes(dir.File("file.txt"), "zap Alpha One\n");
    WriteBytes(dir.File("locked.txt"), "zap Alpha One\n");
    // The first two bytes are the mark of UTF-16 with the low byte first, and six characters of
    // two bytes follow, 14 bytes in all. The length must be given, because every second byte is a
    // NUL.
    WriteBytes(dir.File("utf16.txt"), std::string("\xFF\xFEz\0a\0p\0 \0A\0\n\0", 14));
    // Share mode 0 lets nobody else open the file. The handle is kept until the simulator has
    // ended, since closing it sooner would make the script readable.
    HANDLE locked = CreateFileA(dir.File("locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    ProgramRun run = RunSimhost(dir, GetParam().arguments);
    CloseHandle(locked);
    EXPECT_EQ(2u, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.err.find(GetParam().error)) << run.err;
    // The UTF-16 script is refused with a line number, as lines of a script are, so its case does
    // not demand that the session had not begun. The others must be refused before it.
    if (std::string(GetParam().title) != "Utf16Script") {
        EXPECT_EQ(std::string::npos, run.out.find("On_Start")) << "the session started anyway";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SimhostUnusablePath, testing::ValuesIn(UNUSABLE),
                         [](const testing::TestParamInfo<UnusablePath>& param) { return std::string(param.param.title); });

TEST_F(Simhost, CheckTakesAnOptionAfterItAsAnOptionNotAsTheFile)
{
    // A file the check has nothing against, so a status of 2 could only come from taking
    // "--verbose" for a file's name or refusing it.
    WriteBytes(dir.File("Tarvimotor.ini"), "[Parameters]\r\nPosition=3\r\n");
    ProgramRun run = RunSimhost(dir, "--check --verbose");
    EXPECT_NE(2u, run.status) << run.out << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("--verbose")) << "--verbose was taken for the file: " << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Tarvimotor.ini")) << run.out;
}

namespace {

// Reads four bytes with the lowest first, as Windows' program files store numbers. It begins at
// the highest byte and shifts it up. The cast to an unsigned byte is needed: a char such as 0xCB
// may be negative and would otherwise fill the upper bits with ones.
uint32_t Field32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The reverse of Field32: 0x23F is written as 3F 02 00 00. The string keeps its length, and the
// four bytes from at must lie within it.
void SetField32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

struct DamagedPlugin {
    const char* title;
    // The place is added to the start of the optional header. That header's position in the file
    // varies from one DLL to another, but the places within it are fixed.
    size_t at;      // from the optional header; past it, from the first section's header
    uint32_t value;
    const char* says;
};

std::ostream& operator<<(std::ostream& out, const DamagedPlugin& c) { return out << c.title; }

// The size of the optional header in a 32-bit program: 96 bytes of fields and 16 data directories
// of 8 bytes each. The section headers begin right behind it.
const size_t FIRST_SECTION = 224;
// Each case spoils one number. Place 36 is the file alignment, 96 the address of the export table,
// which is the first data directory, and 28 the image base. Place 16 in a section's header is the
// size of its bytes in the file. The first three cases can be told from the headers; the last one
// passes them and fails only in the loader.
const DamagedPlugin DAMAGED[] = {
    { "FileAlignmentNoPowerOfTwo", 36, 0x23F, " is a damaged DLL: its file alignment 0x23F is no power of two" },
    { "ExportTableBeyondTheImage", 96, 0x00640000, " is a damaged DLL: its data directory 0 ends at 0x64" },
    { "SectionBytesBeyondTheFile", FIRST_SECTION + 16, 0x00CB0000, " is a damaged DLL: its section 1's bytes end at " },
    // The image's addresses in its own tables (those of its thread-local
    // data) say where it was to be loaded; elsewhere Wine's loader follows
    // them into memory that is not there.
    { "ImageBaseMovedAwayFromItsOwnAddresses", 28, 0x42000000,
      " is a damaged DLL: Windows' loader failed on it (exception C0000005 at " },
};

class SimhostDamagedPlugin : public Simhost, public testing::WithParamInterface<DamagedPlugin> {};

} // namespace

TEST_P(SimhostDamagedPlugin, IsRefusedBeforeItIsLoadedOrEndsTheSimulatorWhenTheLoaderFails)
{
    const DamagedPlugin& c = GetParam();
    std::string bytes = ReadBytesW(Utf16(ProgramDir() + "broken_plugin.dll")); // the build folder may be named in any letters
    // Makes sure that the headers read and changed below are there before any place in them is
    // used.
    ASSERT_GT(bytes.size(), 0x400u);
    // The number at 0x3C says where the program's header begins. Behind it come a signature of 4
    // bytes and the file header of 20, so the optional header is 24 bytes further on.
    size_t optional = Field32(bytes, 0x3C) + 24;
    SetField32(bytes, optional + c.at, c.value);
    std::string path = dir.File("damaged.dll");
    WriteBytes(path, bytes);
    ProgramRun run = RunSimhost(dir, "--plugin \"" + path + "\" -");
    // Even when the loader itself fails, the simulator must end with its usual status for a
    // plug-in it cannot use, and not with the code of an exception.
    EXPECT_EQ(1u, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(path + c.says)) << run.err;
    // The words Wine prints when a program crashes without handling it. Their absence shows that
    // the simulator dealt with the failure itself.
    EXPECT_EQ(std::string::npos, run.err.find("starting debugger")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Plugins, SimhostDamagedPlugin, testing::ValuesIn(DAMAGED),
                         [](const testing::TestParamInfo<DamagedPlugin>& param) { return std::string(param.param.title); });

TEST_F(Simhost, MissingDllIsNamed)
{
    // The plug-in file itself exists, so Windows' own error would leave open what was not found.
    // The message must name both the plug-in and the DLL it asks for.
    ProgramRun run = RunSimhost(dir, "--plugin \"" + ProgramDir() + "needs_absent_plugin.dll\" -");
    EXPECT_EQ(1u, run.status);
    EXPECT_NE(std::string::npos, run.err.find("needs_absent_plugin.dll needs absent_helper.dll, which Windows does not find"))
        << run.err;
}

TEST_F(Simhost, HelpListsTheScriptCommands)
{
    ProgramRun run = RunSimhost(dir, "--help");
    EXPECT_EQ(0u, run.status);
    // The blanks around each name are part of the search: they make sure the command stands at the
    // start of a list line and not somewhere in a sentence.
    for (const char* command : { "  zap CHANNEL ", "  wait picture SECONDS ", "  signal ", "  press BUTTON ", "  quit " })
        EXPECT_NE(std::string::npos, run.out.find(command)) << command << " is not listed:\n" << run.out;
    RunOptions typed;
    // The zap after "help" shows that asking for help in a session does not end it.
    typed.input = "help\nzap Alpha One\n";
    ProgramRun help = RunSimhost(dir, "--workdir work -", typed);
    EXPECT_EQ(0u, help.status) << help.err;
    EXPECT_NE(std::string::npos, help.out.find("  wait picture SECONDS ")) << help.out;
    EXPECT_NE(std::string::npos, help.out.find("channel \"Alpha One\"")) << "help ended the session";
    EXPECT_NE(std::string::npos, help.out.find("Ctrl-D and Enter")) << "help does not say how to end a typed session";
}

namespace {

// Must match the heading in the help text letter for letter, since the list of commands is found
// by it.
const char COMMANDS_HEADING[] = "script commands, one a line ('#' starts a comment):";

// The commands as they are typed, with their arguments: "zap CHANNEL".
using Usages = std::vector<std::string>;

// A line of help that starts with two blanks and then a command names it
// before the next two blanks; "tick BOX, untick BOX" names two. Further
// lines of a command's help start with more blanks.
Usages HelpUsages(const std::string& help)
{
    Usages usages;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        // getline splits at line feeds, so a carriage return before one would remain at the end of
        // the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Takes lines with exactly two blanks in front. Headings have none and continued lines
        // have more, so both are passed over, as is a line too short to hold a name.
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
            continue;
        // If no further pair of blanks follows, the length comes out huge and the rest of the line
        // is taken, which is right for a command without a description beside it.
        std::string names = line.substr(2, line.find("  ", 2) - 2);
        // For "tick BOX, untick BOX" the first round finds the comma at 8 and takes "tick BOX",
        // the second starts at 10 and takes the rest. Finding no comma ends the loop after that
        // last name. comma starts at 0 only to let the first round run.
        for (size_t at = 0, comma = 0; comma != std::string::npos; at = comma + 2) {
            comma = names.find(", ", at);
            usages.push_back(names.substr(at, comma - at));
        }
    }
    return usages;
}

// The simulator's reference's table of script commands, headed
// "| Command |": the `code` in the first cell of each row.
Usages ReferenceUsages(const std::string& reference)
{
    Usages usages;
    std::istringstream lines(reference);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inTable) {
            // Lines before the table's heading are passed over, including those of other tables.
            // The heading is matched by its first 11 characters, so further columns may follow.
            inTable = line.compare(0, 11, "| Command |") == 0;
            continue;
        }
        // The first line that is not a row ends the table, and nothing after it is read.
        if (line.empty() || line[0] != '|')
            break;
        // The text between the first and the second bar. The row of dashes under the heading
        // passes through here too, but has no code marks and adds nothing.
        std::string cell = line.substr(1, line.find('|', 1) - 1);
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            size_t close = cell.find('`', open + 1);
            // A mark without a partner is left out.
            if (close == std::string::npos)
                break;
            usages.push_back(cell.substr(open + 1, close - open - 1));
            // Continues behind the closing mark. Without this step the closing mark would be taken
            // for the next opening one, and the text between two commands would be listed as a
            // command.
            open = close;
        }
    }
    return usages;
}

bool Holds(const Usages& usages, const std::string& usage)
{
    return std::find(usages.begin(), usages.end(), usage) != usages.end();
}

} // namespace

TEST_F(Simhost, ReferenceListsExactlyTheScriptCommandsThatHelpLists)
{
    ProgramRun run = RunSimhost(dir, "--help");
    ASSERT_EQ(0u, run.status) << run.err;
    size_t heading = run.out.find(COMMANDS_HEADING);
    ASSERT_NE(std::string::npos, heading) << "--help has no list of script commands:\n" << run.out;
    // Everything after the heading's line to the end of the output, so the list must be the last
    // part of --help.
    std::string commands = run.out.substr(run.out.find('\n', heading) + 1);
    RunOptions typed;
    typed.input = "help\n";
    ProgramRun help = RunSimhost(dir, "--workdir work -", typed);
    // The same text has to appear unbroken in a session's help, which allows the comparison below
    // to use just one of the two.
    EXPECT_NE(std::string::npos, help.out.find(commands)) << "help lists other commands than --help:\n" << help.out;

    Usages listed = HelpUsages(commands);
    // The reference is read from a copy beside the programs, so the test does not depend on where
    // the sources are. The messages name the document a maintainer has to edit.
    std::string reference = ReadBytesW(Utf16(ProgramDir() + "simhost-reference.md"));
    Usages documented = ReferenceUsages(reference);
    // Stops with a clear message when the table's heading has changed, instead of reporting every
    // command as absent one by one.
    ASSERT_FALSE(documented.empty()) << "docs/SIMULATOR.md has no table of script commands headed \"| Command |\"";
    // The two loops together demand the same commands with the same arguments on both sides, in
    // any order. A usage that differs in a single letter is reported twice, once from each side.
    for (const std::string& usage : listed)
        EXPECT_TRUE(Holds(documented, usage)) << "docs/SIMULATOR.md's table of script commands lacks `" << usage << "`";
    for (const std::string& usage : documented)
        EXPECT_TRUE(Holds(listed, usage)) << "docs/SIMULATOR.md lists `" << usage << "`, which help does not:\n"
                                          << commands;
}

TEST_F(Simhost, AControlKeyTypedAtThePromptIsLeftOutOfTheCommand)
{
    RunOptions typed;
    // A form feed before the first command and a delete character inside the second. In typed
    // input both are dropped and the commands still work, while a delete character in a script
    // file makes its line count as no text.
    typed.input = "\x0Czap Alpha One\nzap Bravo\x7F News\n";
    ProgramRun run = RunSimhost(dir, "--workdir work -", typed);
    EXPECT_EQ(0u, run.status) << run.err;
    EXPECT_EQ("", run.err) << "a typed control key was taken for a file that is no script";
    EXPECT_NE(std::string::npos, run.out.find("channel \"Alpha One\"")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("channel \"Bravo News\"")) << run.out;
}

TEST_F(Simhost, TypedInputGoesOnPastACommandThatNeedsTheDialog)
{
    RunOptions typed;
    // The first line fails because no dialog is open. In a script that would end the session; here
    // the second line must still be carried out.
    typed.input = "press Store\nzap Alpha One\n";
    ProgramRun run = RunSimhost(dir, "--workdir work -", typed);
    EXPECT_NE(std::string::npos, run.err.find("<stdin>:1: press: the configuration dialog is not open")) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("channel \"Alpha One\"")) << "the session ended at the bad line";
}

TEST_F(Simhost, ChannelListPrintedIsAChannelListToStartFrom)
{
    ProgramRun list = RunSimhost(dir, "--list");
    ASSERT_EQ(0u, list.status) << list.err;
    EXPECT_NE(std::string::npos, list.out.find("Alpha One = 19.2E  # satellite value 192")) << list.out;
    // The printed list goes back in as it is. Its remarks behind "#" must be skipped on reading,
    // and the positions must turn into the same satellite values.
    WriteBytes(dir.File("mine.txt"), list.out);
    ProgramRun again = RunSimhost(dir, "--channels mine.txt --list");
    EXPECT_EQ(0u, again.status) << again.err;
    // Comparing the whole output shows that nothing is lost or changed on the way through, neither
    // channels nor their order.
    EXPECT_EQ(list.out, again.out);
}
