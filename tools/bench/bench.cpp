// The benchmark: the plug-in's costs measured side by side with the bare
// platform calls it cannot avoid, in one run.
//   bench [--smoke]   --smoke: a few iterations, to prove it still runs
// TARVIMOTOR_BENCH_ROUNDS=N (5 to 100) makes a whole run with N start and
// stop rounds instead of 101: every goal judged as in a full run, the run
// marked as no full measurement. The benchmark's own tests make their whole
// run so, as the rounds are most of a run's time.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_protocol.h"
#include "profile_calls.h"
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

// One goal: its headline with the verdict, the detail under it, a line each.
// A timing goal of a smoke run gets no verdict (and counts as met).
void Verdict(std::vector<bool>& verdicts, const char* goal, bool met, bool smokeTiming, const std::string& headline,
             const std::vector<std::string>& detail)
{
    const char* word = smokeTiming ? "not judged" : met ? "MET" : "MISSED";
    printf("%-15s %s: %s\n", goal, word, headline.c_str());
    for (const std::string& line : detail)
        printf("%-15s %s\n", "", line.c_str());
    verdicts.push_back(met || smokeTiming);
}

// How the timings hold on a busy machine. A goal's loops run in turn, the
// order turned round from one round to the next, so that each is measured
// under the same conditions as the one it is judged against; then:
// - the channel change, a fraction of a microsecond of the plug-in's own
//   work, takes many short samples: a busy machine can only add to one, so
//   each loop's figure is its fastest sample and the goal the ratio of those;
// - start and stop wait for the Wine server and the disk, whose speed
//   changes from moment to moment for both sides alike: each round times
//   the bare calls, the plug-in twice, the bare calls again (or the other way
//   round), the round's ratio is the plug-in's two times against the bare
//   two, and the goal is the middle one of the rounds' ratios.
// The spread is the same figure taken from each fifth of the run alone.
const int PARTS = 5;

// The start and stop rounds of a full run, and the fewest of a short one:
// one a fifth.
const int FULL_ROUNDS = 101;
const int FEWEST_ROUNDS = PARTS;

// The fastest of samples [from, to).
double Fastest(const std::vector<double>& samples, size_t from, size_t to)
{
    return *std::min_element(samples.begin() + static_cast<std::ptrdiff_t>(from),
                             samples.begin() + static_cast<std::ptrdiff_t>(to));
}

// The index of the middle one of values [from, to) (of an even count, the
// lower of the two in the middle).
size_t Middle(const std::vector<double>& values, size_t from, size_t to)
{
    std::vector<size_t> order;
    for (size_t i = from; i < to; ++i)
        order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return values[x] < values[y]; });
    return order[(order.size() - 1) / 2];
}

