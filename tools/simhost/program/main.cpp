// simhost: a bench that plays the host application for a plug-in DLL and
// puts a virtual positioner on its DiSEqC bus.
#include <io.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "channels.h"
#include "files.h"
#include "interrupt.h"
#include "options.h"
#include "plugin_module.h"
#include "positioner.h"
#include "positioner_file.h"
#include "script.h"
#include "settings_check.h"
#include "settings_view.h"
#include "signal.h"
#include "sim_host.h"

namespace {

HWND s_hostWindow = nullptr;

// Ctrl-C, Ctrl-Break or the console closing: every wait of the session ends
// at once, and the session with On_Exit, so the plug-in saves.
BOOL WINAPI OnConsoleEvent(DWORD /*event*/)
{
    Interrupt();
    HWND window = s_hostWindow;
    if (window != nullptr)
        PostMessageA(window, WM_NULL, 0, 0); // wakes a dialog's message loop
    return TRUE;
}

int Refuse(const std::string& what)
{
    fprintf(stderr, "simhost: %s\n", what.c_str());
    return 2;
}

// The built-in list, or the user's file.
bool LoadChannels(const Options& options, std::vector<Channel>& channels)
{
    channels = DefaultChannels();
    if (options.channelsPath.empty())
        return true;
    std::string text;
    std::string problem = ReadWholeFile(options.channelsPath, text);
    if (problem.empty() && LooksLikeUtf16(text))
        problem = options.channelsPath + " is UTF-16 text: save the channel list as UTF-8 (or plain ANSI) text";
    std::vector<std::string> warnings;
    if (problem.empty())
        problem = ParseChannels(text, options.channelsPath, channels, &warnings);
    if (!problem.empty()) {
        Refuse("the channel list: " + problem);
        return false;
    }
    for (const std::string& warning : warnings)
        fprintf(stderr, "simhost: warning: %s\n", warning.c_str());
    return true;
}

// As lines of a channel list, so that it can be the start of one.
void ListChannels(const std::vector<Channel>& channels)
{
    for (const Channel& c : channels) {
        if (c.satellite == NO_SATELLITE)
            printf("%s = %u  # marks slots without a satellite\n", c.name.c_str(), c.satellite);
        else if (c.satellite >= 3600)
            printf("%s = %u  # no orbital position\n", c.name.c_str(), c.satellite);
        else
            printf("%s = %s  # satellite value %u\n", c.name.c_str(), SatelliteName(c.satellite).c_str(), c.satellite);
    }
}

// Where the session's lines come from: the script file, or standard input.
struct Input {
    FILE* file = stdin;
    std::string name = "<stdin>";
    ScriptOptions options;
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input()
    {
        if (file != stdin)
            fclose(file);
    }
};

bool OpenInput(const Options& options, Input& input)
{
    input.options.stepDelay = options.delay;
    input.options.verbose = options.verbose;
    if (options.scriptPath == "-") {
        // Typed or piped in: a bad line is reported and the next one read.
        input.options.keepGoing = true;
        input.options.interactive = _isatty(_fileno(stdin)) != 0;
        return true;
    }
    std::string problem = ReadProblem(options.scriptPath);
    FILE* file = problem.empty() ? _wfopen(Utf16(options.scriptPath).c_str(), L"rb") : nullptr;
    if (file == nullptr) {
        Refuse("the script: " + (problem.empty() ? options.scriptPath + " cannot be read" : problem));
        return false;
    }
    input.file = file;
    input.name = options.scriptPath;
    return true;
}

// --check: the settings file, line by line, as the plug-in will read it.
// 0 when nothing is to change or to look at, 1 when something is to change,
// 2 when it cannot be read, 3 when the plug-in takes every value as written
// but some do what a dish owner should know (notes only).
int CheckSettings(const Options& options)
{
    std::string file = options.checkPath;
    if (file.empty())
        file = FullPath(options.workdir.empty() ? std::string(".") : options.workdir) + "\\" + SETTINGS_FILE;
    std::string problem;
    std::vector<SettingsFinding> findings = CheckSettingsFile(file, problem);
    if (!problem.empty())
        return Refuse("the settings file: " + problem);
    printf("%s, as the plug-in reads it:\n", BothSides(file).c_str());
    for (const std::string& line : FindingLines(findings))
        printf("  %s\n", line.c_str());
    int change = LinesWithFindings(findings, false), notes = LinesWithFindings(findings, true);
    std::string look = std::to_string(notes) + (notes == 1 ? " line" : " lines") + " to look at";
    if (change == 0) {
        printf("nothing to change: the plug-in takes every value as it is written%s\n",
               notes == 0 ? "" : ("; " + look).c_str());
        return notes == 0 ? 0 : 3;
    }
    printf("%d %s to change before the plug-in reads this file%s\n", change, change == 1 ? "line" : "lines",
           notes == 0 ? "" : (", and " + look).c_str());
    return 1;
}

// The plug-in's files go to a folder of their own, never the source tree.
bool EnterWorkdir(const Options& options, std::string& workdir)
{
    workdir = options.workdir;
    if (workdir.empty()) {
        WCHAR temp[MAX_PATH + 1];
        DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        workdir = FullPath(Utf8(std::wstring(temp, length <= MAX_PATH ? length : 0)) + "tarvimotor-simhost");
    }
    std::string problem = EnterFolder(workdir);
    if (!problem.empty()) {
        Refuse("the working directory: " + problem);
        return false;
    }
    if (options.fresh) {
        DeleteFileA(SETTINGS_FILE);
        DeleteFileA(POSITIONER_FILE);
    }
    return true;
}

bool LoadPlugin(const Options& options, PluginModule& plugin)
{
    std::string detail;
    std::string error = plugin.Load(options.pluginPath, &detail);
    if (error.empty())
        return true;
    fprintf(stderr, "simhost: %s\n", error.c_str());
    if (options.verbose && !detail.empty())
        fprintf(stderr, "simhost: %s\n", detail.c_str());
    return false;
}

// What the session starts with: the plug-in, the folders, the model, the
// plug-in's menu item, and the settings it will read.
void PrintBanner(const Options& options, PluginModule& plugin, const std::string& workdir,
                 const std::vector<Channel>& channels)
{
    char name[256];
    memset(name, 0, sizeof name);
    uint32_t length = plugin.SendDllIdName(name);
    name[sizeof name - 1] = '\0';
    printf("plug-in \"%s\" from %s\n", name, options.pluginPath.c_str());
    if (options.verbose)
        printf("  it names itself in %u bytes\n", length);
    printf("working directory: %s\n", BothSides(workdir).c_str());
    const PositionerSettings& s = options.settings;
    printf("positioner: %.2f deg/s, steps of %.2f deg, end stops %s (east) and %s (west), "
           "site and reference at %s\n",
           s.speed, s.stepSize, Degrees(s.eastStop).c_str(), Degrees(s.westStop).c_str(), SatelliteName(static_cast<int>(lround(s.siteLongitude * 10))).c_str());
    printf("signal: full straight at a satellite, gone %.1f deg off it (beam); the picture is there from %.0f%%\n",
           s.beam, PICTURE_SIGNAL);
    printf("%s\n", GAUGE_LEGEND);
    if (plugin.hasMenu) {
        printf("the plug-in's menu item: \"%s\"\n", MenuLabel(plugin.menuText).c_str());
        if (options.verbose)
            printf("  menu EXTERN, item \"%s\", command %u\n", plugin.menuText.c_str(), plugin.menuCommand);
    }
    for (const std::string& line : SettingsAtStart(workdir, channels))
        printf("%s\n", line.c_str());
    fflush(stdout);
    std::string problem = SettingsSaveProblem(workdir);
    if (!problem.empty()) {
        fprintf(stderr, "simhost: warning: %s\n", problem.c_str());
        fflush(stderr);
    }
}

// The positioner's memory of an earlier session, unless --fresh wiped it.
void RestorePositioner(SimHost& host, const Options& options, const std::string& file)
{
    PositionerState saved;
    if (!LoadPositionerState(Utf16(file), saved))
        return;
    if (options.settings.startGiven)
        saved.angle = options.settings.startAngle;
    host.Dish().Restore(saved.angle, saved.slots);
    std::string slots;
    for (const auto& slot : saved.slots)
        slots += (slots.empty() ? "" : ", ") + std::to_string(slot.first) + " at " + Degrees(slot.second);
    std::string where = "the dish points at " + Degrees(host.Dish().Angle());
    if (saved.slots.empty())
        host.Say("the positioner remembers no stored slot from an earlier session; " + where);
    else
        host.Say("the positioner remembers " + std::to_string(saved.slots.size()) +
                 (saved.slots.size() == 1 ? " stored slot" : " stored slots") + " from an earlier session (" + slots +
                 "); " + where);
}

// From On_Start to On_Exit, whatever ends the script. `badLines`: the lines
// of typed or piped input that could not be carried out (not counted at a
// terminal, where each was seen as it came).
int RunSession(const Options& options, PluginModule& plugin, Input& input, const std::string& workdir,
               const std::vector<Channel>& channels, int& badLines)
{
    int status = 0;
    std::string positionerFile = workdir + "\\" + POSITIONER_FILE;
    SimHost host(plugin, options.settings, stdout, options.verbose);
    RestorePositioner(host, options, positionerFile);
    host.NoteAutoDrive(AutoDriveAtStart(workdir));
    host.NotePosition(PositionAtStart(workdir));
    InterruptEvent();
    s_hostWindow = host.Window();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    plugin.Start(0, host.Window(), 0, 0);
    host.Say("On_Start");
    {
        Script script(input.file, input.name, host, plugin, channels, input.options);
        std::string error = script.Run();
        if (!error.empty()) {
            fflush(stdout);
            fprintf(stderr, "simhost: %s\n", error.c_str());
            status = 2;
        }
        badLines = input.options.interactive ? 0 : script.BadLines();
        if (badLines > 0)
            status = 2;
    }
    host.SayMoveUnderWay();
    plugin.Exit();
    host.Say("On_Exit: the plug-in is stopped and writes its settings");
    host.Summarize();
    PositionerState state;
    state.angle = host.Dish().AngleNow(host.Now());
    state.slots = host.Dish().Slots();
    if (!SavePositionerState(Utf16(positionerFile), state))
        fprintf(stderr, "simhost: the positioner's memory could not be written to %s\n", positionerFile.c_str());
    s_hostWindow = nullptr;
    return status;
}

} // namespace

