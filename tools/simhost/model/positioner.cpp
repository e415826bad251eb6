#include "positioner.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// Places shown: from a tenth to what Positioner.ini keeps.
int Within(int decimals)
{
    return decimals < 1 ? 1 : decimals > KEPT_DECIMALS ? KEPT_DECIMALS : decimals;
}

// 10 to the places, exactly.
double Places(int decimals)
{
    static const double powers[KEPT_DECIMALS + 1] = { 1.0, 10.0, 100.0, 1000.0, 10000.0 };
    return powers[Within(decimals)];
}

// "19.2E", "30.0W": `units` of a 10^-decimals degree east, west below 0.
std::string EastWest(long units, int decimals)
{
    long scale = static_cast<long>(Places(decimals));
    long whole = labs(units);
    char text[48];
    snprintf(text, sizeof text, "%ld.%0*ld%s", whole / scale, Within(decimals), whole % scale, units < 0 ? "W" : "E");
    return text;
}

} // namespace

double ShownDegrees(double angle, int decimals)
{
    // First to the ten-thousandths that Positioner.ini keeps, so that an
    // angle and the same angle read back print alike; then half away from
    // zero to the places shown.
    double kept = round(angle * Places(KEPT_DECIMALS)) / Places(KEPT_DECIMALS);
    double shown = round(kept * Places(decimals)) / Places(decimals);
    return shown == 0.0 ? 0.0 : shown;
}

std::string Degrees(double angle, int decimals)
{
    char text[48];
    snprintf(text, sizeof text, "%+.*f deg", Within(decimals), ShownDegrees(angle, decimals));
    return text;
}

const char* PositionerSettings::Names()
{
    return "speed, step, west-stop, east-stop, site, start, beam";
}

std::string PositionerSettings::Set(const std::string& name, const std::string& value)
{
    struct Range {
        const char* name;
        double* field;
        double low, high;
        const char* unit;
    };
    const Range ranges[] = {
        { "speed", &speed, 0.01, 100, "degrees a second" },
        { "step", &stepSize, 0.001, 10, "degrees" },
        { "west-stop", &westStop, -90, 0, "degrees from the reference" },
        { "east-stop", &eastStop, 0, 90, "degrees from the reference" },
        { "site", &siteLongitude, -180, 180, "degrees east (west is below 0)" },
        { "start", &startAngle, -90, 90, "degrees from the reference, between the end stops" },
        { "beam", &beam, 0.1, 20, "degrees off the satellite where its signal is gone" },
    };
    for (const Range& range : ranges) {
        if (name != range.name)
            continue;
        char* end = nullptr;
        double number = strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !isfinite(number) || number < range.low || number > range.high) {
            char allowed[160];
            snprintf(allowed, sizeof allowed, "%s must be a number from %g to %g (%s), not \"%s\"", range.name,
                     range.low, range.high, range.unit, value.c_str());
            return allowed;
        }
        *range.field = number;
        if (name == "start")
            startGiven = true;
        return "";
    }
    return "unknown setting \"" + name + "\" (expected one of: " + Names() + ")";
}

std::string PositionerSettings::Check() const
{
    if (startAngle < westStop || startAngle > eastStop) {
        char text[160];
        snprintf(text, sizeof text, "start must lie between the end stops (%g and %+g degrees), not %g", westStop,
                 eastStop, startAngle);
        return text;
    }
    return "";
}

Positioner::Positioner(const PositionerSettings& settings)
    : m_settings(settings), m_westStop(settings.westStop), m_eastStop(settings.eastStop)
{
    m_angle = settings.startAngle < m_westStop ? m_westStop
            : settings.startAngle > m_eastStop ? m_eastStop : settings.startAngle;
}

void Positioner::Restore(double angle, const std::map<int, double>& slots)
{
    m_angle = angle < m_westStop ? m_westStop : angle > m_eastStop ? m_eastStop : angle;
    m_slots = slots;
}

double Positioner::AngleAt(double time) const
{
    if (m_mode == Mode::Idle)
        return m_angle;
    double angle = m_angle + m_direction * m_settings.speed * (time - m_since);
    double limit = m_mode == Mode::ToTarget ? m_target : (m_direction > 0 ? m_eastStop : m_westStop);
    return m_direction > 0 ? (angle > limit ? limit : angle) : (angle < limit ? limit : angle);
}

