// The benchmark: the plug-in's costs measured side by side with the bare
// platform calls it cannot avoid, in one run.
//   bench [--smoke]   --smoke: a few iterations, to prove it still runs
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_protocol.h"
#include "wide_names.h"

#ifdef _MSC_VER
#define NOINLINE __declspec(noinline)
#else
#define NOINLINE __attribute__((noinline))
#endif

namespace {

const double GOTO_BUS_MS = 4 * 13.5; // four bytes of 9 bits of 1.5 ms tone bursts

uint8_t g_lastRequest[DISEQC_RECORD_BYTES];
volatile uint8_t g_sink;

// A function of the plug-in's signature that does nothing: what the host
// pays for the call itself, the 804-byte record copied onto the stack.
NOINLINE uint8_t __cdecl EmptyChannelChange(ChannelBytes record)
{
    return record.bytes[CHANNEL_SATELLITE_AT];
}
unsigned g_requests = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER && wParam == REQ_SEND_DISEQC) {
        memcpy(g_lastRequest, reinterpret_cast<const void*>(lParam), sizeof g_lastRequest);
        ++g_requests;
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

double Seconds()
{
    static LARGE_INTEGER frequency = { { 0, 0 } };
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

ChannelBytes Channel(uint16_t satellite)
{
    ChannelBytes r;
    memset(&r, 0, sizeof r);
    SetChannelSatellite(r, satellite);
    return r;
}

const uint16_t SATELLITES[6] = { 192, 130, 282, 235, 90, 160 };

// The settings file: Auto Drive on, the six satellites in slots 1 to 6,
// every key as the plug-in writes it (so that a stop that changes nothing
// finds nothing to write).
void WriteSettings(int position = 0)
{
    std::string text = "[Parameters]\r\nPosition=" + std::to_string(position) +
                       "\r\nSteps=1\r\nAutoDrive=On\r\n[SatPositions]\r\n";
    for (int slot = 1; slot <= 59; ++slot) {
        char value[8];
        snprintf(value, sizeof value, "%04d", slot <= 6 ? SATELLITES[slot - 1] : 9999);
        text += std::to_string(slot) + "=" + value + "\r\n";
    }
    FILE* f = fopen("Tarvimotor.ini", "wb");
    if (f != nullptr) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

std::string Format(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// One goal: its headline with the verdict, the detail under it. A timing
// goal of a smoke run gets no verdict (and counts as met).
void Verdict(std::vector<bool>& verdicts, const char* goal, bool met, bool smokeTiming, const std::string& headline,
             const std::string& detail)
{
    const char* word = smokeTiming ? "not judged" : met ? "MET" : "MISSED";
    printf("%-15s %s: %s\n", goal, word, headline.c_str());
    if (!detail.empty())
        printf("%-15s %s\n", "", detail.c_str());
    verdicts.push_back(met || smokeTiming);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char USAGE[] =
    "usage: bench [--smoke] [--help]\n"
    "  Measures the plug-in's channel change, start and stop, and DiSEqC traffic\n"
    "  against the bare platform calls, and gives a verdict per goal (MET or\n"
    "  MISSED; the exit status is 1 when a goal is missed). It loads the DLL that\n"
    "  TARVIMOTOR_DLL names, else Tarvimotor.dll next to bench.exe.\n"
    "  --smoke  a few iterations, to prove it still runs (judges only the traffic)\n"
    "  --help   print this and stop\n";

// -1 to go on with a run (smoke: a smoke run), else the exit status.
int ReadArguments(int argc, char** argv, bool& smoke)
{
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "/?") == 0)) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc > 2 || (argc == 2 && strcmp(argv[1], "--smoke") != 0)) {
        fprintf(stderr, "bench: unknown argument %s\n%s", argv[argc - 1], USAGE);
        return 2;
    }
    smoke = argc > 1 && strcmp(argv[1], "--smoke") == 0;
    return -1;
}

// The DLL that TARVIMOTOR_DLL names (as for the tests), else the one next
// to bench.exe.
// In UTF-8, as the paths of wide_names.h.
std::string PluginPath()
{
    std::string named = EnvironmentValue(L"TARVIMOTOR_DLL");
    return named.empty() ? ProgramFolder() + "Tarvimotor.dll" : named;
}

// A folder of the benchmark's own in the temporary folder, made current,
// with the settings file in it.
void EnterScratchFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "tarvimotor-bench";
    CreateDirectoryA(dir.c_str(), nullptr);
    SetCurrentDirectoryA(dir.c_str());
    WriteSettings();
}

