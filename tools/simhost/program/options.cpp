#include "options.h"

#include <stdio.h>
#include <stdlib.h>

#include "files.h"
#include "help_text.h"
#include "script.h"

namespace {

const int GO_ON = -1;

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
    if (*text == '\0' || *end != '\0' || value < 0 || value > 60000)
        return false;
    delay = static_cast<DWORD>(value);
    return true;
}

// The options' handlers: GO_ON, else the exit status. `value` is the
// option's argument (empty for one without, or an optional one not given).
int Plugin(const std::string& value, Options& options)
{
    options.pluginPath = FullPath(value);
    return GO_ON;
}

int Channels(const std::string& value, Options& options)
{
    options.channelsPath = FullPath(value);
    return GO_ON;
}

int Workdir(const std::string& value, Options& options)
{
    options.workdir = FullPath(value);
    return GO_ON;
}

int Fresh(const std::string&, Options& options)
{
    options.fresh = true;
    return GO_ON;
}

int Delay(const std::string& value, Options& options)
{
    if (!ParseDelay(value.c_str(), options.delay))
        return Refuse("--delay must be a whole number of milliseconds from 0 to 60000, not \"" + value + "\"");
    return GO_ON;
}

int Set(const std::string& value, Options& options)
{
    size_t equals = value.find('=');
    std::string error = equals == std::string::npos
                          ? "expected NAME=VALUE, got \"" + value + "\""
                          : options.settings.Set(value.substr(0, equals), value.substr(equals + 1));
    return error.empty() ? GO_ON : Refuse("--set: " + error);
}

int Check(const std::string& value, Options& options)
{
    options.check = true;
    if (!value.empty())
        options.checkPath = FullPath(value);
    return GO_ON;
}

int List(const std::string&, Options& options)
{
    options.list = true;
    return GO_ON;
}

int Verbose(const std::string&, Options& options)
{
    options.verbose = true;
    return GO_ON;
}

int Version(const std::string&, Options&)
{
    printf("simhost %s, the host simulator of Tarvimotor\n", TARVIMOTOR_VERSION);
    return 0;
}

int Help(const std::string&, Options&);

// An option of the command line. To add one: a row of OPTIONS and its
// handler.
struct Option {
    const char* name;
    const char* argument; // as --help shows it; "": none; in [ ]: it may be left out
    const char* needs;    // what the argument is, for a refusal: "--plugin needs the path of a DLL"
    int (*handle)(const std::string& value, Options& options);
    const char* help;     // its lines in --help; nullptr: not shown (another spelling)
};

const Option OPTIONS[] = {
    { "--plugin", "DLL", "the path of a DLL", Plugin,
      "the plug-in to load (default: Tarvimotor.dll next to\n"
      "simhost.exe)" },
    { "--channels", "FILE", "a channel list file", Channels,
      "channel list, lines \"NAME = SATELLITE\", the satellite\n"
      "as 19.2E, 30.0W or its raw value (default: a built-in list)" },
    { "--workdir", "DIR", "a folder", Workdir,
      "where the plug-in and the positioner keep their files\n"
      "(default: %TEMP%\\tarvimotor-simhost)" },
    { "--fresh", "", "", Fresh,
      "start without the plug-in's settings and the\n"
      "positioner's stored slots of an earlier session" },
    { "--delay", "MS", "a number of milliseconds", Delay,
      "real pause before each step in the dialog, to watch it\n"
      "(0 to 60000)" },
    { "--set", "NAME=VALUE", "NAME=VALUE", Set,
      "a constant of the model: speed (deg/s), step (deg),\n"
      "west-stop, east-stop (deg), site (deg east), start (deg),\n"
      "beam (deg off a satellite where its signal is gone)" },
    { "--check", "[FILE]", "", Check,
      "check a settings file as the plug-in reads it and stop:\n"
      "each value it takes otherwise than written, and what to\n"
      "write instead, and each it takes as written that a dish\n"
      "owner should look at (default: Tarvimotor.ini in\n"
      "--workdir, else in the current folder); exit status 0\n"
      "when nothing is to change or look at, 1 when something is\n"
      "to change, 2 when it cannot be read, 3 for notes only" },
    { "--list", "", "", List, "print the channel list and stop" },
    { "--verbose", "", "", Verbose,
      "technical detail: message sizes, menu and command\n"
      "numbers, the plug-in's results" },
    { "--version", "", "", Version, "print the version and stop" },
    { "--help", "", "", Help, "print this and stop" },
    { "-h", "", "", Help, nullptr },
    { "/?", "", "", Help, nullptr },
};

// How --help shows a row: two blanks, the option and its argument in a
// column this wide, then the help.
const size_t HELP_COLUMN = 18;

int Help(const std::string&, Options&)
{
    std::string usage = "usage: simhost [options] [SCRIPT | -]\n" +
                        HelpRow("SCRIPT", "session script; '-' or none reads standard input", HELP_COLUMN);
    for (const Option& option : OPTIONS)
        if (option.help != nullptr)
            usage += HelpRow(Usage(option.name, option.argument), option.help, HELP_COLUMN);
    usage += "\nscript commands, one a line ('#' starts a comment):\n" + Script::CommandsHelp();
    fputs(usage.c_str(), stdout);
    return 0;
}

const Option* FindOption(const std::string& arg)
{
    for (const Option& option : OPTIONS)
        if (arg == option.name)
            return &option;
    return nullptr;
}

// The argument of the option at argv[i], taken from argv[i + 1] (and i
// moved past it); GO_ON, else the exit status.
int TakeArgument(const Option& option, int argc, char** argv, int& i, std::string& value)
{
    value.clear();
    if (*option.argument == '\0')
        return GO_ON;
    if (*option.argument == '[') {
        // Optional: the next argument unless it is empty or another option.
        if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0')
            value = argv[++i];
        return GO_ON;
    }
    if (i + 1 >= argc)
        return Refuse(std::string(option.name) + " needs " + option.needs + " after it (simhost --help tells more)");
    value = argv[++i];
    if (value.empty())
        return Refuse(std::string(option.name) + " needs " + option.needs + " (simhost --help tells more)");
    return GO_ON;
}

// An argument that is no option: the script, or why not.
int TakeScript(const std::string& arg, Options& options)
{
    if (arg.size() > 1 && arg[0] == '-')
        return Refuse("unknown option " + arg + " (simhost --help lists them)");
    if (arg.empty())
        return Refuse("the script's name is an empty text (give a file, or - for standard input)");
    if (!options.scriptPath.empty())
        return Refuse("one script at a time: \"" + options.scriptPath + "\" and \"" + arg + "\" were both given");
    options.scriptPath = arg == "-" ? arg : FullPath(arg);
    return GO_ON;
}

} // namespace

int ParseOptions(int argc, char** argv, Options& options)
{
    options.pluginPath = ProgramFolder() + "Tarvimotor.dll";
    for (int i = 1; i < argc; ++i) {
        const Option* option = FindOption(argv[i]);
        std::string value;
        int status = option == nullptr ? TakeScript(argv[i], options) : TakeArgument(*option, argc, argv, i, value);
        if (status == GO_ON && option != nullptr)
            status = option->handle(value, options);
        if (status != GO_ON)
            return status;
    }
    if (options.scriptPath.empty())
        options.scriptPath = "-";
    std::string fit = options.settings.Check();
    if (!fit.empty())
        return Refuse("--set: " + fit);
    return GO_ON;
}
