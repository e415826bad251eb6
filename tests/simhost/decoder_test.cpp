// The simulator's reading of DiSEqC requests: meaning in words, and every
// fault of framing, address, length or record named.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "diseqc_decoder.h"

namespace {

// Lays out a 28-byte record: size field at 0, byte count at 8, message from 12. Only the low byte
// of each field is set. The size parameter changes what the field says, not how long the buffer
// is, and the copy stops at the 16 bytes that remain after offset 12.
std::vector<uint8_t> Request(std::vector<uint8_t> message, uint32_t size = 28)
{
    std::vector<uint8_t> r(28, 0);
    r[0] = static_cast<uint8_t>(size);
    r[8] = static_cast<uint8_t>(message.size());
    memcpy(&r[12], message.data(), message.size() < 16 ? message.size() : 16);
    return r;
}

// A request with a 32-bit field of it set, all four bytes.
std::vector<uint8_t> WithField(std::vector<uint8_t> record, size_t at, uint32_t value)
{
    // Lowest byte first: 0x0003001C is stored as 1C 00 03 00 and must read back as 196608 + 28 =
    // 196636. A decoder that took only the low 16 bits would see a correct 28.
    for (int i = 0; i < 4; ++i)
        record[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return record;
}

// One row of the table. The meaning can be filled in although op is None: a Goto sent to the wrong
// address is still described, but gives no operation to carry out.
struct DecodeCase {
    const char* title;
    std::vector<uint8_t> record;
    const char* meaning;
    const char* problem; // the first problem, or "" for none
    PositionerOp op;
};

// Lets the test framework show a failing case by its title instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.title; }

// The data byte of a drive command has three readings: 00 runs until halted, 0C is a time of 12
// seconds, and FB is a step count below 256, 256 - 251 = 5. A wrong size field or a repeated
// framing byte is reported but keeps the operation; the other faults here turn it into None.
const DecodeCase CASES[] = {
    { "Halt", Request({ 0xE0, 0x31, 0x60 }), "Halt", "", PositionerOp::Halt },
    { "GotoSlot", Request({ 0xE0, 0x31, 0x6B, 0x03 }), "Goto slot 3", "", PositionerOp::Goto },
    { "GotoReference", Request({ 0xE0, 0x31, 0x6B, 0x00 }), "Goto 0: the reference position", "", PositionerOp::Goto },
    { "StoreSlot", Request({ 0xE0, 0x31, 0x6A, 0x03 }), "Store slot 3", "", PositionerOp::Store },
    { "DriveWestSteps", Request({ 0xE0, 0x31, 0x69, 0xFB }), "Drive west 5 steps", "", PositionerOp::DriveWest },
    { "DriveEastOneStep", Request({ 0xE0, 0x31, 0x68, 0xFF }), "Drive east 1 step", "", PositionerOp::DriveEast },
    { "DriveEastTimed", Request({ 0xE0, 0x31, 0x68, 0x0C }), "Drive east 12 s", "", PositionerOp::DriveEast },
    { "DriveEastContinuous", Request({ 0xE0, 0x31, 0x68, 0x00 }), "Drive east until halted", "", PositionerOp::DriveEast },
    { "WrongFraming", Request({ 0xD0, 0x31, 0x60 }), "not a DiSEqC command",
      "framing byte D0 is not a command (expected E0 to E3)", PositionerOp::None },
    { "RepeatedFraming", Request({ 0xE1, 0x31, 0x60 }), "Halt", "framing E1: a repeated transmission", PositionerOp::Halt },
    { "WrongAddress", Request({ 0xE0, 0x10, 0x6B, 0x01 }), "Goto slot 1",
      "address 10 is not the positioner (expected 31)", PositionerOp::None },
    { "MissingDataByte", Request({ 0xE0, 0x31, 0x6B }), "Goto", "Goto takes 1 data byte, got 0", PositionerOp::None },
    { "ExtraDataByte", Request({ 0xE0, 0x31, 0x60, 0x00 }), "Halt", "Halt takes 0 data bytes, got 1", PositionerOp::None },
    { "UnknownCommand", Request({ 0xE0, 0x31, 0x38, 0xF0 }), "unknown command 38",
      "command 38 is not a positioner command", PositionerOp::None },
    { "WrongSizeField", Request({ 0xE0, 0x31, 0x60 }, 24), "Halt", "size field is 24, expected 28", PositionerOp::Halt },
    { "BadCount", Request({ 0xE0, 0x31 }), "not a DiSEqC message", "byte count is 2, expected 3 to 6", PositionerOp::None },
    // Fields of 65536 and more: each byte in its place.
    { "SizeFieldBeyond16Bits", WithField(Request({ 0xE0, 0x31, 0x60 }), 0, 0x0003001C), "Halt",
      "size field is 196636, expected 28", PositionerOp::Halt },
    { "CountBeyond16Bits", WithField(Request({ 0xE0, 0x31, 0x60 }), 8, 0x04000003), "not a DiSEqC message",
      "byte count is 67108867, expected 3 to 6", PositionerOp::None },
};

class Decoder : public testing::TestWithParam<DecodeCase> {};

} // namespace

TEST_P(Decoder, SaysWhatTheMessageMeansAndWhatIsWrong)
{
    const DecodeCase& c = GetParam();
    // The decoder gets a bare pointer with no length, and the buffer ends after 28 bytes, so a
    // byte count such as 67108867 has to be refused before it is used to read the message.
    DecodedMessage m = DecodeRequest(c.record.data());
    EXPECT_EQ(c.meaning, m.meaning);
    // Only the first problem is compared, so the order in which the decoder reports them matters;
    // a row with "" expects none.
    EXPECT_EQ(c.problem, m.problems.empty() ? std::string() : m.problems[0]);
    EXPECT_EQ(static_cast<int>(c.op), static_cast<int>(m.op));
}

// The title becomes the last part of the test's name, so titles must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Messages, Decoder, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.title); });
