// A stand-in plug-in for the benchmark's own tests. It does what the
// benchmark measures as the plug-in does it: the settings read at the start
// and looked at again at the stop, written where Position changed; on a
// channel change a Goto to the satellite's slot, unless the dish is at that
// slot already and it is not the first. As TARVIMOTOR_STAND_IN says, it
// misses goals on purpose, by a margin that each threshold tells apart:
//   slow    an empty message to the host every sixth call on the Goto path
//           and every eighth on the no-send path (such a message takes
//           about one and a half times a Goto's send: a quarter of a send
//           more on the first, a fifth of one on the second), and at start
//           and stop three fifths more time than its own calls (a busy
//           Wine server that slows a round's bare calls alone does not
//           close that margin)
//   chatty  a Goto on every channel change
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include "host_protocol.h"
#include "profile_calls.h"

namespace {

enum class Misses { Nothing, Slow, Chatty };

Misses g_misses = Misses::Nothing;
HWND g_host = nullptr;
int g_position = 0, g_positionAtStart = 0;
int g_satellites[59];
bool g_firstGoto = true;
unsigned g_gotoCalls = 0, g_noSendCalls = 0;

double Now()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Slow: three fifths more of the time since `since`.
void ThreeFifthsMore(double since)
{
    if (g_misses != Misses::Slow)
        return;
    double until = since + (Now() - since) * 1.6;
    while (Now() < until) {
    }
}

// Slow: every `nth` call of a path, an empty message to the host.
void AnEmptyMessageEvery(unsigned nth, unsigned& calls)
{
    if (g_misses == Misses::Slow && ++calls % nth == 0)
        SendMessageA(g_host, WM_NULL, 0, 0);
}

void SendGoto(int slot)
{
    uint8_t record[DISEQC_RECORD_BYTES];
    memset(record, 0, sizeof record);
    record[DISEQC_SIZE_AT] = DISEQC_RECORD_BYTES;
    record[DISEQC_COUNT_AT] = 4;
    const uint8_t message[4] = { 0xE0, 0x31, 0x6B, static_cast<uint8_t>(slot) };
    memcpy(record + DISEQC_MESSAGE_AT, message, sizeof message);
    SendMessageA(g_host, WM_USER, REQ_SEND_DISEQC, reinterpret_cast<LPARAM>(record));
}

} // namespace

extern "C" {

void* __cdecl On_Start(uint32_t, HWND host, uint32_t, uint32_t)
{
    double start = Now();
    char misses[16] = "";
    GetEnvironmentVariableA("TARVIMOTOR_STAND_IN", misses, sizeof misses);
    g_misses = strcmp(misses, "slow") == 0 ? Misses::Slow : strcmp(misses, "chatty") == 0 ? Misses::Chatty
                                                                                           : Misses::Nothing;
    g_host = host;
    ProfileCalls profile;
    g_position = g_positionAtStart = profile.ReadAll(g_satellites);
    ThreeFifthsMore(start);
    return nullptr;
}

void __cdecl On_Exit(void)
{
    double start = Now();
    ProfileCalls profile;
    profile.ReadAll();
    if (g_position != g_positionAtStart) {
        wchar_t position[8];
        wsprintfW(position, L"%d", g_position);
        profile.ReplaceWithOneChange(position);
    }
    ThreeFifthsMore(start);
}

uint8_t __cdecl On_Channel_Change(ChannelBytes channel)
{
    int satellite = channel.bytes[CHANNEL_SATELLITE_AT] | channel.bytes[CHANNEL_SATELLITE_AT + 1] << 8;
    int slot = 0;
    while (slot < 59 && g_satellites[slot] != satellite)
        ++slot;
    if (slot == 59)
        return 255;
    ++slot;
    if (slot == g_position && !g_firstGoto && g_misses != Misses::Chatty) {
        AnEmptyMessageEvery(8, g_noSendCalls);
        return 0;
    }
    AnEmptyMessageEvery(6, g_gotoCalls);
    g_firstGoto = false;
    g_position = slot;
    SendGoto(slot);
    return static_cast<uint8_t>(slot);
}

} // extern "C"
