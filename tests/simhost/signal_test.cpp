// The tuned satellite's signal and picture as the dish turns.
#include <gtest/gtest.h>

#include "signal.h"

namespace {

// Checks how the signal falls as the dish turns away from a satellite: full straight at it, half
// at half a beam, none a whole beam off. The picture is there from half signal up, both at one
// angle and along a turn.
PositionerSettings Site()
{
    PositionerSettings s; // the site at 10.0E, a beam of 1 degree
    return s;
}

} // namespace

TEST(Signal, FullStraightAtTheSatelliteGoneABeamOff)
{
    PositionerSettings s = Site();
    double at = 0;
    // 19.2E seen from a site at 10.0E is 9.2 degrees.
    ASSERT_TRUE(SatelliteAngle(s, 192, at));
    EXPECT_NEAR(9.2, at, 1e-9);
    ASSERT_TRUE(SatelliteAngle(s, 3300, at)); // 30.0W
    EXPECT_NEAR(-40.0, at, 1e-9);
    EXPECT_FALSE(SatelliteAngle(s, 9999, at)) << "a raw value has no place in the sky";

    EXPECT_DOUBLE_EQ(100.0, SignalAt(s, 9.2, 9.2));
    EXPECT_NEAR(50.0, SignalAt(s, 8.7, 9.2), 1e-6);
    EXPECT_NEAR(50.0, SignalAt(s, 9.7, 9.2), 1e-6);
    EXPECT_DOUBLE_EQ(0.0, SignalAt(s, 10.2, 9.2));
    EXPECT_DOUBLE_EQ(0.0, SignalAt(s, -40.0, 9.2));
    EXPECT_TRUE(PictureAt(s, 8.7, 9.2));
    EXPECT_FALSE(PictureAt(s, 8.6, 9.2));
    s.beam = 4;
    EXPECT_TRUE(PictureAt(s, 8.0, 9.2)) << "a wider beam gives a wider picture";
}

TEST(Signal, PictureAlongATurnComesAndGoesOnTheWay)
{
    PositionerSettings s = Site();
    PictureSpan through = PictureAlong(s, 9.2, 0, 20);
    ASSERT_TRUE(through.any);
    EXPECT_NEAR(8.7, through.enter, 1e-6);
    EXPECT_NEAR(9.7, through.leave, 1e-6);
    EXPECT_NEAR(9.2, through.best, 1e-6);
    EXPECT_TRUE(through.leaves);

    // Going west, the picture comes at its east edge, 9.7. The turn stops at 9.0, before the west
    // edge at 8.7.
    PictureSpan westward = PictureAlong(s, 9.2, 20, 9.0);
    ASSERT_TRUE(westward.any);
    EXPECT_NEAR(9.7, westward.enter, 1e-6);
    EXPECT_NEAR(9.0, westward.leave, 1e-6);
    EXPECT_FALSE(westward.leaves) << "the turn ends with the picture there";

    EXPECT_FALSE(PictureAlong(s, 9.2, 0, 8.6).any);
    EXPECT_FALSE(PictureAlong(s, 9.2, -5, -20).any) << "turning away";
}

TEST(Signal, BelowThePictureNeverReadsAsEnoughForIt)
{
    // Below 50 the decimals are cut off, above it they round: 49.99 shows 49%, 99.6 shows 100%.
    const std::pair<double, const char*> shown[] = {
        { 49.99, "49%" }, { 49.5, "49%" }, { 50.0, "50%" }, { 50.4, "50%" }, { 0.9, "0%" }, { 99.6, "100%" },
        { 49.99999999999, "50%" }, // the picture's edge as computed
        { 49.9999, "49%" },
    };
    for (const auto& s : shown)
        EXPECT_EQ(s.second, SignalText(s.first)) << s.first;
}