HWND CreateHostWindow()
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TarvimotorBenchHost";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "bench host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// The plug-in with the three entry points the benchmark calls.
struct Plugin {
    HMODULE module = nullptr;
    OnStartFunction start = nullptr;
    OnExitFunction exit = nullptr;
    OnChannelChangeFunction change = nullptr;

    // Empty when it is loaded with all three, else what went wrong.
    std::string Load(const std::string& path)
    {
        module = LoadLibraryW(Utf16(path).c_str());
        if (module == nullptr)
            return "cannot create the host window or load " + path;
        start = reinterpret_cast<OnStartFunction>(reinterpret_cast<void*>(GetProcAddress(module, "On_Start")));
        exit = reinterpret_cast<OnExitFunction>(reinterpret_cast<void*>(GetProcAddress(module, "On_Exit")));
        change = reinterpret_cast<OnChannelChangeFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "On_Channel_Change")));
        if (start == nullptr || exit == nullptr || change == nullptr)
            return path + " lacks an entry point";
        return "";
    }

    void Unload()
    {
        if (module != nullptr)
            FreeLibrary(module);
        module = nullptr;
        start = nullptr;
        exit = nullptr;
        change = nullptr;
    }
};

// One run: how often each goal's loops go round, the host window, the
// plug-in, and the verdicts so far.
struct Run {
    explicit Run(bool smokeRun)
        : smoke(smokeRun), calls(smoke ? 200 : 40000), startStops(smoke ? 3 : 10), profileRounds(smoke ? 1 : 15),
          traceLength(smoke ? 500 : 10000), rounds(smoke ? 1 : 25)
    {
    }

    const bool smoke;
    const int calls, startStops, profileRounds, traceLength, rounds;
    HWND host = nullptr;
    Plugin plugin;
    std::vector<bool> verdicts;
};

// What the channel change's goal found that the closing lines need.
struct ChannelChangeFigures {
    double bare;     // one bare send, in seconds
    double gotoPath; // a channel change that sends Goto, the call itself included
    bool noSendSent; // a message went out where none should
};

// The channel-change path against one bare send of the same request.
ChannelChangeFigures MeasureChannelChange(Run& run)
{
    const OnChannelChangeFunction change = run.plugin.change;
    run.plugin.start(0, run.host, 0, 0);
    const ChannelBytes a = Channel(SATELLITES[0]), b = Channel(SATELLITES[1]);
    change(a);
    uint8_t request[DISEQC_RECORD_BYTES];
    memcpy(request, g_lastRequest, sizeof request); // the very request the plug-in sends

    // The four loops run one after the other in every round, so that each
    // ratio compares figures taken under the same conditions; the median
    // round's ratio is reported.
    const int calls = run.calls;
    const HWND host = run.host;
    OnChannelChangeFunction empty = EmptyChannelChange;
    bool noSendSent = false;
    std::vector<double> bares, gotos, noSends, empties;
    for (int round = 0; round < run.rounds; ++round) {
        double t0 = Seconds();
        for (int i = 0; i < calls; ++i)
            SendMessageA(host, WM_USER, REQ_SEND_DISEQC, reinterpret_cast<LPARAM>(request));
        double t1 = Seconds();
        for (int i = 0; i < calls; i += 2) {
            change(b);
            change(a);
        }
        double t2 = Seconds();
        unsigned before = g_requests;
        for (int i = 0; i < calls; ++i)
            change(a); // the dish is at slot 1 already
        noSendSent = noSendSent || g_requests != before;
        double t3 = Seconds();
        for (int i = 0; i < calls; ++i)
            g_sink = empty(a);
        double t4 = Seconds();
        bares.push_back((t1 - t0) / calls);
        gotos.push_back((t2 - t1) / calls);
        noSends.push_back((t3 - t2) / calls);
        empties.push_back((t4 - t3) / calls);
    }
    std::vector<double> gotoRatio, noSendShare, gotoNet, noSendNet;
    for (int r = 0; r < run.rounds; ++r) {
        gotoRatio.push_back(gotos[r] / bares[r]);
        noSendShare.push_back(noSends[r] / bares[r]);
        gotoNet.push_back((gotos[r] - empties[r]) / bares[r]);
        noSendNet.push_back((noSends[r] - empties[r]) / bares[r]);
    }
    double bare = Median(bares), gotoPath = Median(gotos), noSend = Median(noSends), emptyCall = Median(empties);
    run.plugin.exit();

    // The call itself (the host copies the 804-byte record onto the stack for
    // every plug-in with this entry point) is no part of the plug-in's own
    // cost: the goals are judged on what remains, the call shown beside.
    double gotoOwn = Median(gotoNet), noSendOwn = Median(noSendNet);
    Verdict(run.verdicts, "Goto path", gotoOwn <= 1.05, run.smoke,
            Format("the plug-in's own part is %.3f x a bare send (%.3f us; goal: at most 1.05 x)", gotoOwn,
                   (gotoPath - emptyCall) * 1e6),
            Format("the call itself adds %.3f us (%.1f%% of a send), which every plug-in with this entry point pays; "
                   "with it: %.3f x", emptyCall * 1e6, emptyCall / bare * 100, Median(gotoRatio)));
    Verdict(run.verdicts, "No-send path", noSendOwn < 0.05, run.smoke,
            Format("the plug-in's own part is %.2f%% of a send (goal: under 5%%)", noSendOwn * 100),
            Format("with the call itself: %.2f%% of a send (%.3f us)", Median(noSendShare) * 100, noSend * 1e6));
    ChannelChangeFigures figures = { bare, gotoPath, noSendSent };
    return figures;
}

