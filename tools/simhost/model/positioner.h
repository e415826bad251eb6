// A virtual DiSEqC 1.2 positioner: a dish that turns at a fixed speed
// between two end stops, with a table of stored slots, driven by the
// decoded messages at given moments of virtual time.
#ifndef SIMHOST_POSITIONER_H
#define SIMHOST_POSITIONER_H

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "diseqc_decoder.h"

// The model's constants; each can be set by name (--set NAME=VALUE).
struct PositionerSettings {
    double speed = 1.5;          // degrees per second
    double stepSize = 0.1;       // degrees per step of a stepped drive
    double westStop = -60.0;     // end stops, degrees from the reference (east positive)
    double eastStop = 60.0;
    double siteLongitude = 10.0; // where the dish stands, degrees east: the reference points there
    double startAngle = 0.0;     // where the dish points when the bench starts
    double beam = 1.0;           // degrees off a satellite where its signal is gone
    bool startGiven = false;     // set on the command line: wins over a saved angle

    // Empty on success, else why the setting was refused and what is allowed.
    std::string Set(const std::string& name, const std::string& value);
    // The settings together: empty when they fit each other.
    std::string Check() const;
    static const char* Names();
};

// One finished movement of the dish.
struct Move {
    double startTime, endTime;
    double from, to;
    std::string outcome; // "reached slot 3", "halted", "stopped at the east end stop", ...
};

class Positioner {
public:
    explicit Positioner(const PositionerSettings& settings);

    // Lets virtual time run up to `time`; moves that end on the way are
    // appended to `finished`.
    void AdvanceTo(double time, std::vector<Move>& finished);

    // Acts on one message at `time` (after AdvanceTo(time)). A movement cut
    // short by it is appended to `finished`. Returns a note on what the
    // positioner does, in words.
    std::string Receive(const DecodedMessage& message, double time, std::vector<Move>& finished);

    // Stored slots and where the dish points, kept from an earlier session.
    void Restore(double angle, const std::map<int, double>& slots);

    double Angle() const { return m_angle; }
    double AngleNow(double time) const { return AngleAt(time); }
    bool Moving() const { return m_mode != Mode::Idle; }
    bool Continuous() const { return m_mode == Mode::Continuous; }
    double MoveEndTime() const; // when the current finite move ends
    // Where the move under way goes, in words: "towards slot 3 (+9.2 deg)",
    // "east towards +9.5 deg", "east until halted"; empty at rest.
    std::string Heading() const;
    const std::map<int, double>& Slots() const { return m_slots; }
    const PositionerSettings& Settings() const { return m_settings; }
    // The places the notes show an angle to, as the host's lines show it
    // (a tenth until set).
    void ShowAnglesTo(std::function<int(double)> decimals) { m_decimals = decimals; }

private:
    enum class Mode { Idle, Continuous, ToTarget };
    double AngleAt(double time) const;
    void Stop(double time, const std::string& outcome, std::vector<Move>& finished);
    // `place` names the target where the dish is there already ("slot 3").
    std::string StartTowards(double target, double time, const std::string& outcome, const std::string& place = "");
    std::string Shown(double angle) const;

    PositionerSettings m_settings;
    std::map<int, double> m_slots;
    double m_westStop, m_eastStop;
    Mode m_mode = Mode::Idle;
    double m_angle;          // at m_since
    double m_since = 0;      // when the current movement started
    double m_direction = 0;  // +1 east, -1 west
    double m_target = 0;
    std::string m_outcome;   // what reaching the target means
    std::string m_place;     // the target's name ("slot 3"), or empty
    std::function<int(double)> m_decimals;
};

// A dish angle as every line shows it, "+9.2 deg", and the value shown:
// to a tenth, or to `decimals` places (up to KEPT_DECIMALS) where a tenth
// would hide what matters.
const int KEPT_DECIMALS = 4; // what Positioner.ini keeps
std::string Degrees(double angle, int decimals = 1);
double ShownDegrees(double angle, int decimals = 1);

// The satellite value of slots that hold no satellite: a channel with it
// goes to the first such slot.
const int NO_SATELLITE = 9999;

// "19.2E" for a satellite value in tenths of a degree east, "30.0W" for
// 3300; a value beyond 3599 as "satellite value 4000".
std::string SatelliteName(int value);
// "19.2E (satellite value 192)", or "satellite value 4000, no orbital position".
std::string SatelliteWithValue(int value);
// The orbital position the dish sees at an angle, in tenths of a degree east.
double OrbitAt(const PositionerSettings& settings, double angle);
// The orbital position the dish looks at with the angle as shown to
// `decimals` places, in degrees east (west below 0), and in words: "19.2E",
// "19.15E" with two places.
double ShownOrbit(const PositionerSettings& settings, double angle, int decimals = 1);
std::string OrbitName(const PositionerSettings& settings, double angle, int decimals = 1);
// A line from the east end stop to the west one: '|' the reference, 'O' the
// dish, '*' the tuned satellite (when there is one within the end stops).
std::string Gauge(const PositionerSettings& settings, double angle, const double* satelliteAngle = nullptr,
                  int width = 61);
extern const char GAUGE_LEGEND[];

#endif
