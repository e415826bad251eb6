// The virtual positioner: how far and how long each kind of drive turns
// the dish, stored slots, and the end stops.
#include <gtest/gtest.h>

#include "positioner.h"

namespace {

// Sends a Positioner decoded commands at made-up times and checks both the text it answers with
// and the moves it reports. Op builds a command, and the fixture's Send hands it to the dish with
// its time and the shared list of moves, which Receive and AdvanceTo both add to once a move has
// ended. The times within a test never go back, since the dish's place follows from how long it
// has turned. The plain tests at the end check settings, printed angles, satellite names and the
// gauge without turning a dish.
DecodedMessage Op(PositionerOp op, uint8_t data = 0)
{
    DecodedMessage m;
    m.op = op;
    m.data = data;
    return m;
}

// gtest makes a new fixture for each test, so the dish starts at 0 degrees with no slot stored and
// no moves listed.
class VirtualPositioner : public testing::Test {
protected:
    VirtualPositioner() : dish(Settings()) {}
    static PositionerSettings Settings()
    {
        PositionerSettings s;
        // Two degrees a second and half a degree a step give round expected values, and stops 10
        // degrees out are reached within 5 seconds from the middle.
        s.speed = 2.0;
        s.stepSize = 0.5;
        s.westStop = -10;
        s.eastStop = 10;
        return s;
    }
    // A command that cuts a move short adds that move to the list at once, so moves can grow here
    // without a call of AdvanceTo.
    std::string Send(PositionerOp op, uint8_t data, double at) { return dish.Receive(Op(op, data), at, moves); }
    Positioner dish;
    std::vector<Move> moves;
};

} // namespace

TEST_F(VirtualPositioner, SteppedDriveTurnsStepsTimesTheStepSize)
{
    // Steps are coded as 256 minus their number: 0xFD is 253, hence 3 steps of 0.5 degrees.
    Send(PositionerOp::DriveEast, 0xFD, 0); // 3 steps
    dish.AdvanceTo(100, moves);
    ASSERT_EQ(1u, moves.size());
    EXPECT_DOUBLE_EQ(1.5, moves[0].to);
    EXPECT_DOUBLE_EQ(0.75, moves[0].endTime); // 1.5 degrees at 2 degrees a second
    EXPECT_EQ("drove 3 steps", moves[0].outcome);
}

TEST_F(VirtualPositioner, TimedDriveTurnsForThatManySeconds)
{
    // With the top bit clear the data counts seconds: 3 s from time 1 end at 4, and 3 times 2
    // degrees westward give -6.
    Send(PositionerOp::DriveWest, 0x03, 1); // 3 s
    dish.AdvanceTo(2.5, moves);
    EXPECT_TRUE(moves.empty()) << "the move ended too early";
    dish.AdvanceTo(10, moves);
    ASSERT_EQ(1u, moves.size());
    EXPECT_DOUBLE_EQ(-6.0, moves[0].to);
    EXPECT_DOUBLE_EQ(4.0, moves[0].endTime);
}

TEST_F(VirtualPositioner, ContinuousDriveRunsUntilHalt)
{
    // Data 0 sets no length. Halting at 3 s leaves the dish at 6 degrees, short of the stop it
    // would meet after 5 s.
    Send(PositionerOp::DriveEast, 0x00, 0);
    dish.AdvanceTo(3, moves);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(dish.Continuous());
    Send(PositionerOp::Halt, 0, 3);
    ASSERT_EQ(1u, moves.size());
    EXPECT_DOUBLE_EQ(6.0, moves[0].to);
    EXPECT_EQ("halted", moves[0].outcome);
    EXPECT_FALSE(dish.Moving());
}

TEST_F(VirtualPositioner, StoreThenGotoReturnsToTheStoredPosition)
{
    Send(PositionerOp::DriveEast, 0x02, 0); // 2 s: 4 degrees
    dish.AdvanceTo(5, moves);
    EXPECT_EQ("slot 3 now holds +4.0 deg", Send(PositionerOp::Store, 3, 5));
    // Going back from 4 degrees takes 2 s, so the dish rests well before 20. The Goto to slot 3
    // then needs 2 s more and ends at 22. Store adds no move, which makes the two Gotos moves[1]
    // and moves[2].
    Send(PositionerOp::Goto, 0, 6); // the reference
    dish.AdvanceTo(20, moves);
    EXPECT_DOUBLE_EQ(0.0, dish.Angle());
    Send(PositionerOp::Goto, 3, 20);
    dish.AdvanceTo(40, moves);
    ASSERT_EQ(3u, moves.size());
    EXPECT_EQ("reached the reference position", moves[1].outcome);
    EXPECT_DOUBLE_EQ(4.0, moves[2].to);
    EXPECT_DOUBLE_EQ(22.0, moves[2].endTime);
    EXPECT_EQ("reached slot 3", moves[2].outcome);
}

