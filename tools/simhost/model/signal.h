// The tuned satellite's signal as the dish receives it: full when the dish
// looks straight at the satellite, weaker as it turns away and gone once it
// looks a beam's width off (the beam constant of PositionerSettings). The
// picture is there while the signal is at least PICTURE_SIGNAL percent.
#ifndef SIMHOST_SIGNAL_H
#define SIMHOST_SIGNAL_H

#include <string>

#include "positioner.h"

const double PICTURE_SIGNAL = 50.0;

// The dish angle that looks at a satellite value; false when the value is no
// orbital position (3600 and above).
bool SatelliteAngle(const PositionerSettings& settings, int satellite, double& angle);

// The signal in percent, 0 to 100, with the dish at `angle` and the
// satellite seen at `satelliteAngle`.
double SignalAt(const PositionerSettings& settings, double angle, double satelliteAngle);
bool PictureAt(const PositionerSettings& settings, double angle, double satelliteAngle);
// "50%": whole percent, a signal below PICTURE_SIGNAL rounded down, so that
// one without the picture never reads as enough for it (and one a rounding
// error below it, at the picture's edge, reads as enough).
std::string SignalText(double signal);

// The picture along one straight turn of the dish from `from` to `to`: the
// angle where it is first there on the way, the angle where it is there for
// the last time, and the angle of the best signal in between.
struct PictureSpan {
    bool any = false;   // the picture is there somewhere on the way
    double enter = 0;   // the first angle with the picture
    double leave = 0;   // the last angle with the picture
    double best = 0;    // the angle of the best signal on the way
    bool leaves = false; // the picture is gone again before `to`
};
PictureSpan PictureAlong(const PositionerSettings& settings, double satelliteAngle, double from, double to);

#endif