// The profile calls that a start and a stop cannot avoid, made bare on the
// settings file of the current folder: 62 reads at the start; at the stop 62
// reads to find what differs, and where a value differs, the file copied,
// that one value written into the copy, the room left asked for, the copy
// flushed, given the file's attributes and put in the file's place.
class ProfileCalls {
public:
    ProfileCalls()
    {
        for (int slot = 1; slot <= 59; ++slot)
            m_keys.push_back(std::to_wstring(slot));
        GetFullPathNameW(L".\\Tarvimotor.ini", MAX_PATH, m_full, nullptr);
        GetFullPathNameW(L".\\Tarvimotor-bench.tmp", MAX_PATH, m_copy, nullptr);
        GetCurrentDirectoryW(MAX_PATH, m_folder);
    }

    void ReadAll() const
    {
        wchar_t value[16];
        GetPrivateProfileStringW(L"Parameters", L"Position", L"0", value, 10, m_full);
        GetPrivateProfileStringW(L"Parameters", L"Steps", L"1", value, 10, m_full);
        GetPrivateProfileStringW(L"Parameters", L"AutoDrive", L"Off", value, 10, m_full);
        for (const std::wstring& key : m_keys)
            GetPrivateProfileStringW(L"SatPositions", key.c_str(), L"9999", value, 10, m_full);
    }

