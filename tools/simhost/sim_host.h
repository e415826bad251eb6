// The simulated host: a real window that answers the plug-in's requests,
// a tuned channel, a virtual clock and the virtual positioner on its
// DiSEqC bus, with every message printed as it arrives.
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
    SimHost(PluginModule& plugin, const PositionerSettings& settings, FILE* out);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    HWND Window() const { return m_window; }
    double Now() const { return m_now; }
    const Positioner& Dish() const { return m_positioner; }

    // Tunes the channel and tells the plug-in, as the host does.
    void Zap(const Channel& channel);
    // Lets virtual time pass; moves that end meanwhile are shown.
    void Wait(double seconds);
    // Lets the dish finish a move under way (at the end of a session).
    void Settle();
    // Where the dish points now and whether it still moves, then what the
    // session did: channel changes, DiSEqC messages by kind, moves, time.
    void Summarize();
    Positioner& Dish() { return m_positioner; }
    // Keeps windows painted for a while of real time.
    void Pump(DWORD milliseconds);

    // Called in the window procedure for WM_APP and WM_ENTERIDLE: the
    // moments when the host runs while a plug-in dialog is open.
    void SetDialogHook(std::function<void(UINT)> hook) { m_dialogHook = hook; }

    void Say(const std::string& line) { SayAt(m_now, line); } // a line stamped with the virtual time
    void SayAt(double time, const std::string& line);
    void SayMore(const std::string& line);      // a line under the last one

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnDiseqc(const uint8_t* record);
    void ReportMoves(std::vector<Move>& moves);

    PluginModule& m_plugin;
    Positioner m_positioner;
    FILE* m_out;
    HWND m_window = nullptr;
    double m_now = 0;
    ChannelBytes m_tuned;
    int m_channelChanges = 0;
    int m_messages = 0;
    std::map<std::string, int> m_messageKinds;
    int m_moves = 0;
    std::function<void(UINT)> m_dialogHook;
};

#endif