// The lowest and the highest of a goal's figure over the fifths of the
// samples: figure(from, to) computes it from the samples in there.
template <typename Figure>
void Spread(size_t samples, Figure figure, double& lowest, double& highest)
{
    lowest = highest = figure(0, samples / PARTS);
    for (int part = 1; part < PARTS; ++part) {
        double value = figure(samples * part / PARTS, samples * (part + 1) / PARTS);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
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

// The start and stop rounds of a whole run: those TARVIMOTOR_BENCH_ROUNDS
// names (a short run), else a full run's; 0 where it names no number from
// FEWEST_ROUNDS to one fewer than a full run's.
int StartStopRounds()
{
    const std::string named = EnvironmentValue(L"TARVIMOTOR_BENCH_ROUNDS");
    if (named.empty())
        return FULL_ROUNDS;
    if (named.size() > 3 || named.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int rounds = atoi(named.c_str());
    return rounds >= FEWEST_ROUNDS && rounds < FULL_ROUNDS ? rounds : 0;
}

// The DLL that TARVIMOTOR_DLL names (as for the tests), else the one next
// to bench.exe.
// In UTF-8, as the paths of wide_names.h.
std::string PluginPath()
{
    std::string named = EnvironmentValue(L"TARVIMOTOR_DLL");
    return named.empty() ? ProgramFolder() + "Tarvimotor.dll" : named;
}

// A folder of this run's own in the temporary folder, made current, with
// the settings file in it (two runs at once, as the tests make, each keep to
// their own); LeaveScratchFolder removes it.
std::string EnterScratchFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "tarvimotor-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    SetCurrentDirectoryA(dir.c_str());
    WriteSettings();
    return dir;
}

void LeaveScratchFolder(const std::string& dir)
{
    DeleteFileA("Tarvimotor.ini");
    DeleteFileA("Tarvimotor-bench.tmp");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(dir.c_str());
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

// One run: how many samples each goal's loops take and how many calls a
// sample of the channel change makes, the host window, the plug-in, and the
// verdicts so far.
struct Run {
    Run(bool smokeRun, int wholeRunRounds)
        : smoke(smokeRun), samples(smoke ? 20 : 2000), callsPerSample(256),
          startStopRounds(smoke ? 5 : wholeRunRounds), traceLength(smoke ? 500 : 10000)
    {
    }

    const bool smoke;
    const int samples, callsPerSample, startStopRounds, traceLength;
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

// The channel-change paths against one bare send of the same request, and
// the empty call of the same signature.
ChannelChangeFigures MeasureChannelChange(Run& run)
{
    const OnChannelChangeFunction change = run.plugin.change;
    run.plugin.start(0, run.host, 0, 0);
    const ChannelBytes a = Channel(SATELLITES[0]), b = Channel(SATELLITES[1]);
    change(a);
    uint8_t request[DISEQC_RECORD_BYTES];
    memcpy(request, g_lastRequest, sizeof request); // the very request the plug-in sends

    enum { BARE, GOTO, NO_SEND, EMPTY, LOOPS };
    const int calls = run.callsPerSample;
    const HWND host = run.host;
    OnChannelChangeFunction empty = EmptyChannelChange;
    bool noSendSent = false;
    std::vector<double> times[LOOPS];
    for (int sample = 0; sample < run.samples; ++sample) {
        for (int turn = 0; turn < LOOPS; ++turn) {
            int loop = (sample + turn) % LOOPS;
            double t0 = Seconds();
            if (loop == BARE) {
                for (int i = 0; i < calls; ++i)
                    SendMessageA(host, WM_USER, REQ_SEND_DISEQC, reinterpret_cast<LPARAM>(request));
            } else if (loop == GOTO) {
                for (int i = 0; i < calls; i += 2) {
                    change(b);
                    change(a);
                }
            } else if (loop == NO_SEND) {
                unsigned before = g_requests;
                for (int i = 0; i < calls; ++i)
                    change(a); // the dish is at slot 1 already
                noSendSent = noSendSent || g_requests != before;
            } else {
                for (int i = 0; i < calls; ++i)
                    g_sink = empty(a);
            }
            times[loop].push_back((Seconds() - t0) / calls);
        }
    }
    run.plugin.exit();

    // The call itself (the host copies the 804-byte record onto the stack for
    // every plug-in with this entry point) is no part of the plug-in's own
    // cost: the goals are judged on what remains, the call shown beside.
    auto fastest = [&](int loop, size_t from, size_t to) { return Fastest(times[loop], from, to); };
    auto gotoOwn = [&](size_t from, size_t to) {
        return (fastest(GOTO, from, to) - fastest(EMPTY, from, to)) / fastest(BARE, from, to);
    };
    auto noSendOwn = [&](size_t from, size_t to) {
        return (fastest(NO_SEND, from, to) - fastest(EMPTY, from, to)) / fastest(BARE, from, to);
    };
    const size_t all = times[BARE].size();
    const double bare = fastest(BARE, 0, all), gotoPath = fastest(GOTO, 0, all);
    const double noSend = fastest(NO_SEND, 0, all), emptyCall = fastest(EMPTY, 0, all);
    const double gotoShare = gotoOwn(0, all), noSendShare = noSendOwn(0, all);
    double low = 0, high = 0;
    Spread(all, gotoOwn, low, high);
    Verdict(run.verdicts, "Goto path", gotoShare <= 1.05, run.smoke,
            Format("the plug-in's own part is %.3f x a bare send (%.1f ns against %.1f ns; goal: at most 1.05 x)",
                   gotoShare, (gotoPath - emptyCall) * 1e9, bare * 1e9),
            { Format("the call itself adds %.1f ns (%.1f%% of a send), which every plug-in with this entry point "
                     "pays; with it: %.3f x (%.1f ns)",
                     emptyCall * 1e9, emptyCall / bare * 100, gotoPath / bare, gotoPath * 1e9),
              Format("each the fastest of %zu samples of %d calls; the fifths of the run give %.3f x to %.3f x", all,
                     calls, low, high) });
    Spread(all, noSendOwn, low, high);
    Verdict(run.verdicts, "No-send path", noSendShare < 0.05, run.smoke,
            Format("the plug-in's own part is %.2f%% of a send (%.1f ns; goal: under 5%%)", noSendShare * 100,
                   (noSend - emptyCall) * 1e9),
            { Format("with the call itself: %.2f%% of a send (%.1f ns)", noSend / bare * 100, noSend * 1e9),
              Format("the fifths of the run give %.2f%% to %.2f%%", low * 100, high * 100) });
    ChannelChangeFigures figures = { bare, gotoPath, noSendSent };
    return figures;
}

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
        // Per round: the two bare times, the plug-in's two, and their ratio.
        std::vector<double> bares, plugins, ratios;
        for (int round = 0; round < run.startStopRounds; ++round) {
            double bare = 0, plugin = 0;
            for (int turn = 0; turn < 4; ++turn) {
                bool bareTurn = (turn == 0 || turn == 3) == (round % 2 == 0); // B P P B, then P B B P
                WriteSettings(changed ? 0 : 1);
                double t0 = Seconds();
                if (bareTurn) {
                    profile.ReadAll();
                    profile.ReadAll(); // the stop's look at what differs
                    if (changed)
                        profile.ReplaceWithOneChange(L"1");
                } else {
                    start(0, run.host, 0, 0);
                    change(a); // slot 1: Position becomes 1 where it was 0
                    exitPlugin();
                }
                (bareTurn ? bare : plugin) += Seconds() - t0;
            }
            bares.push_back(bare);
            plugins.push_back(plugin);
            ratios.push_back(plugin / bare);
        }
        auto ratio = [&](size_t from, size_t to) { return ratios[Middle(ratios, from, to)]; };
        const size_t all = ratios.size(), middle = Middle(ratios, 0, all);
        double low = 0, high = 0;
        Spread(all, ratio, low, high);
        const char* goal = changed ? "Stop, 1 change" : "Stop, no change";
        Verdict(run.verdicts, goal, ratios[middle] <= 1.10, run.smoke,
                Format("start and stop take %.3f x the profile calls they must make (goal: at most 1.10 x)",
                       ratios[middle]),
                { Format("the middle one of %zu rounds: %.1f us against %.1f us (each round two of each in turn)",
                         all, plugins[middle] / 2 * 1e6, bares[middle] / 2 * 1e6),
                  Format("the fifths of the run give %.3f x to %.3f x", low, high) });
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
            noSendSent ? std::vector<std::string>{ "a message was sent on the no-send path" } : std::vector<std::string>());
}

void PrintScale(const ChannelChangeFigures& figures)
{
    // What a channel change that sends Goto costs beyond the send it must
    // make, the call itself included: the figures of the Goto path above.
    double added = figures.gotoPath - figures.bare;
    printf("\nFor scale: a channel change that sends Goto takes %.1f ns more than the send; one Goto takes about "
           "%.0f ms on the bus, so that is %.6f%% of it.\n",
           added * 1e9, GOTO_BUS_MS, added / (GOTO_BUS_MS / 1000) * 100);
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
    const int rounds = StartStopRounds();
    if (rounds == 0) {
        fprintf(stderr, "bench: TARVIMOTOR_BENCH_ROUNDS must be a whole number from %d to %d (the start and stop "
                        "rounds of a short run), not %s\n",
                FEWEST_ROUNDS, FULL_ROUNDS - 1, EnvironmentValue(L"TARVIMOTOR_BENCH_ROUNDS").c_str());
        return 2;
    }
    Run run(smoke, rounds);
    const std::string dll = PluginPath();
    const std::string dir = EnterScratchFolder();
    run.host = CreateHostWindow();
    std::string problem = run.host == nullptr ? "cannot create the host window or load " + dll : run.plugin.Load(dll);
    if (!problem.empty()) {
        LeaveScratchFolder(dir);
        fprintf(stderr, "bench: %s\n", problem.c_str());
        return 1;
    }

    if (smoke)
        printf("Tarvimotor benchmark (smoke run: figures mean nothing)\n\n");
    else if (run.startStopRounds != FULL_ROUNDS)
        printf("Tarvimotor benchmark (short run: %d start and stop rounds of a full run's %d, not a full "
               "measurement)\n\n",
               run.startStopRounds, FULL_ROUNDS);
    else
        printf("Tarvimotor benchmark\n\n");
    ChannelChangeFigures figures = MeasureChannelChange(run);
    MeasureStartAndStop(run);
    // Loaded afresh for the traffic: the first Goto is pending again.
    run.plugin.Unload();
    WriteSettings();
    problem = run.plugin.Load(dll);
    if (!problem.empty()) {
        LeaveScratchFolder(dir);
        fprintf(stderr, "bench: %s\n", problem.c_str());
        return 1;
    }
    MeasureTraffic(run, figures.noSendSent);
    PrintScale(figures);

    run.plugin.Unload();
    DestroyWindow(run.host);
    LeaveScratchFolder(dir);
    return Conclude(run);
}
