/*
 * Turns the command line into Options and answers --help and --version on the spot. ParseOptions
 * returns -1 when everything was accepted, otherwise an exit status: 0 after printing what was
 * asked for, 2 after a message on stderr. Arguments are taken from left to right, so a repeated
 * --plugin, --channels, --workdir or --delay replaces the earlier one, whereas a second script is
 * refused. On a refusal `options` keeps what was read before it.
 */
#include "options.h"

#include <stdio.h>
#include <stdlib.h>

#include "files.h"
#include "script.h"

namespace {

// Ends with the heading of the script commands, whose text Script::CommandsHelp() supplies right
// after it. It is printed with fputs, so its % signs stand for themselves.
const char USAGE[] =
    "usage: simhost [options] [SCRIPT | -]\n"
    "  SCRIPT            session script; '-' or none reads standard input\n"
    "  --plugin DLL      the plug-in to load (default: Tarvimotor.dll next to\n"
    "                    simhost.exe)\n"
    "  --channels FILE   channel list, lines \"NAME = SATELLITE\", the satellite\n"
    "                    as 19.2E, 30.0W or its raw value (default: a built-in list)\n"
    "  --workdir DIR     where the plug-in and the positioner keep their files\n"
    "                    (default: %TEMP%\\tarvimotor-simhost)\n"
    "  --fresh           start without the plug-in's settings and the\n"
    "                    positioner's stored slots of an earlier session\n"
    "  --delay MS        real pause before each step in the dialog, to watch it\n"
    "                    (0 to 60000)\n"
    "  --set NAME=VALUE  a constant of the model: speed (deg/s), step (deg),\n"
    "                    west-stop, east-stop (deg), site (deg east), start (deg),\n"
    "                    beam (deg off a satellite where its signal is gone)\n"
    "  --check [FILE]    check a settings file as the plug-in reads it and stop:\n"
    "                    each value it takes otherwise than written, and what to\n"
    "                    write instead (default: Tarvimotor.ini in --workdir, else\n"
    "                    in the current folder); exit status 0 when nothing is to\n"
    "                    change, 1 when something is, 2 when it cannot be read\n"
    "  --list            print the channel list and stop\n"
    "  --verbose         technical detail: message sizes, menu and command\n"
    "                    numbers, the plug-in's results\n"
    "  --version         print the version and stop\n"
    "  --help            print this and stop\n"
    "\n"
    "script commands, one a line ('#' starts a comment):\n";

// Returns the exit status, so that a caller can print and leave in one statement.
int Refuse(const std::string& what)
{
    fprintf(stderr, "simhost: %s\n", what.c_str());
    return 2;
}

// --delay: whole milliseconds, 0 to a minute.
bool ParseDelay(const char* text, DWORD& delay)
{
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // `end` must have reached the end of the text: "250" passes, "250ms" stops at the 'm' and is
    // refused. A number too large for long comes back as the largest long and fails the range
    // test. `delay` is left alone on failure.
    if (*text == '\0' || *end != '\0' || value < 0 || value > 60000)
        return false;
    delay = static_cast<DWORD>(value);
    return true;
}

} // namespace

int ParseOptions(int argc, char** argv, Options& options)
{
    // Set before the loop so that --plugin can replace it.
    options.pluginPath = ExeDir() + "Tarvimotor.dll";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string text;
        // The value of an option: the next argument, never empty.
        auto value = [&](const char* what) {
            if (i + 1 >= argc) {
                Refuse(arg + " needs " + what + " after it (simhost --help tells more)");
                return false;
            }
            // Moves the loop's own `i`, captured by reference, so the value is not read again as
            // an option. A leading dash is no obstacle here: "--plugin --fresh" takes "--fresh" as
            // the path.
            text = argv[++i];
            if (text.empty()) {
                Refuse(arg + " needs " + what + " (simhost --help tells more)");
                return false;
            }
            return true;
        };
        if (arg == "--plugin") {
            if (!value("the path of a DLL"))
                return 2;
            options.pluginPath = FullPath(text);
        } else if (arg == "--channels") {
            if (!value("a channel list file"))
                return 2;
            options.channelsPath = FullPath(text);
        } else if (arg == "--workdir") {
            if (!value("a folder"))
                return 2;
            options.workdir = FullPath(text);
        } else if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--check") {
            options.check = true;
            // The file is optional, so the next argument is taken only when it cannot be an
            // option: "--check a.ini" takes it, "--check --verbose" leaves it for the next round.
            // An empty one is left too, and is then refused as an empty script name.
            if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0')
                options.checkPath = FullPath(argv[++i]);
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--delay") {
            if (!value("a number of milliseconds"))
                return 2;
            if (!ParseDelay(text.c_str(), options.delay))
                return Refuse("--delay must be a whole number of milliseconds from 0 to 60000, not \"" + text + "\"");
        } else if (arg == "--set") {
            if (!value("NAME=VALUE"))
                return 2;
            size_t equals = text.find('=');
            // The split is at the first '=': "speed=2" gives "speed" and "2", and a further '='
            // would stay in the value.
            std::string error = equals == std::string::npos
                                  ? "expected NAME=VALUE, got \"" + text + "\""
                                  : options.settings.Set(text.substr(0, equals), text.substr(equals + 1));
            if (!error.empty())
                return Refuse("--set: " + error);
        } else if (arg == "--version") {
            printf("simhost %s, the host simulator of Tarvimotor\n", TARVIMOTOR_VERSION);
            return 0;
        } else if (arg == "--help" || arg == "-h" || arg == "/?") {
            fputs(USAGE, stdout);
            fputs(Script::CommandsHelp().c_str(), stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and goes on to be taken as the script.
            return Refuse("unknown option " + arg + " (simhost --help lists them)");
        } else if (arg.empty()) {
            return Refuse("the script's name is an empty text (give a file, or - for standard input)");
        } else if (!options.scriptPath.empty()) {
            return Refuse("one script at a time: \"" + options.scriptPath + "\" and \"" + arg + "\" were both given");
        } else {
            // "-" has to stay as it is, since made into a path it would no longer stand for
            // standard input.
            options.scriptPath = arg == "-" ? arg : FullPath(arg);
        }
    }
    // Filled in only after the loop: an earlier default would make the first script given look
    // like a second one.
    if (options.scriptPath.empty())
        options.scriptPath = "-";
    // Constants arrive one at a time and may fit each other only once the last has been read, so
    // they are checked together here.
    std::string fit = options.settings.Check();
    if (!fit.empty())
        return Refuse("--set: " + fit);
    return -1;
}
