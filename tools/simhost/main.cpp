// simhost: a bench that plays the host application for a plug-in DLL and
// puts a virtual positioner on its DiSEqC bus.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "channels.h"
#include "plugin_module.h"
#include "positioner.h"
#include "script.h"
#include "sim_host.h"

namespace {

const char USAGE[] =
    "usage: simhost [options] [SCRIPT | -]\n"
    "  SCRIPT            session script; '-' or none reads standard input\n"
    "  --plugin DLL      the plug-in to load (default: Tarvimotor.dll next to simhost.exe)\n"
    "  --channels FILE   channel list, lines \"NAME = SATELLITE\" (default: a built-in list)\n"
    "  --workdir DIR     where the plug-in keeps its files (default: %TEMP%\\tarvimotor-simhost)\n"
    "  --fresh           start without the plug-in's settings file of an earlier session\n"
    "  --delay MS        real pause before each step in the dialog, to watch it\n"
    "  --set NAME=VALUE  a constant of the positioner model: speed (deg/s), step (deg),\n"
    "                    west-stop, east-stop (deg), site (deg east), start (deg)\n"
    "  --list            print the channel list and stop\n"
    "  --version         print the version and stop\n";

std::string ExeDir()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of("\\/") + 1);
}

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
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
}

void ShowSettingsFile(const std::string& dir, const std::vector<Channel>& channels)
{
    std::string file = dir + "\\Tarvimotor.ini";
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        printf("no settings file was written in %s\n", dir.c_str());
        return;
    }
    printf("settings file %s:\n  Position=%s Steps=%s AutoDrive=%s\n", file.c_str(), Ini(file, "Parameters", "Position").c_str(),
           Ini(file, "Parameters", "Steps").c_str(), Ini(file, "Parameters", "AutoDrive").c_str());
    for (int slot = 1; slot <= 59; ++slot) {
        std::string value = Ini(file, "SatPositions", std::to_string(slot).c_str());
        if (value.empty() || value == "9999")
            continue;
        int satellite = atoi(value.c_str());
        std::string names;
        for (const Channel& c : channels)
            if (c.satellite == satellite)
                names += (names.empty() ? "" : ", ") + c.name;
        printf("  slot %d linked to %s (%s)%s%s\n", slot, SatelliteName(satellite).c_str(), value.c_str(),
               names.empty() ? "" : ": ", names.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string pluginPath = ExeDir() + "Tarvimotor.dll";
    std::string scriptPath = "-", channelsPath, workdir;
    bool fresh = false, list = false;
    DWORD delay = 0;
    PositionerSettings settings;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) {
                fprintf(stderr, "simhost: %s needs a value\n%s", option, USAGE);
                exit(2);
            }
            return argv[++i];
        };
        if (arg == "--plugin") pluginPath = value("--plugin");
        else if (arg == "--channels") channelsPath = value("--channels");
        else if (arg == "--workdir") workdir = value("--workdir");
        else if (arg == "--fresh") fresh = true;
        else if (arg == "--list") list = true;
        else if (arg == "--delay") delay = static_cast<DWORD>(atoi(value("--delay")));
        else if (arg == "--set") {
            std::string pair = value("--set");
            size_t equals = pair.find('=');
            std::string error = equals == std::string::npos ? "expected NAME=VALUE, got \"" + pair + "\""
                                                            : settings.Set(pair.substr(0, equals), pair.substr(equals + 1));
            if (!error.empty()) {
                fprintf(stderr, "simhost: --set: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--version") {
            printf("simhost %s, the host simulator of Tarvimotor\n", TARVIMOTOR_VERSION);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            fprintf(stderr, "simhost: unknown option %s\n%s", arg.c_str(), USAGE);
            return 2;
        } else {
            scriptPath = arg;
        }
    }

    std::vector<Channel> channels = DefaultChannels();
    if (!channelsPath.empty()) {
        std::string text;
        if (!ReadFile(channelsPath, text)) {
            fprintf(stderr, "simhost: cannot read the channel list %s\n", channelsPath.c_str());
            return 2;
        }
        std::string error = ParseChannels(text, channelsPath, channels);
        if (!error.empty()) {
            fprintf(stderr, "simhost: %s\n", error.c_str());
            return 2;
        }
    }
    if (list) {
        for (const Channel& c : channels)
            printf("%s = %u  (%s)\n", c.name.c_str(), c.satellite, SatelliteName(c.satellite).c_str());
        return 0;
    }

    FILE* input = stdin;
    std::string scriptName = "<stdin>";
    if (scriptPath != "-") {
        input = fopen(scriptPath.c_str(), "rb");
        scriptName = scriptPath;
        if (input == nullptr) {
            fprintf(stderr, "simhost: cannot read the script %s\n", scriptPath.c_str());
            return 2;
        }
    }

    // The plug-in's files go to a directory of their own, never the source tree.
    if (workdir.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        workdir = std::string(temp) + "tarvimotor-simhost";
    }
    CreateDirectoryA(workdir.c_str(), nullptr);
    char full[MAX_PATH];
    GetFullPathNameA(workdir.c_str(), MAX_PATH, full, nullptr);
    workdir = full;
    if (!SetCurrentDirectoryA(workdir.c_str())) {
        fprintf(stderr, "simhost: cannot use the working directory %s\n", workdir.c_str());
        return 2;
    }
    if (fresh)
        DeleteFileA("Tarvimotor.ini");

    PluginModule plugin;
    std::string error = plugin.Load(pluginPath);
    if (!error.empty()) {
        fprintf(stderr, "simhost: %s\n", error.c_str());
        return 1;
    }
    char name[256];
    memset(name, 0, sizeof name);
    uint32_t length = plugin.SendDllIdName(name);
    name[sizeof name - 1] = '\0';
    printf("plug-in \"%s\" (%u bytes) from %s\n", name, length, pluginPath.c_str());
    printf("working directory: %s\n", workdir.c_str());
    printf("positioner: %.2f deg/s, steps of %.2f deg, end stops %.1f and %+.1f deg, site at %s, reference looks at %s\n",
           settings.speed, settings.stepSize, settings.westStop, settings.eastStop,
           SatelliteName(static_cast<int>(settings.siteLongitude * 10)).c_str(),
           SatelliteName(static_cast<int>(settings.siteLongitude * 10)).c_str());
    if (plugin.hasMenu)
        printf("menu EXTERN: \"%s\", command %u\n", plugin.menuText.c_str(), plugin.menuCommand);
    fflush(stdout);

    int status = 0;
    {
        SimHost host(plugin, settings, stdout);
        plugin.Start(0, host.Window(), 0, 0);
        host.Say("On_Start");
        Script script(input, scriptName, host, plugin, channels, delay);
        error = script.Run();
        if (!error.empty()) {
            fflush(stdout);
            fprintf(stderr, "simhost: %s\n", error.c_str());
            status = 2;
        }
        host.Settle();
        plugin.Exit();
        host.Say("On_Exit");
    }
    if (input != stdin)
        fclose(input);
    plugin.Unload();
    ShowSettingsFile(workdir, channels);
    return status;
}
