// The simulated host: a real window that answers the plug-in's requests,
// a tuned channel, a virtual clock and the virtual positioner on its
// DiSEqC bus, with every message printed as it arrives, and the tuned
// channel's picture followed as the dish turns.
#ifndef SIMHOST_SIM_HOST_H
#define SIMHOST_SIM_HOST_H

#include <stdio.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "channels.h"
#include "plugin_module.h"
#include "positioner.h"

class SimHost {
public:
    SimHost(PluginModule& plugin, const PositionerSettings& settings, FILE* out, bool verbose);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    HWND Window() const { return m_window; }
    double Now() const { return m_now; }
    const Positioner& Dish() const { return m_positioner; }
    Positioner& Dish() { return m_positioner; }
    bool Tuned() const { return m_tuned; }
    const Channel& TunedChannel() const { return m_channel; }
    // What the dialog's Auto Drive box (or the settings file at the start)
    // last showed: it tells the two reasons for "nothing to send" apart.
    void NoteAutoDrive(bool on) { m_autoDrive = on ? 1 : 0; }
    // The slot the plug-in takes the dish to be at: its Position box as
    // last seen (or the settings file at the start), or the last Goto.
    void NotePosition(int slot) { m_position = slot; }
    // How often the plug-in asked for the tuned channel so far.
    int ChannelQueries() const { return m_channelQueries; }

    // Tunes the channel and tells the plug-in, as the host does, then says
    // what the plug-in did about it.
    void Zap(const Channel& channel);
    // Lets virtual time pass; moves that end meanwhile are shown, and the
    // picture as it comes and goes.
    void Wait(double seconds);
    // Lets virtual time pass until the tuned channel's picture is there, at
    // most `seconds`; false when it did not come.
    bool WaitForPicture(double seconds);
    // The tuned channel's signal now, and where the dish looks.
    void ReportSignal();
    // At the end of a session: a move still under way is said; the session
    // ends there, with the dish where it is then.
    void SayMoveUnderWay();
    // Where the dish points now and whether it still moves, then what the
    // session did: channel changes, DiSEqC messages by kind, moves, time.
    void Summarize();
    // Keeps windows painted for a while of real time; false when Ctrl-C
    // cut it short.
    bool Pump(DWORD milliseconds);

    // Called in the window procedure for WM_APP and WM_ENTERIDLE: the
    // moments when the host runs while a plug-in dialog is open.
    void SetDialogHook(std::function<void(UINT)> hook) { m_dialogHook = hook; }

    void Say(const std::string& line) { SayAt(m_now, line); } // a line stamped with the virtual time
    void SayAt(double time, const std::string& line);
    void SayMore(const std::string& line);      // a line under the last one

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnDiseqc(const uint8_t* record);
    // Runs the dish up to `time`: the picture on the way, then the moves
    // that ended.
    void RunDishTo(double time);
    void FollowPicture(double until);
    void ReportMoves(std::vector<Move>& moves);
    void TellChannelChange(uint8_t result, int gotosBefore);
    // The places an angle is shown to: a tenth, or as many as the tuned
    // channel's signal needs, so that the angle and the signal shown agree.
    int Decimals(double angle) const;
    std::string Shown(double angle) const; // "+9.15 deg", to those places
    // "+9.2 deg (looks at 19.2E)", "+9.15 deg (looks at 19.15E)"
    std::string Looking(double angle) const;
    std::string SignalWords(double angle) const;
    // Why the plug-in had nothing to send with Auto Drive on, and where the
    // dish really is when that is elsewhere.
    std::string AtSlotAlready() const;
    const double* SatelliteAngleOrNull() const { return m_tunedHasOrbit ? &m_satelliteAngle : nullptr; }

    PluginModule& m_plugin;
    Positioner m_positioner;
    FILE* m_out;
    bool m_verbose;
    HWND m_window = nullptr;
    double m_now = 0;
    ChannelBytes m_record;
    bool m_tuned = false;
    Channel m_channel;
    bool m_tunedHasOrbit = false;
    double m_satelliteAngle = 0;
    bool m_picture = false;
    int m_autoDrive = -1; // unknown
    int m_position = -1;  // unknown
    double m_followedUntil = 0;
    int m_channelChanges = 0;
    int m_channelQueries = 0;
    int m_messages = 0;
    std::map<std::string, int> m_messageKinds;
    int m_moves = 0;
    std::function<void(UINT)> m_dialogHook;
};

// The virtual time as the session prints it: "[   12.0 s]", from 10000 s
// on hours, minutes and seconds: "[ 37:50:37 ]".
std::string TimeStamp(double seconds);

#endif
