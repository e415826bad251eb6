// simhost: a bench that plays the host application for a plug-in DLL and
// puts a virtual positioner on its DiSEqC bus.
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "channels.h"
#include "plugin_module.h"
#include "positioner.h"
#include "positioner_file.h"
#include "script.h"
#include "sim_host.h"

namespace {

// The range given for --delay is enforced in ParseDelay and the default paths are built in main,
// so a change here needs one there too.
const char USAGE[] =
    "usage: simhost [options] [SCRIPT | -]\n"
    "  SCRIPT            session script; '-' or none reads standard input\n"
    "  --plugin DLL      the plug-in to load (default: Tarvimotor.dll next to simhost.exe)\n"
    "  --channels FILE   channel list, lines \"NAME = SATELLITE\" (default: a built-in list)\n"
    "  --workdir DIR     where the plug-in and the positioner keep their files\n"
    "                    (default: %TEMP%\\tarvimotor-simhost)\n"
    "  --fresh           start without the plug-in's settings and the positioner's\n"
    "                    stored slots of an earlier session\n"
    "  --delay MS        real pause before each step in the dialog, to watch it (0 to 60000)\n"
    "  --set NAME=VALUE  a constant of the positioner model: speed (deg/s), step (deg),\n"
    "                    west-stop, east-stop (deg), site (deg east), start (deg)\n"
    "  --list            print the channel list and stop\n"
    "  --verbose         technical detail: message sizes, menu and command numbers\n"
    "  --version         print the version and stop\n";

// main deletes the file by this bare name once it is in the working directory. ShowSettingsFile
// needs the full path, because the profile functions look for a bare name in the Windows folder.
const char SETTINGS_FILE[] = "Tarvimotor.ini";

// The result keeps its last separator, so a file name can be appended directly. Without any
// separator, npos + 1 wraps to 0 and the result is empty.
std::string ExeDir()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// Paths on the command line are the user's: taken relative to the folder
// the simulator was started in, before it enters its working directory.
std::string FullPath(const std::string& path)
{
    char full[MAX_PATH];
    // Zero means failure, and a value of MAX_PATH or more is the room that would have been needed.
    // In both cases the path stays as typed.
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

// Under Wine: where a Windows path lies on the Linux side; empty elsewhere.
std::string LinuxPath(const std::string& path)
{
    typedef char* (CDECL * UnixName)(const WCHAR*);
    // Looked up at run time because only Wine's kernel32.dll exports it; a null result is how
    // Windows itself is recognized.
    UnixName unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return "";
    WCHAR wide[MAX_PATH];
    // The length of -1 converts the closing zero as well. A path too long for the buffer makes the
    // call fail and counts as having no Linux side.
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0)
        return "";
    char* name = unixName(wide);
    if (name == nullptr)
        return "";
    // Copied first, since the name is allocated on the process heap and has to be freed here.
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// "C:\...\x.ini" and, under Wine, "(on Linux: /root/...)".
std::string BothSides(const std::string& path)
{
    std::string onLinux = LinuxPath(path);
    return onLinux.empty() ? path : path + " (on Linux: " + onLinux + ")";
}

// An overload of the Win32 ReadFile, told apart by its parameters. It appends to `text`, so pass
// an empty string. Binary mode keeps any carriage returns.
bool ReadFile(const std::string& path, std::string& text)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    fclose(file);
    return true;
}

std::string Ini(const std::string& file, const char* section, const char* key)
{
    char value[64];
    // A missing key and an empty value both come back as an empty string, and a value is cut after
    // 63 characters.
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
}

void ShowSettingsFile(const std::string& dir, const std::vector<Channel>& channels)
{
    std::string file = dir + "\\" + SETTINGS_FILE;
    // Tested separately, because reading a missing file would only yield empty values.
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        printf("no settings file was written in %s\n", BothSides(dir).c_str());
        return;
    }
    printf("settings file %s:\n  Position=%s Steps=%s AutoDrive=%s\n", BothSides(file).c_str(),
           Ini(file, "Parameters", "Position").c_str(), Ini(file, "Parameters", "Steps").c_str(),
           Ini(file, "Parameters", "AutoDrive").c_str());
    for (int slot = 1; slot <= 59; ++slot) {
        std::string value = Ini(file, "SatPositions", std::to_string(slot).c_str());
        // A slot holding 9999 is passed over just like one without an entry.
        if (value.empty() || value == "9999")
            continue;
        int satellite = atoi(value.c_str());
        std::string names;
        // The stored number is compared with the channels' tenths of a degree, so 192 lists every
        // channel at 19.2 east, joined by commas.
        for (const Channel& c : channels)
            if (c.satellite == satellite)
                names += (names.empty() ? "" : ", ") + c.name;
        printf("  slot %d linked to %s (%s)%s%s\n", slot, SatelliteName(satellite).c_str(), value.c_str(),
               names.empty() ? "" : ": ", names.c_str());
    }
}