double Positioner::MoveEndTime() const
{
    if (m_mode == Mode::Idle)
        return m_since;
    double limit = m_mode == Mode::ToTarget ? m_target : (m_direction > 0 ? m_eastStop : m_westStop);
    return m_since + fabs(limit - m_angle) / m_settings.speed;
}

std::string Positioner::Heading() const
{
    std::string direction = m_direction > 0 ? "east" : "west";
    if (m_mode == Mode::Continuous)
        return direction + " until halted";
    if (m_mode == Mode::Idle)
        return "";
    if (m_outcome.compare(0, 11, "stopped at ") == 0)
        return "towards" + m_outcome.substr(10) + " (" + Shown(m_target) + ")";
    if (!m_place.empty())
        return "towards " + m_place + " (" + Shown(m_target) + ")";
    return direction + " towards " + Shown(m_target);
}

void Positioner::Stop(double time, const std::string& outcome, std::vector<Move>& finished)
{
    double now = AngleAt(time);
    finished.push_back(Move{ m_since, time, m_angle, now, outcome });
    m_angle = now;
    m_since = time;
    m_mode = Mode::Idle;
}

void Positioner::AdvanceTo(double time, std::vector<Move>& finished)
{
    if (m_mode == Mode::Idle || MoveEndTime() > time)
        return;
    double end = MoveEndTime();
    if (m_mode == Mode::ToTarget) {
        Stop(end, m_outcome, finished);
    } else {
        Stop(end, m_direction > 0 ? "stopped at the east end stop" : "stopped at the west end stop", finished);
    }
}

std::string Positioner::Shown(double angle) const
{
    return Degrees(angle, m_decimals ? m_decimals(angle) : 1);
}

std::string Positioner::StartTowards(double target, double time, const std::string& outcome, const std::string& place)
{
    std::string note;
    if (target > m_eastStop) {
        target = m_eastStop;
        note = "; the east end stop cuts it short";
        m_outcome = "stopped at the east end stop";
    } else if (target < m_westStop) {
        target = m_westStop;
        note = "; the west end stop cuts it short";
        m_outcome = "stopped at the west end stop";
    } else {
        m_outcome = outcome;
    }
    if (fabs(target - m_angle) < 1e-9) {
        m_mode = Mode::Idle;
        return note.empty() ? "the dish is at " + (place.empty() ? Shown(target) : place + " (" + Shown(target) + ")") +
                                  " already: no movement"
                            : m_outcome.substr(std::string("stopped ").size()) + " already: no movement";
    }
    m_since = time;
    m_target = target;
    m_place = place;
    m_mode = Mode::ToTarget;
    m_direction = target >= m_angle ? 1 : -1;
    return "turning " + std::string(m_direction > 0 ? "east" : "west") + " from " + Shown(m_angle) + " to " +
           Shown(target) + note;
}

