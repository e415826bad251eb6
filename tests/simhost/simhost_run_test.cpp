// The simulator run as a user runs it: the demo session, and scripts with
// a bad line, which stop with the file, the line and what was expected,
// while the plug-in still gets On_Exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "plugin_library.h"
#include "scratch_dir.h"

namespace {

struct ProgramRun {
    DWORD status = 0xFFFFFFFF;
    std::string out, err;
};

HANDLE Inheritable(const std::string& path)
{
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

// Runs simhost.exe on the DLL under test (a --plugin in the arguments comes
// later and wins) with the arguments; its output goes to files of the
// scratch directory.
ProgramRun RunSimhost(const ScratchDir& dir, const std::string& arguments)
{
    ProgramRun run;
    std::string outPath = dir.File("out.txt"), errPath = dir.File("err.txt");
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = Inheritable(outPath);
    si.hStdError = Inheritable(errPath);
    PROCESS_INFORMATION pi;
    std::string command = "\"" + ProgramDir() + "simhost.exe\" --plugin \"" + PluginPath() + "\" " + arguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!started) {
        run.err = "simhost.exe did not start";
        return run;
    }
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        run.err = "simhost.exe did not finish";
    }
    GetExitCodeProcess(pi.hProcess, &run.status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    run.out = ReadBytes(outPath);
    run.err += ReadBytes(errPath);
    return run;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class Simhost : public testing::Test {
protected:
    ProgramRun RunScript(const std::string& script)
    {
        WriteBytes(dir.File("script.txt"), script);
        return RunSimhost(dir, "--workdir \"" + dir.File("work") + "\" \"" + dir.File("script.txt") + "\"");
    }
    ScratchDir dir;
};

struct BadLine {
    const char* title;
    const char* script;
    const char* error; // what stderr must hold
};

std::ostream& operator<<(std::ostream& out, const BadLine& c) { return out << c.title; }

const BadLine BAD_LINES[] = {
    { "UnknownCommand", "zap Alpha One\n\njump 3\n", "script.txt:3: unknown command \"jump\" (expected one of: zap, wait" },
    { "UnknownChannel", "zap Nowhere\n", "script.txt:1: zap: unknown channel \"Nowhere\" (expected one of: Alpha One," },
    { "MissingChannel", "zap\n", "script.txt:1: zap: expected a channel name" },
    { "MissingNumber", "# wait a bit\nwait\n", "script.txt:2: wait: expected a number of seconds from 0 to 86400, got \"\"" },
    { "NotANumber", "wait soon\n", "script.txt:1: wait: expected a number of seconds from 0 to 86400, got \"soon\"" },
    { "ButtonWithoutDialog", "press Store\n", "script.txt:1: press: the configuration dialog is not open (expected \"open\" first)" },
    { "UnknownButton", "open\npress Launch\n", "script.txt:2: press: no button \"Launch\" in the dialog (expected one of: OK, Drive / East," },
    { "AmbiguousButton", "open\npress East\n", "script.txt:2: press: \"East\" is more than one button: say Drive / East or Drive - Steps / East" },
    { "UnknownBox", "open\ntype Volume 3\n", "script.txt:2: type: no box \"Volume 3\" in the dialog (expected one of: Drive - Steps, Position)" },
    { "UnknownCheckBox", "open\ntick Mute\n", "script.txt:2: tick: no check box \"Mute\" in the dialog (expected one of: Auto Drive / Auto Drive)" },
    { "OpenTwice", "open\nopen\n", "script.txt:2: open: the configuration dialog is open already" },
};

class SimhostBadLine : public Simhost, public testing::WithParamInterface<BadLine> {};

} // namespace

TEST_P(SimhostBadLine, StopsWithFileLineAndWhatWasExpected)
{
    ProgramRun run = RunScript(GetParam().script);
    EXPECT_EQ(2u, run.status);
    EXPECT_NE(std::string::npos, run.err.find(GetParam().error)) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("On_Exit")) << "the plug-in did not get On_Exit";
    EXPECT_TRUE(FileExists(dir.File("work\\Tarvimotor.ini"))) << "the plug-in's settings were not written";
}

INSTANTIATE_TEST_SUITE_P(Scripts, SimhostBadLine, testing::ValuesIn(BAD_LINES),
                         [](const testing::TestParamInfo<BadLine>& param) { return std::string(param.param.title); });

TEST_F(Simhost, BadLineRunsNothingOfItselfAndNothingAfterIt)
{
    ProgramRun run = RunScript("zap Alpha One\nzap Bravo\nzap Bravo News\n");
    EXPECT_EQ(2u, run.status);
    EXPECT_EQ(1u, Count(run.out, "channel \"")) << run.out;
}

TEST_F(Simhost, MissingEntryPointIsNamed)
{
    ProgramRun run = RunSimhost(dir, "--plugin \"" + ProgramDir() + "broken_plugin.dll\" -");
    EXPECT_EQ(1u, run.status);
    EXPECT_NE(std::string::npos, run.err.find("lacks the entry point On_Channel_Change")) << run.err;
}

TEST_F(Simhost, DemoTurnsTheDishOnlyWhenTheSatelliteChanges)
{
    ProgramRun run = RunSimhost(dir, "--fresh --workdir \"" + dir.File("work") + "\" \"" + ProgramDir() + "simhost-demo.txt\"");
    ASSERT_EQ(0u, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_NE(std::string::npos, run.out.find("working directory: " + dir.File("work")));
    EXPECT_EQ(3u, Count(run.out, "DiSEqC E0 31 6B")) << "three Gotos: to 19.2E, 13.0E and back";
    EXPECT_EQ(2u, Count(run.out, "Store slot"));
    EXPECT_EQ(2u, Count(run.out, "reached slot 1"));
    EXPECT_EQ(1u, Count(run.out, "reached slot 2"));
    EXPECT_NE(std::string::npos, run.out.find("slot 1 linked to 19.2E (0192)"));
    EXPECT_NE(std::string::npos, run.out.find("slot 2 linked to 13.0E (0130)"));
    EXPECT_EQ(0u, Count(run.out, "! ")) << "a message was malformed";
}