TEST_F(VirtualPositioner, GotoAnEmptySlotDoesNotMove)
{
    EXPECT_EQ("slot 7 is empty: the motor does not move", Send(PositionerOp::Goto, 7, 0));
    EXPECT_FALSE(dish.Moving());
    EXPECT_DOUBLE_EQ(0.0, dish.Angle());
}

TEST_F(VirtualPositioner, EndStopsHoldEveryKindOfDrive)
{
    Send(PositionerOp::DriveEast, 0x00, 0); // continuous: reaches +10 after 5 s
    dish.AdvanceTo(60, moves);
    ASSERT_EQ(1u, moves.size());
    EXPECT_DOUBLE_EQ(10.0, moves[0].to);
    EXPECT_DOUBLE_EQ(5.0, moves[0].endTime);
    EXPECT_EQ("stopped at the east end stop", moves[0].outcome);

    // The 20 degrees from stop to stop take 10 s, so the dish rests from 70 on.
    Send(PositionerOp::DriveWest, 0x7F, 60); // 127 s would be far past the west stop
    dish.AdvanceTo(200, moves);
    ASSERT_EQ(2u, moves.size());
    EXPECT_DOUBLE_EQ(-10.0, moves[1].to);
    EXPECT_EQ("stopped at the west end stop", moves[1].outcome);

    // The answer comes at once and no third move begins.
    EXPECT_EQ("at the west end stop already: no movement", Send(PositionerOp::DriveWest, 0x00, 200));
}

TEST_F(VirtualPositioner, ANewCommandCutsAMoveShort)
{
    Send(PositionerOp::DriveEast, 0x04, 0); // 4 s: to 8 degrees
    // Receive brings the dish up to its own time first: 1 s at 2 degrees a second. The new step is
    // still under way, so one move is listed.
    Send(PositionerOp::DriveWest, 0xFF, 1);  // after 1 s, at 2 degrees
    ASSERT_EQ(1u, moves.size());
    EXPECT_DOUBLE_EQ(2.0, moves[0].to);
    EXPECT_EQ("interrupted by the next command", moves[0].outcome);
}

TEST_F(VirtualPositioner, SaysWhereTheMoveUnderWayGoes)
{
    EXPECT_EQ("", dish.Heading()) << "at rest";
    Send(PositionerOp::DriveEast, 0x02, 0); // 2 s: 4 degrees
    EXPECT_EQ("east towards +4.0 deg", dish.Heading());
    dish.AdvanceTo(5, moves);
    Send(PositionerOp::Store, 3, 5);
    Send(PositionerOp::Goto, 0, 5);
    EXPECT_EQ("towards the reference position (+0.0 deg)", dish.Heading());
    Send(PositionerOp::Goto, 3, 6);
    EXPECT_EQ("towards slot 3 (+4.0 deg)", dish.Heading());
    // By now the dish is back at 4 degrees, and 16 degrees west of that would be -12. The heading
    // therefore names the stop at -10 rather than the place asked for.
    Send(PositionerOp::DriveWest, 0xE0, 7); // 32 steps of 0.5 degrees: past the west end stop
    EXPECT_EQ("towards the west end stop (-10.0 deg)", dish.Heading());
    Send(PositionerOp::DriveWest, 0x00, 8);
    EXPECT_EQ("west until halted", dish.Heading());
}

TEST(PositionerSettingsByName, AreSetOrRefusedWithWhatIsAllowed)
{
    PositionerSettings s;
    EXPECT_EQ("", s.Set("speed", "2.5"));
    EXPECT_DOUBLE_EQ(2.5, s.speed);
    // "inf" and "nan" read as numbers and "1e-9" is a positive one, so a test for a number above 0
    // would not refuse them all. The stops are refused on the wrong side of 0.
    const char* refused[][2] = {
        { "speed", "0" }, { "speed", "fast" }, { "speed", "inf" }, { "speed", "nan" }, { "speed", "1e-9" },
        { "site", "200" }, { "start", "100" }, { "step", "" }, { "west-stop", "5" }, { "east-stop", "-5" },
    };
    for (const auto& r : refused) {
        std::string error = s.Set(r[0], r[1]);
        EXPECT_EQ(0u, error.find(std::string(r[0]) + " must be a number from ")) << r[0] << "=" << r[1] << ": " << error;
        EXPECT_NE(std::string::npos, error.find(std::string("not \"") + r[1] + "\"")) << error;
    }
    EXPECT_DOUBLE_EQ(2.5, s.speed) << "a refused value was taken";
    EXPECT_NE(std::string::npos, s.Set("colour", "1").find("unknown setting \"colour\""));

    EXPECT_EQ("", s.Set("east-stop", "20"));
    // Set judges a value by its own range, so 30 passes here. Check compares the settings with one
    // another and finds it past the east stop at 20.
    EXPECT_EQ("", s.Set("start", "30"));
    EXPECT_EQ(0u, s.Check().find("start must lie between the end stops")) << "start beyond an end stop is not clamped";
}

