// The host's side of what a host and the plug-in exchange, as the simulator
// and the benchmark speak it: the five entry points' signatures, the two
// requests the plug-in sends to the host window (message WM_USER, the code as
// wParam, the record's address as lParam) and the bytes of both records. The
// tests' host keeps a copy of its own, so that it checks the plug-in
// independently of this one.
#ifndef TARVIMOTOR_HOST_PROTOCOL_H
#define TARVIMOTOR_HOST_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

// The request codes.
const WPARAM REQ_GET_CHANNEL = 0x01020010; // the host writes the tuned channel's record
const WPARAM REQ_SEND_DISEQC = 0x01022002; // the host sends a DiSEqC message

// The channel record, 804 bytes, passed by value to On_Channel_Change and
// written by the host for REQ_GET_CHANNEL. The plug-in reads one field: the
// satellite value, unsigned 16-bit little-endian at 787 (not aligned).
const size_t CHANNEL_RECORD_BYTES = 804;
const size_t CHANNEL_SATELLITE_AT = 787;

struct ChannelBytes {
    uint8_t bytes[CHANNEL_RECORD_BYTES];
};
static_assert(sizeof(ChannelBytes) == CHANNEL_RECORD_BYTES, "the channel record is 804 bytes");
static_assert(CHANNEL_SATELLITE_AT + 2 <= CHANNEL_RECORD_BYTES, "the satellite value lies inside the record");

// Writes the satellite value byte by byte: no unaligned 16-bit store.
inline void SetChannelSatellite(ChannelBytes& record, uint16_t satellite)
{
    record.bytes[CHANNEL_SATELLITE_AT] = static_cast<uint8_t>(satellite);
    record.bytes[CHANNEL_SATELLITE_AT + 1] = static_cast<uint8_t>(satellite >> 8);
}

// The DiSEqC request record, 28 bytes, little-endian:
//   0..3   the record's size (28)
//   4..7   the host's
//   8..11  how many message bytes follow
//   12..27 the message, first byte to send at 12
const size_t DISEQC_RECORD_BYTES = 28;
const size_t DISEQC_SIZE_AT = 0;
const size_t DISEQC_COUNT_AT = 8;
const size_t DISEQC_MESSAGE_AT = 12;
const size_t DISEQC_MESSAGE_ROOM = 16;
static_assert(DISEQC_SIZE_AT + 4 <= DISEQC_COUNT_AT, "the size field ends before the byte count");
static_assert(DISEQC_COUNT_AT + 4 == DISEQC_MESSAGE_AT, "the message follows the byte count");
static_assert(DISEQC_MESSAGE_AT + DISEQC_MESSAGE_ROOM == DISEQC_RECORD_BYTES, "the message fills the record");

// A 32-bit field of a DiSEqC request, read byte by byte.
inline uint32_t DiseqcField(const uint8_t* record, size_t at)
{
    return static_cast<uint32_t>(record[at]) | (static_cast<uint32_t>(record[at + 1]) << 8) |
           (static_cast<uint32_t>(record[at + 2]) << 16) | (static_cast<uint32_t>(record[at + 3]) << 24);
}

// The entry points, cdecl: the caller removes the arguments.
typedef void*(__cdecl* OnStartFunction)(uint32_t, HWND, uint32_t, uint32_t);
typedef void(__cdecl* OnExitFunction)(void);
typedef uint32_t(__cdecl* OnSendDllIdNameFunction)(char*);
typedef void(__cdecl* OnMenuSelectFunction)(uint32_t);
typedef uint8_t(__cdecl* OnChannelChangeFunction)(ChannelBytes);

#endif