std::string Positioner::Receive(const DecodedMessage& message, double time, std::vector<Move>& finished)
{
    AdvanceTo(time, finished);
    switch (message.op) {
    case PositionerOp::None:
        return "the positioner ignores it";
    case PositionerOp::Halt:
        if (m_mode == Mode::Idle)
            return "halted already";
        Stop(time, "halted", finished);
        return "halts at " + Shown(m_angle);
    case PositionerOp::LimitsOff:
        m_westStop = m_settings.westStop;
        m_eastStop = m_settings.eastStop;
        return "soft limits off: only the end stops hold";
    case PositionerOp::LimitEast:
    case PositionerOp::LimitWest:
        if (m_mode != Mode::Idle)
            Stop(time, "interrupted", finished);
        (message.op == PositionerOp::LimitEast ? m_eastStop : m_westStop) = m_angle;
        return std::string(message.op == PositionerOp::LimitEast ? "east" : "west") + " limit set at " + Shown(m_angle);
    case PositionerOp::GotoAngle:
        return "angular Goto is not modelled: the motor does not move";
    case PositionerOp::Store:
        if (message.data == 0)
            return "slot 0 is the reference position: nothing stored";
        m_slots[message.data] = AngleAt(time);
        return "slot " + std::to_string(message.data) + " now holds " + Shown(AngleAt(time));
    default:
        break;
    }

    if (m_mode != Mode::Idle)
        Stop(time, "interrupted by the next command", finished);

    if (message.op == PositionerOp::Goto) {
        if (message.data == 0)
            return StartTowards(0.0, time, "reached the reference position", "the reference position");
        auto slot = m_slots.find(message.data);
        if (slot == m_slots.end())
            return "slot " + std::to_string(message.data) + " is empty: the motor does not move";
        return StartTowards(slot->second, time, "reached slot " + std::to_string(message.data),
                            "slot " + std::to_string(message.data));
    }

    double direction = message.op == PositionerOp::DriveEast ? 1 : -1;
    uint8_t d = message.data;
    if (d == 0) {
        m_mode = Mode::Continuous;
        m_direction = direction;
        m_since = time;
        if ((direction > 0 && m_angle >= m_eastStop) || (direction < 0 && m_angle <= m_westStop)) {
            m_mode = Mode::Idle;
            return std::string("at the ") + (direction > 0 ? "east" : "west") + " end stop already: no movement";
        }
        return std::string("driving ") + (direction > 0 ? "east" : "west") + " until halted";
    }
    if (d >= 0x80) {
        int steps = 256 - d;
        return StartTowards(m_angle + direction * steps * m_settings.stepSize, time,
                            "drove " + std::to_string(steps) + (steps == 1 ? " step" : " steps"));
    }
    return StartTowards(m_angle + direction * d * m_settings.speed, time, "drove for " + std::to_string(d) + " s");
}

std::string SatelliteName(int value)
{
    // Tenths of a degree east; from 1801 to 3599 the same position counted
    // west (3300 is 30.0W), as the orbit is a circle. Beyond, the value itself.
    char text[48];
    if (value >= 3600 || value <= -1800) {
        snprintf(text, sizeof text, "satellite value %d", value);
        return text;
    }
    return EastWest(value > 1800 ? value - 3600 : value, 1);
}

std::string SatelliteWithValue(int value)
{
    if (value == NO_SATELLITE)
        return SatelliteName(value) + ", the mark of slots without a satellite";
    if (value >= 3600 || value <= -1800)
        return SatelliteName(value) + ", no orbital position";
    return SatelliteName(value) + " (satellite value " + std::to_string(value) + ")";
}

double OrbitAt(const PositionerSettings& settings, double angle)
{
    double orbit = (settings.siteLongitude + angle) * 10.0;
    // Into -1799.x .. 1800: the dish at 170E turned 20 degrees east looks at 170W.
    while (orbit > 1800.0)
        orbit -= 3600.0;
    while (orbit <= -1800.0)
        orbit += 3600.0;
    return orbit;
}

double ShownOrbit(const PositionerSettings& settings, double angle, int decimals)
{
    // In the places shown; 180.0W is 180.0E.
    double places = Places(decimals);
    double units = round(OrbitAt(settings, ShownDegrees(angle, decimals)) * (places / 10.0));
    if (units <= -180.0 * places)
        units += 360.0 * places;
    return units / places;
}

std::string OrbitName(const PositionerSettings& settings, double angle, int decimals)
{
    return EastWest(lround(ShownOrbit(settings, angle, decimals) * Places(decimals)), decimals);
}

std::string Gauge(const PositionerSettings& settings, double angle, const double* satelliteAngle, int width)
{
    // East on the left, as the dialog has it and as one sees the sky facing
    // the equator from the north.
    std::string line(width, '-');
    double span = settings.eastStop - settings.westStop;
    auto column = [&](double a) {
        int c = static_cast<int>(lround((settings.eastStop - a) / span * (width - 1)));
        return c < 0 ? 0 : (c >= width ? width - 1 : c);
    };
    line[column(0.0)] = '|';
    if (satelliteAngle != nullptr && *satelliteAngle >= settings.westStop && *satelliteAngle <= settings.eastStop)
        line[column(*satelliteAngle)] = '*';
    line[column(angle)] = 'O';
    return "E [" + line + "] W";
}

const char GAUGE_LEGEND[] = "under each move: E [--*-O---|------] W, the east end stop on the left as in the dialog: "
                            "| the reference, O the dish, * the tuned satellite";