// --delay: whole milliseconds, 0 to a minute.
bool ParseDelay(const char* text, DWORD& delay)
{
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // The first test is for an empty text, which strtol turns into 0 with nothing left over; the
    // second refuses leftovers as in "5s". A number too big for a long comes back as the largest
    // or smallest one and fails the range.
    if (*text == '\0' || *end != '\0' || value < 0 || value > 60000)
        return false;
    delay = static_cast<DWORD>(value);
    return true;
}

// Shared with the console handler, which runs on another thread. It is set only while the host
// window exists and null otherwise.
HWND s_hostWindow = nullptr;

// Ctrl-C, Ctrl-Break or the console closing: the session ends at the next
// line (a wait for a typed line ends at once), with On_Exit, so the plug-in
// saves.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    (void)event;
    // Windows calls the handler on a thread of its own, so it only signals and leaves ending the
    // session to the main thread.
    SetEvent(g_interruptEvent);
    // WM_NULL has no effect of its own; it wakes a thread that is waiting for messages.
    if (s_hostWindow != nullptr)
        PostMessageA(s_hostWindow, WM_NULL, 0, 0);
    // TRUE marks the event as handled, which keeps the default handler from ending the process on
    // Ctrl-C.
    return TRUE;
}

int Refuse(const std::string& what)
{
    fprintf(stderr, "simhost: %s\n", what.c_str());
    return 2;
}

} // namespace