// The command line by its wide arguments, in UTF-8: a path in letters that
// the ANSI code page has not comes through whole.
int wmain(int argc, wchar_t** wideArgv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Utf8(wideArgv[i]));
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    Options options;
    int status = ParseOptions(argc, argv.data(), options);
    if (status >= 0)
        return status;
    if (options.check)
        return CheckSettings(options);
    std::vector<Channel> channels;
    if (!LoadChannels(options, channels))
        return 2;
    if (options.list) {
        ListChannels(channels);
        return 0;
    }
    Input input;
    if (!OpenInput(options, input))
        return 2;
    std::string workdir;
    if (!EnterWorkdir(options, workdir))
        return 2;
    PluginModule plugin;
    if (!LoadPlugin(options, plugin))
        return 1;
    PrintBanner(options, plugin, workdir, channels);
    int badLines = 0;
    status = RunSession(options, plugin, input, workdir, channels, badLines);
    plugin.Unload();
    ShowSettingsFile(workdir, channels);
    fflush(stdout);
    std::string problem = SettingsSaveProblem(workdir);
    if (!problem.empty())
        fprintf(stderr, "simhost: warning: %s\n", problem.c_str());
    // Last, after all the session said: a line that went by among the
    // others is not missed.
    if (badLines > 0)
        fprintf(stderr, "simhost: %d %s could not be carried out\n", badLines, badLines == 1 ? "line" : "lines");
    return status;
}
