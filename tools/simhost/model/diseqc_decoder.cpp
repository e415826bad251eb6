#include "diseqc_decoder.h"

#include <stdio.h>

#include "host_protocol.h"

namespace {

std::string HexByte(uint8_t b)
{
    char text[8];
    snprintf(text, sizeof text, "%02X", b);
    return text;
}

struct CommandInfo {
    uint8_t code;
    const char* name;
    int dataBytes;
    PositionerOp op;
};

// The positioner commands of DiSEqC 1.2.
const CommandInfo POSITIONER_COMMANDS[] = {
    { 0x60, "Halt", 0, PositionerOp::Halt },
    { 0x63, "Limits off", 0, PositionerOp::LimitsOff },
    { 0x66, "Set east limit", 0, PositionerOp::LimitEast },
    { 0x67, "Set west limit", 0, PositionerOp::LimitWest },
    { 0x68, "Drive east", 1, PositionerOp::DriveEast },
    { 0x69, "Drive west", 1, PositionerOp::DriveWest },
    { 0x6A, "Store", 1, PositionerOp::Store },
    { 0x6B, "Goto", 1, PositionerOp::Goto },
    { 0x6E, "Goto angle", 2, PositionerOp::GotoAngle },
};

const char* Framing(uint8_t b)
{
    switch (b) {
    case 0xE0: return nullptr; // command from master, no reply required, first transmission
    case 0xE1: return "framing E1: a repeated transmission";
    case 0xE2: return "framing E2: asks for a reply, which the plug-in never reads";
    case 0xE3: return "framing E3: a repeated transmission asking for a reply";
    default: return "";
    }
}

} // namespace

std::string DriveAmount(uint8_t data)
{
    if (data == 0)
        return "until halted";
    if (data >= 0x80)
        return std::to_string(256 - data) + (256 - data == 1 ? " step" : " steps");
    return std::to_string(data) + " s";
}

DecodedMessage DecodeRequest(const uint8_t* record)
{
    DecodedMessage m;
    uint32_t size = DiseqcField(record, DISEQC_SIZE_AT);
    uint32_t count = DiseqcField(record, DISEQC_COUNT_AT);
    if (size != DISEQC_RECORD_BYTES)
        m.problems.push_back("size field is " + std::to_string(size) + ", expected " +
                             std::to_string(DISEQC_RECORD_BYTES));
    if (count < 3 || count > 6) {
        m.problems.push_back("byte count is " + std::to_string(count) + ", expected 3 to 6");
        m.meaning = "not a DiSEqC message";
        return m;
    }
    const uint8_t* bytes = record + DISEQC_MESSAGE_AT;
    for (uint32_t i = 0; i < count; ++i)
        m.hex += (i ? " " : "") + HexByte(bytes[i]);

    const char* framing = Framing(bytes[0]);
    if (framing != nullptr) {
        m.problems.push_back(*framing ? std::string(framing)
                                      : "framing byte " + HexByte(bytes[0]) + " is not a command (expected E0 to E3)");
        if (!*framing) {
            m.meaning = "not a DiSEqC command";
            return m;
        }
    }
    uint8_t address = bytes[1];
    bool forPositioner = address == 0x31 || address == 0x30 || address == 0x00;
    if (!forPositioner) {
        m.problems.push_back("address " + HexByte(address) + " is not the positioner (expected 31)");
    } else if (address != 0x31) {
        m.problems.push_back("address " + HexByte(address) + " reaches every " +
                             (address == 0x00 ? "device" : "positioner") + ", not only the polar/azimuth positioner 31");
    }

    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : POSITIONER_COMMANDS)
        if (c.code == bytes[2])
            info = &c;
    if (info == nullptr) {
        m.problems.push_back("command " + HexByte(bytes[2]) + " is not a positioner command");
        m.meaning = "unknown command " + HexByte(bytes[2]);
        return m;
    }
    int dataBytes = static_cast<int>(count) - 3;
    if (dataBytes != info->dataBytes) {
        m.problems.push_back(std::string(info->name) + " takes " + std::to_string(info->dataBytes) +
                             " data byte" + (info->dataBytes == 1 ? "" : "s") + ", got " + std::to_string(dataBytes));
        m.meaning = info->name;
        return m;
    }
    m.data = dataBytes > 0 ? bytes[3] : 0;
    switch (info->op) {
    case PositionerOp::DriveEast: m.meaning = "Drive east " + DriveAmount(m.data); break;
    case PositionerOp::DriveWest: m.meaning = "Drive west " + DriveAmount(m.data); break;
    case PositionerOp::Store: m.meaning = "Store slot " + std::to_string(m.data); break;
    case PositionerOp::Goto:
        m.meaning = m.data == 0 ? std::string("Goto 0: the reference position") : "Goto slot " + std::to_string(m.data);
        break;
    default: m.meaning = info->name; break;
    }
    if (forPositioner)
        m.op = info->op;
    return m;
}
