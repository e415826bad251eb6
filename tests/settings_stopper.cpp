// A second host for the tests: round after round it loads the plug-in,
// starts it in the folder it is given, and stops it when told, so that two
// hosts can stop at one moment.
//
//   settings_stopper FOLDER EVENTS HOST
//
// Events: each EVENTS-HOST-start begins a round, EVENTS-HOST-started says
// the plug-in has read its settings, EVENTS-go (set for every host at
// once) stops it, EVENTS-HOST-done says the stop has returned; EVENTS-end
// ends the program. Its status is 0, else the round that went wrong.
#include <windows.h>

#include <string>

#include "plugin_library.h"
#include "test_host.h"

static HANDLE OpenNamed(const std::string& name)
{
    return OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc != 4)
        return 1000;
    const std::string events = argv[2];
    const std::string own = events + "-" + argv[3];
    HANDLE startOrEnd[2] = { OpenNamed(own + "-start"), OpenNamed(events + "-end") };
    HANDLE started = OpenNamed(own + "-started");
    HANDLE done = OpenNamed(own + "-done");
    HANDLE go = OpenNamed(events + "-go");
    if (startOrEnd[0] == nullptr || startOrEnd[1] == nullptr || started == nullptr || done == nullptr || go == nullptr)
        return 1001;
    TestHost host;
    if (host.Window() == nullptr)
        return 1002;
    for (int round = 1; WaitForMultipleObjects(2, startOrEnd, FALSE, 60000) == WAIT_OBJECT_0; ++round) {
        PluginLibrary plugin;
        if (!SetCurrentDirectoryA(argv[1]) || !plugin.Load().empty())
            return round;
        plugin.Start(0, host.Window(), 0, 0);
        SetEvent(started);
        if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0)
            return round;
        plugin.Exit();
        if (!plugin.Unload().empty())
            return round;
        SetEvent(done);
    }
    return 0;
}