// Runs one session: options, channel list, script, working directory, plug-in, then the script
// between On_Start and On_Exit. The order matters, since each stage can end the run before the
// next one touches files or loads the DLL. The exit status is 2 for a refused option or input and
// for a script error, 1 when the plug-in does not load, and 0 otherwise.
int main(int argc, char** argv)
{
    // Such errors are returned to the caller instead of opening a system dialog, which would hold
    // up an unattended run.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::string pluginPath = ExeDir() + "Tarvimotor.dll";
    std::string scriptPath, channelsPath, workdir;
    bool fresh = false, list = false, verbose = false;
    DWORD delay = 0;
    PositionerSettings settings;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves the loop's own index on to the value, so the next round starts behind it. When the
        // value is missing it ends the program rather than returning.
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) {
                fprintf(stderr, "simhost: %s needs a value\n%s", option, USAGE);
                exit(2);
            }
            return argv[++i];
        };
        if (arg == "--plugin") pluginPath = FullPath(value("--plugin"));
        else if (arg == "--channels") channelsPath = FullPath(value("--channels"));
        else if (arg == "--workdir") workdir = FullPath(value("--workdir"));
        else if (arg == "--fresh") fresh = true;
        else if (arg == "--list") list = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--delay") {
            const char* text = value("--delay");
            if (!ParseDelay(text, delay))
                return Refuse(std::string("--delay must be a whole number of milliseconds from 0 to 60000, not \"") + text + "\"");
        } else if (arg == "--set") {
            std::string pair = value("--set");
            size_t equals = pair.find('=');
            // Split at the first '=', so any further one belongs to the value.
            std::string error = equals == std::string::npos ? "expected NAME=VALUE, got \"" + pair + "\""
                                                            : settings.Set(pair.substr(0, equals), pair.substr(equals + 1));
            if (!error.empty())
                return Refuse("--set: " + error);
        } else if (arg == "--version") {
            // Answered on the spot: options before this one have been processed, those after it
            // are not looked at.
            printf("simhost %s, the host simulator of Tarvimotor\n", TARVIMOTOR_VERSION);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fprintf(stderr, "simhost: unknown option %s\n%s", arg.c_str(), USAGE);
            return 2;
        } else if (!scriptPath.empty()) {
            return Refuse("one script at a time: \"" + scriptPath + "\" and \"" + arg + "\" were both given");
        } else {
            // A lone "-" stays as it is, because FullPath would turn it into the path of a file.
            scriptPath = arg == "-" ? arg : FullPath(arg);
        }
    }
    if (scriptPath.empty())
        scriptPath = "-";
    // Checked after the loop, so this test sees the settings with every --set applied, in whatever
    // order they were given.
    std::string fit = settings.Check();
    if (!fit.empty())
        return Refuse("--set: " + fit);

    std::vector<Channel> channels = DefaultChannels();
    if (!channelsPath.empty()) {
        std::string text;
        if (!ReadFile(channelsPath, text))
            return Refuse("cannot read the channel list " + channelsPath);
        std::vector<std::string> warnings;
        std::string error = ParseChannels(text, channelsPath, channels, &warnings);
        if (!error.empty())
            return Refuse(error);
        for (const std::string& warning : warnings)
            fprintf(stderr, "simhost: warning: %s\n", warning.c_str());
    }
    // Placed after the channel file is read, so that it shows that list, and before any directory
    // is created or plug-in loaded.
    if (list) {
        for (const Channel& c : channels)
            printf("%s = %u  (%s)\n", c.name.c_str(), c.satellite, SatelliteName(c.satellite).c_str());
        return 0;
    }

    FILE* input = stdin;
    std::string scriptName = "<stdin>";
    ScriptOptions options;
    options.stepDelay = delay;
    options.verbose = verbose;
    if (scriptPath != "-") {
        // Opened before --fresh deletes anything, so a mistyped script name costs no stored
        // settings.
        input = fopen(scriptPath.c_str(), "rb");
        scriptName = scriptPath;
        if (input == nullptr)
            return Refuse("cannot read the script " + scriptPath);
    } else {
        // Typed or piped in: a bad line is reported and the next one read.
        options.keepGoing = true;
        // Piped input also keeps going after a bad line but is not interactive; only a console is.
        options.interactive = _isatty(_fileno(stdin)) != 0;
    }

    // The plug-in's files go to a directory of their own, never the source tree.
    if (workdir.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The temporary path already ends in a backslash, so the folder name follows directly.
        workdir = FullPath(std::string(temp) + "tarvimotor-simhost");
    }
    // The result is not needed: the call also fails when the folder exists, and entering it below
    // is the real test. Only the last folder of the path is created.
    CreateDirectoryA(workdir.c_str(), nullptr);
    if (!SetCurrentDirectoryA(workdir.c_str()))
        return Refuse("cannot use the working directory " + workdir);
    std::string positionerFile = workdir + "\\" + POSITIONER_FILE;
    // Has to happen before the plug-in is loaded and the positioner's state is read. Files that do
    // not exist are no error.
    if (fresh) {
        DeleteFileA(SETTINGS_FILE);
        DeleteFileA(positionerFile.c_str());
    }

    PluginModule plugin;
    std::string detail;
    std::string error = plugin.Load(pluginPath, &detail);
    if (!error.empty()) {
        fprintf(stderr, "simhost: %s\n", error.c_str());
        if (verbose && !detail.empty())
            fprintf(stderr, "simhost: %s\n", detail.c_str());
        // Standard input was not opened here, so it is left open.
        if (input != stdin)
            fclose(input);
        return 1;
    }
    char name[256];
    memset(name, 0, sizeof name);
    uint32_t length = plugin.SendDllIdName(name);
    // With the zeroed buffer this guarantees an end to the name, even if the plug-in writes none.
    name[sizeof name - 1] = '\0';
    printf("plug-in \"%s\" from %s\n", name, pluginPath.c_str());
    if (verbose)
        printf("  it names itself in %u bytes\n", length);
    printf("working directory: %s\n", BothSides(workdir).c_str());
    // SatelliteName takes tenths of a degree, so a site at 25.5 is passed as 255.
    printf("positioner: %.2f deg/s, steps of %.2f deg, end stops %.1f and %+.1f deg, site and reference at %s\n",
           settings.speed, settings.stepSize, settings.westStop, settings.eastStop,
           SatelliteName(static_cast<int>(settings.siteLongitude * 10)).c_str());
    if (plugin.hasMenu) {
        printf("the plug-in's menu item: \"%s\"\n", MenuLabel(plugin.menuText).c_str());
        if (verbose)
            printf("  menu EXTERN, item \"%s\", command %u\n", plugin.menuText.c_str(), plugin.menuCommand);
    }
    // Redirected output is buffered, so this gets the heading out before the session starts.
    fflush(stdout);

    int status = 0;
    {
        // The enclosing braces destroy the script and the host before plugin.Unload() below, so
        // neither outlives the DLL.
        SimHost host(plugin, settings, stdout);
        PositionerState saved;
        if (LoadPositionerState(positionerFile, saved)) {
            // A start angle given with --set wins over the remembered one, while the stored slots
            // are restored either way.
            if (settings.startGiven)
                saved.angle = settings.startAngle;
            host.Dish().Restore(saved.angle, saved.slots);
            host.Say("the positioner remembers " + std::to_string(saved.slots.size()) +
                     (saved.slots.size() == 1 ? " stored slot" : " stored slots") + " from an earlier session");
        }
        // Set before the handler is registered, so that even the first Ctrl-C finds the window.
        s_hostWindow = host.Window();
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
        plugin.Start(0, host.Window(), 0, 0);
        host.Say("On_Start");
        Script script(input, scriptName, host, plugin, channels, options);
        error = script.Run();
        // A script error does not leave the block: On_Exit must still run so that the plug-in
        // saves, and the positioner's state is still written.
        if (!error.empty()) {
            // Flushed first, so that the error appears after the session's output when both go to
            // the same place.
            fflush(stdout);
            fprintf(stderr, "simhost: %s\n", error.c_str());
            status = 2;
        }
        host.Settle();
        plugin.Exit();
        host.Say("On_Exit");
        host.Summarize();
        PositionerState state;
        // Read after On_Exit, so that changes the plug-in makes to the positioner while closing
        // are stored too. A failed write is reported but leaves the exit status alone.
        state.angle = host.Dish().AngleNow(host.Now());
        state.slots = host.Dish().Slots();
        if (!SavePositionerState(positionerFile, state))
            fprintf(stderr, "simhost: the positioner's memory could not be written to %s\n", positionerFile.c_str());
        // Cleared while the host still exists, so a late Ctrl-C does not post to a window that is
        // gone.
        s_hostWindow = nullptr;
    }
    if (input != stdin)
        fclose(input);
    plugin.Unload();
    // Comes after the plug-in has saved in On_Exit and been unloaded, so it shows the file as the
    // session left it.
    ShowSettingsFile(workdir, channels);
    return status;
}
