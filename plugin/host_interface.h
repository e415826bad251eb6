// What the host application and the plug-in exchange: the channel record the
// host passes on a channel change, the DiSEqC request record the plug-in sends,
// and the two request codes (both sent as WM_USER to the host window).
#ifndef TARVIMOTOR_HOST_INTERFACE_H
#define TARVIMOTOR_HOST_INTERFACE_H

#include <stdint.h>
#include <windows.h>

// Request codes, passed as wParam of WM_USER; lParam is the record's address.
const WPARAM HOST_REQ_GET_CHANNEL = 0x01020010;
const WPARAM HOST_REQ_SEND_DISEQC = 0x01022002;

// The host's description of one channel. Only the satellite value is ours to
// read: an unsigned 16-bit little-endian number at an odd, unaligned offset.
const size_t CHANNEL_RECORD_SIZE = 804;
const size_t CHANNEL_SAT_OFFSET = 787;

struct ChannelRecord {
    uint8_t bytes[CHANNEL_RECORD_SIZE];
};
static_assert(sizeof(ChannelRecord) == CHANNEL_RECORD_SIZE, "channel record is 804 bytes");

// Reads the satellite value byte by byte: no unaligned 16-bit load.
inline uint16_t ChannelSatellite(const uint8_t* record)
{
    return static_cast<uint16_t>(record[CHANNEL_SAT_OFFSET] |
                                 (record[CHANNEL_SAT_OFFSET + 1] << 8));
}

// DiSEqC request record, little-endian:
//   0..3   size of the record (28)
//   4..7   the host's, left zero
//   8..11  number of message bytes (3 or 4)
//   12..27 message bytes, first byte to send at 12; unused bytes zero
const size_t DISEQC_REQUEST_SIZE = 28;
const size_t DISEQC_OFFSET_SIZE = 0;
const size_t DISEQC_OFFSET_COUNT = 8;
const size_t DISEQC_OFFSET_MESSAGE = 12;

struct DiseqcRequest {
    uint8_t bytes[DISEQC_REQUEST_SIZE];
};
static_assert(sizeof(DiseqcRequest) == DISEQC_REQUEST_SIZE, "DiSEqC request is 28 bytes");

inline void PutLe32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

#endif
