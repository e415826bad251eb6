// Each positioner command as the host receives it: a 28-byte request with
// size, byte count and the DiSEqC message, and zeros wherever the plug-in
// has nothing to say.
#include <gtest/gtest.h>

#include <functional>

#include "motor/motor_control.h"
#include "test_host.h"

namespace {

// One row of the table: the call to make, and the message expected of it. The count is the
// message's length in bytes; it also fixes where the zeros must begin.
struct CommandCase {
    const char* title;
    std::function<void(MotorControl&)> send;
    uint32_t count;
    const char* message;
};

// GoogleTest prints a failing case through this operator.
std::ostream& operator<<(std::ostream& out, const CommandCase& c) { return out << c.title; }

// A step count travels as 256 minus the count, in one byte: 1 gives FF, 128 gives 80, 255 gives
// 01. With 200 the byte is 56, or 38 in hex, which has the top bit clear and so reads as a time
// instead of steps. 0 stays 00.
const CommandCase CASES[] = {
    { "Halt", [](MotorControl& m) { m.Halt(); }, 3, "E0 31 60" },
    { "DriveEastContinuous", [](MotorControl& m) { m.DriveEast(0); }, 4, "E0 31 68 00" },
    { "DriveWestOneStep", [](MotorControl& m) { m.DriveWest(1); }, 4, "E0 31 69 FF" },
    { "DriveEast128Steps", [](MotorControl& m) { m.DriveEast(128); }, 4, "E0 31 68 80" },
    { "DriveWest200WrapsToTimed", [](MotorControl& m) { m.DriveWest(200); }, 4, "E0 31 69 38" },
    { "DriveEast255", [](MotorControl& m) { m.DriveEast(255); }, 4, "E0 31 68 01" },
    { "StoreSlot5", [](MotorControl& m) { m.StoreSlot(5); }, 4, "E0 31 6A 05" },
    { "GotoReference", [](MotorControl& m) { m.GotoSlot(0); }, 4, "E0 31 6B 00" },
    { "GotoSlot59", [](MotorControl& m) { m.GotoSlot(59); }, 4, "E0 31 6B 3B" },
};

class MotorCommand : public testing::TestWithParam<CommandCase> {};

} // namespace

TEST_P(MotorCommand, ReachesTheHostAsOneRequest)
{
    const CommandCase& c = GetParam();
    TestHost host;
    ASSERT_NE(nullptr, host.Window());
    MotorControl motor(host.Window());
    c.send(motor);

    // Looked at right after the call, so the request must have arrived by the time the command
    // returns. The assertion stops the test before an empty list is indexed.
    ASSERT_EQ(1u, host.Requests().size());
    const std::vector<uint8_t>& r = host.Requests()[0];
    // 28 is 1C in hex, lowest byte first.
    EXPECT_EQ("1C 00 00 00", Hex(&r[0], 4)) << "size field";
    EXPECT_EQ("00 00 00 00", Hex(&r[4], 4)) << "the host's field";
    EXPECT_EQ(HexByte(static_cast<uint8_t>(c.count)) + " 00 00 00", Hex(&r[8], 4)) << "byte count";
    EXPECT_EQ(c.message, Hex(&r[12], c.count));
    // After a message of 3 bytes these are bytes 15 to 27, after one of 4 bytes 16 to 27.
    for (size_t i = 12 + c.count; i < 28; ++i)
        EXPECT_EQ(0, r[i]) << "byte " << i << " past the message";
}

INSTANTIATE_TEST_SUITE_P(Commands, MotorCommand, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<CommandCase>& param) { return std::string(param.param.title); });
