// Reads a DiSEqC request record as the host receives it and says what it
// means, checking it against the DiSEqC positioner command set.
#ifndef SIMHOST_DISEQC_DECODER_H
#define SIMHOST_DISEQC_DECODER_H

#include <stdint.h>

#include <string>
#include <vector>

enum class PositionerOp { None, Halt, LimitsOff, LimitEast, LimitWest, DriveEast, DriveWest, Store, Goto, GotoAngle };

struct DecodedMessage {
    std::string hex;            // the message bytes, "E0 31 6B 03"
    std::string meaning;        // in words: "Goto slot 3"
    std::vector<std::string> problems; // framing, address, length or record faults
    PositionerOp op = PositionerOp::None; // what a positioner would do; None if not for it
    uint8_t data = 0;           // the first data byte
};

// record: the 28 bytes the plug-in passed with the request.
DecodedMessage DecodeRequest(const uint8_t* record);

// Words for a Drive data byte: "until halted", "5 steps", "12 s".
std::string DriveAmount(uint8_t data);

#endif
