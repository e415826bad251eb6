#include "signal.h"

#include <math.h>
#include <stdio.h>

namespace {

// Angles closer than this are the same: the ends of computed moves.
const double SAME_ANGLE = 1e-9;
const double PI = 3.14159265358979323846;

// From a satellite angle to a dish angle, the short way round.
double Offset(double angle, double satelliteAngle)
{
    double off = fmod(angle - satelliteAngle, 360.0);
    if (off > 180.0)
        off -= 360.0;
    if (off < -180.0)
        off += 360.0;
    return off;
}

// Half the picture's width on either side of the satellite: where the
// signal falls to PICTURE_SIGNAL.
double PictureHalfWidth(const PositionerSettings& settings)
{
    return settings.beam * acos(sqrt(PICTURE_SIGNAL / 100.0)) * 2.0 / PI;
}

} // namespace

bool SatelliteAngle(const PositionerSettings& settings, int satellite, double& angle)
{
    if (satellite < 0 || satellite >= 3600)
        return false;
    double east = (satellite > 1800 ? satellite - 3600 : satellite) / 10.0;
    angle = Offset(east, settings.siteLongitude);
    return true;
}

double SignalAt(const PositionerSettings& settings, double angle, double satelliteAngle)
{
    double off = fabs(Offset(angle, satelliteAngle));
    if (off >= settings.beam)
        return 0.0;
    double c = cos(off / settings.beam * PI / 2.0);
    return 100.0 * c * c;
}

bool PictureAt(const PositionerSettings& settings, double angle, double satelliteAngle)
{
    return fabs(Offset(angle, satelliteAngle)) <= PictureHalfWidth(settings) + SAME_ANGLE;
}

PictureSpan PictureAlong(const PositionerSettings& settings, double satelliteAngle, double from, double to)
{
    PictureSpan span;
    double length = fabs(to - from);
    double direction = to >= from ? 1.0 : -1.0;
    // Distances along the way: the satellite at `centre`, the picture from
    // half a picture's width before it to as far after it. A turn that ends
    // a hair's breadth short of the picture's edge reaches it.
    double centre = Offset(satelliteAngle, from) * direction;
    double half = PictureHalfWidth(settings);
    if (centre - half > length + SAME_ANGLE || centre + half < -SAME_ANGLE)
        return span;
    auto within = [&](double d) { return d < 0 ? 0 : d > length ? length : d; };
    double first = within(centre - half), last = within(centre + half);
    span.any = true;
    span.enter = from + direction * first;
    span.leave = from + direction * last;
    span.best = from + direction * within(centre);
    span.leaves = centre + half < length - SAME_ANGLE;
    return span;
}

std::string SignalText(double signal)
{
    // At the picture's edge as computed the signal may come out a rounding
    // error below PICTURE_SIGNAL, with the picture there: that reads as
    // PICTURE_SIGNAL too.
    const double ROUNDING = 1e-6;
    double shown = signal < PICTURE_SIGNAL - ROUNDING ? floor(signal) : round(signal);
    char text[16];
    snprintf(text, sizeof text, "%.0f%%", shown);
    return text;
}