    void ReplaceWithOneChange() const
    {
        CopyFileW(m_full, m_copy, FALSE);
        WritePrivateProfileStringW(L"Parameters", L"Position", L"1", m_copy);
        ULARGE_INTEGER available, total, free;
        GetDiskFreeSpaceExW(m_folder, &available, &total, &free);
        DWORD a, b, c, d;
        GetDiskFreeSpaceW(m_folder, &a, &b, &c, &d);
        HANDLE handle = CreateFileW(m_copy, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        FlushFileBuffers(handle);
        CloseHandle(handle);
        SetFileAttributesW(m_copy, FILE_ATTRIBUTE_ARCHIVE);
        MoveFileExW(m_copy, m_full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }

private:
    std::vector<std::wstring> m_keys;
    wchar_t m_full[MAX_PATH];
    wchar_t m_copy[MAX_PATH];
    wchar_t m_folder[MAX_PATH];
};

// Start and stop against the profile calls they must make, once with no
// value changed and once with one.
void MeasureStartAndStop(Run& run)
{
    const OnStartFunction start = run.plugin.start;
    const OnExitFunction exitPlugin = run.plugin.exit;
    const OnChannelChangeFunction change = run.plugin.change;
    const ChannelBytes a = Channel(SATELLITES[0]);
    const ProfileCalls profile;
    for (int changed = 0; changed <= 1; ++changed) {
        std::vector<double> bares, plugins, ratios;
        for (int round = 0; round < run.profileRounds; ++round) {
            double bareTime = 0, pluginTime = 0;
            for (int i = 0; i < run.startStops; ++i) {
                WriteSettings(changed ? 0 : 1);
                double t0 = Seconds();
                profile.ReadAll();
                profile.ReadAll(); // the stop's look at what differs
                if (changed)
                    profile.ReplaceWithOneChange();
                double t1 = Seconds();
                WriteSettings(changed ? 0 : 1);
                double t2 = Seconds();
                start(0, run.host, 0, 0);
                change(a); // slot 1: Position becomes 1 where it was 0
                exitPlugin();
                double t3 = Seconds();
                bareTime += t1 - t0;
                pluginTime += t3 - t2;
            }
            bares.push_back(bareTime / run.startStops);
            plugins.push_back(pluginTime / run.startStops);
            ratios.push_back(pluginTime / bareTime);
        }
        const char* goal = changed ? "Stop, 1 change" : "Stop, no change";
        Verdict(run.verdicts, goal, Median(ratios) <= 1.10, run.smoke,
                Format("start and stop take %.3f x the profile calls they must make (goal: at most 1.10 x)",
                       Median(ratios)),
                Format("%.1f us against %.1f us", Median(plugins) * 1e6, Median(bares) * 1e6));
    }
}

// DiSEqC traffic over a zapping trace: runs on one satellite, then a jump.
// The plug-in is to be freshly loaded, its first Goto still pending.
void MeasureTraffic(Run& run, bool noSendSent)
{
    run.plugin.start(0, run.host, 0, 0);
    uint32_t seed = 12345;
    int current = 0, previous = -1;
    unsigned minimum = 0;
    unsigned before = g_requests;
    for (int i = 0; i < run.traceLength; ++i) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 10 >= 6) // four changes in ten jump to another satellite
            current = static_cast<int>((seed >> 8) % 6);
        if (current != previous)
            ++minimum;
        previous = current;
        run.plugin.change(Channel(SATELLITES[current]));
    }
    unsigned sent = g_requests - before;
    run.plugin.exit();
    // The traffic is a count, not a timing: judged in a smoke run too.
    Verdict(run.verdicts, "DiSEqC traffic", sent == minimum && !noSendSent, false,
            Format("%u messages for %d channel changes on 6 satellites, the fewest possible %u (goal: exactly that)",
                   sent, run.traceLength, minimum),
            noSendSent ? "a message was sent on the no-send path" : "");
}

void PrintScale(const ChannelChangeFigures& figures)
{
    // What the plug-in adds to the send it must make.
    double added = figures.gotoPath > figures.bare ? figures.gotoPath - figures.bare : 0.0;
    printf("\nFor scale: the plug-in adds %.3f us to a channel change; one Goto takes about %.0f ms on the bus, "
           "so what it adds is %.6f%% of that.\n",
           added * 1e6, GOTO_BUS_MS, added / (GOTO_BUS_MS / 1000) * 100);
}

// The closing line; the exit status.
int Conclude(const Run& run)
{
    int missed = 0;
    for (const bool met : run.verdicts)
        missed += met ? 0 : 1;
    if (run.smoke)
        printf("\nSmoke run: the timings are not judged; the traffic goal is %s.\n", missed ? "missed" : "met");
    else if (missed == 0)
        printf("\nVerdict: all %zu goals met.\n", run.verdicts.size());
    else
        printf("\nVerdict: %d of %zu goals missed.\n", missed, run.verdicts.size());
    return missed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    int status = ReadArguments(argc, argv, smoke);
    if (status >= 0)
        return status;
    Run run(smoke);
    const std::string dll = PluginPath();
    EnterScratchFolder();
    run.host = CreateHostWindow();
    std::string problem = run.host == nullptr ? "cannot create the host window or load " + dll : run.plugin.Load(dll);
    if (!problem.empty()) {
        fprintf(stderr, "bench: %s\n", problem.c_str());
        return 1;
    }

    printf("Tarvimotor benchmark%s, %d rounds\n\n", smoke ? " (smoke run: figures mean nothing)" : "", run.rounds);
    ChannelChangeFigures figures = MeasureChannelChange(run);
    MeasureStartAndStop(run);
    // Loaded afresh for the traffic: the first Goto is pending again.
    run.plugin.Unload();
    WriteSettings();
    problem = run.plugin.Load(dll);
    if (!problem.empty()) {
        fprintf(stderr, "bench: %s\n", problem.c_str());
        return 1;
    }
    MeasureTraffic(run, figures.noSendSent);
    PrintScale(figures);

    run.plugin.Unload();
    DestroyWindow(run.host);
    return Conclude(run);
}