TEST(DishAngles, PrintAlikeWhereverTheyComeFrom)
{
    // An angle as computed, as Positioner.ini keeps it and as read back.
    const std::pair<double, const char*> angles[] = {
        { -0.75, "-0.8 deg" }, { -0.7499999, "-0.8 deg" }, { -0.74996, "-0.8 deg" }, { 0.75, "+0.8 deg" },
        { 0.25, "+0.3 deg" },  { -0.04, "+0.0 deg" },      { 9.25, "+9.3 deg" },     { -60, "-60.0 deg" },
    };
    // Halves round away from zero after the angle is taken to four decimals: -0.74996 counts as
    // -0.7500 and prints as -0.8. A tiny westward angle prints as +0.0, never -0.0.
    for (const auto& a : angles)
        EXPECT_EQ(a.second, Degrees(a.first)) << a.first;
}

TEST(DishAngles, ShowThePlacesAskedForAndLookWhereTheySay)
{
    struct Shown {
        double angle;
        int decimals;
        const char* degrees;
        const char* looksAt;
    };
    // Both texts show the same number of places. Positions wrap at 180, which is written as east
    // from either side: -190 from a site at 10.0E gives 180.0E.
    const Shown shown[] = {
        { 9.15, 1, "+9.2 deg", "19.2E" },       { 9.15, 2, "+9.15 deg", "19.15E" },
        { 9.195, 3, "+9.195 deg", "19.195E" },  { 9.2, 2, "+9.20 deg", "19.20E" },
        { -50.05, 2, "-50.05 deg", "40.05W" },  { -10.004, 2, "-10.00 deg", "0.00E" },
        { 170.0, 2, "+170.00 deg", "180.00E" }, { -190.0, 1, "-190.0 deg", "180.0E" },
        { 9.12344, 9, "+9.1234 deg", "19.1234E" }, // no more places than Positioner.ini keeps
    };
    PositionerSettings s; // the site at 10.0E
    for (const Shown& a : shown) {
        EXPECT_EQ(a.degrees, Degrees(a.angle, a.decimals)) << a.angle << " to " << a.decimals << " places";
        EXPECT_EQ(a.looksAt, OrbitName(s, a.angle, a.decimals)) << a.angle << " to " << a.decimals << " places";
    }
}

TEST(SatelliteNames, EastUpTo180ThenWestThenRaw)
{
    // Values are tenths of a degree east. Past 1800 they are counted back from 3600, so 3300 is
    // 30.0W, and -300 means the same place.
    const std::pair<int, const char*> names[] = {
        { 0, "0.0E" },       { 192, "19.2E" },     { 1800, "180.0E" },
        { 1801, "179.9W" },  { 3300, "30.0W" },    { 3599, "0.1W" },
        { -300, "30.0W" },   { 3600, "satellite value 3600" }, { 9999, "satellite value 9999" },
    };
    for (const auto& n : names)
        EXPECT_EQ(n.second, SatelliteName(n.first)) << n.first;
    EXPECT_EQ("19.2E (satellite value 192)", SatelliteWithValue(192));
    EXPECT_EQ("satellite value 4000, no orbital position", SatelliteWithValue(4000));
    EXPECT_EQ("satellite value 9999, the mark of slots without a satellite", SatelliteWithValue(9999));
    PositionerSettings s;
    EXPECT_EQ("30.0W", SatelliteName(static_cast<int>(OrbitAt(s, -40.0)))) << "the dish and the channel say it alike";
    s.siteLongitude = 170;
    EXPECT_EQ("170.0W", SatelliteName(static_cast<int>(OrbitAt(s, 20.0))));
}

TEST_F(VirtualPositioner, AMoveOfNoLengthIsNoMove)
{
    Send(PositionerOp::DriveEast, 0x02, 0); // 2 s: 4 degrees
    dish.AdvanceTo(5, moves);
    Send(PositionerOp::Store, 3, 5);
    // Dropping the first drive leaves the drive from slot 3 to the stop as the one move counted
    // below.
    moves.clear();
    EXPECT_EQ("the dish is at slot 3 (+4.0 deg) already: no movement", Send(PositionerOp::Goto, 3, 6));
    EXPECT_FALSE(dish.Moving());
    Send(PositionerOp::DriveEast, 0x00, 6);
    dish.AdvanceTo(60, moves);
    EXPECT_EQ("at the east end stop already: no movement", Send(PositionerOp::DriveEast, 0xFE, 60));
    dish.AdvanceTo(100, moves);
    EXPECT_EQ(1u, moves.size()) << "a stepped drive against the end stop was a move";
}

TEST(Gauge, EastIsOnTheLeftAsInTheDialog)
{
    PositionerSettings s;
    s.westStop = -10;
    s.eastStop = 10;
    double satellite = 5;
    // Over 21 characters a degree takes one place, so +10 is the first, 0 the bar in the middle
    // and the satellite at +5 the sixth. A null satellite draws no star.
    EXPECT_EQ("E [O---------|----------] W", Gauge(s, 10, nullptr, 21));
    EXPECT_EQ("E [-----*----|---------O] W", Gauge(s, -10, &satellite, 21));
}
