/*
 * Plays the host program for a plug-in: it owns the window the plug-in sends its requests to,
 * turns a simulated dish and logs what happens. Requests arrive in WindowProc, which passes DiSEqC
 * records to OnDiseqc and answers channel queries from m_record, often while Zap is still inside
 * the plug-in's ChannelChange. Virtual time is m_now, which Wait moves on; Pump spends real time
 * and leaves it alone. Whatever asks about or commands the dish first runs it to m_now with
 * RunDishTo, so that moves and picture changes are logged before what follows. m_satelliteAngle
 * means something only while m_tunedHasOrbit is true.
 */
#include "sim_host.h"

#include <math.h>
#include <string.h>

#include "diseqc_decoder.h"
#include "host_protocol.h"
#include "interrupt.h"
#include "signal.h"

namespace {

const char CLASS_NAME[] = "TarvimotorSimHost";

std::string Fixed(double value, const char* format = "%.1f")
{
    char text[32];
    // Anything nearer to zero than 0.05 becomes a plain 0, since -0.04 would otherwise print as
    // "-0.0".
    snprintf(text, sizeof text, format, fabs(value) < 0.05 ? 0.0 : value);
    return text;
}

// How far, in degrees, rounded as the angles are: to a tenth, or to at most
// `decimals` places where the angles show them ("0.1 deg", not "0.10 deg").
std::string Span(double degrees, int decimals = 1)
{
    double span = fabs(degrees);
    // Drops a last place that adds nothing: at two places 0.10 equals its one-place form 0.1 and
    // loses the zero, while 0.15 differs from it and keeps both.
    while (decimals > 1 && fabs(ShownDegrees(span, decimals - 1) - ShownDegrees(span, decimals)) < 1e-9)
        --decimals;
    return Degrees(span, decimals).substr(1); // without the sign
}

// The kind of a message, for the session's summary.
std::string Kind(const DecodedMessage& message)
{
    switch (message.op) {
    case PositionerOp::Halt: return "Halt";
    case PositionerOp::DriveEast: return "Drive east";
    case PositionerOp::DriveWest: return "Drive west";
    case PositionerOp::Store: return "Store";
    // Zap and TellChannelChange look this count up by the text "Goto", so the two spellings must
    // stay the same.
    case PositionerOp::Goto: return "Goto";
    case PositionerOp::None: return "not for the positioner";
    default: return "limits and angles";
    }
}

std::string Plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "30.0 s", or "37 h 50 min 37 s" for a long session.
std::string Duration(double seconds)
{
    if (seconds < 10000)
        return Fixed(seconds) + " s";
    // The fraction of a second is dropped, not rounded. 136237 s gives 136237 / 3600 = 37 h, 2270
    // % 60 = 50 min and 37 s.
    unsigned long whole = static_cast<unsigned long>(seconds);
    return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min " +
           std::to_string(whole % 60) + " s";
}

} // namespace

std::string TimeStamp(double seconds)
{
    char text[48];
    // Both forms are 11 characters wide, so the log keeps its columns when a session passes 10000
    // s, which shows as "[  2:46:40]". SayMore's indent is that width and the space after it.
    if (seconds < 10000) {
        snprintf(text, sizeof text, "[%7.1f s]", fabs(seconds) < 0.05 ? 0.0 : seconds);
    } else {
        unsigned long whole = static_cast<unsigned long>(seconds);
        snprintf(text, sizeof text, "[%3lu:%02lu:%02lu]", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return text;
}

SimHost::SimHost(PluginModule& plugin, const PositionerSettings& settings, FILE* out, bool verbose)
    : m_plugin(plugin), m_positioner(settings), m_out(out), m_verbose(verbose)
{
    // The positioner keeps a callback that holds this object's address, so a SimHost must stay
    // where it was built: a copy or a move would leave the callback pointing at the old one.
    m_positioner.ShowAnglesTo([this](double angle) { return Decimals(angle); });
    // A plug-in that asks for the channel before the first Zap gets this zeroed record.
    memset(&m_record, 0, sizeof m_record);
    m_channel.satellite = 0;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = CLASS_NAME;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A second host in the same process cannot register the name again, but its window is then
    // made from the class already there, which has the same WindowProc.
    RegisterClassA(&wc);
    // The last argument hands this object to WindowProc, which is called before CreateWindowExA
    // returns. The members it uses must be set by now, and m_window is not yet.
    m_window = CreateWindowExA(0, CLASS_NAME, "Simulated host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 300,
                               nullptr, nullptr, wc.hInstance, this);
}

SimHost::~SimHost()
{
    // Destroying the window sends it messages that reach this object through WindowProc, so it
    // happens here, while the members still exist.
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

void SimHost::SayAt(double time, const std::string& line)
{
    fprintf(m_out, "%s %s\n", TimeStamp(time).c_str(), line.c_str());
    // Flushed line by line, so that what was said is out even if the plug-in brings the process
    // down.
    fflush(m_out);
}

void SimHost::SayMore(const std::string& line)
{
    fprintf(m_out, "            %s\n", line.c_str());
    fflush(m_out);
}

int SimHost::Decimals(double angle) const
{
    if (!m_tunedHasOrbit)
        return 1;
    // The dish at the angle shown, or looking at the position shown, would
    // get the signal shown: else a tenth hides an offset that costs signal
    // (a dish 0.05 deg off its satellite shown as looking straight at it,
    // with 99%), and the places it needs are shown.
    const PositionerSettings& s = m_positioner.Settings();
    std::string signal = SignalText(SignalAt(s, angle, m_satelliteAngle));
    int decimals = 1;
    // The angle and the orbit position are rounded separately, so both must give the signal text
    // of the exact angle. Texts are compared, not numbers, so a difference too small to be printed
    // costs no extra place. At KEPT_DECIMALS the search ends whether they agree or not.
    while (decimals < KEPT_DECIMALS &&
           (SignalText(SignalAt(s, ShownDegrees(angle, decimals), m_satelliteAngle)) != signal ||
            SignalText(SignalAt(s, ShownOrbit(s, angle, decimals) - s.siteLongitude, m_satelliteAngle)) != signal))
        ++decimals;
    return decimals;
}

std::string SimHost::Shown(double angle) const
{
    return Degrees(angle, Decimals(angle));
}

std::string SimHost::Looking(double angle) const
{
    // Where the angle as shown looks, so that the two agree.
    int decimals = Decimals(angle);
    return Degrees(angle, decimals) + " (looks at " + OrbitName(m_positioner.Settings(), angle, decimals) + ")";
}

std::string SimHost::SignalWords(double angle) const
{
    std::string channel = "\"" + m_channel.name + "\"";
    if (!m_tunedHasOrbit)
        return "no picture of " + channel + ": satellite value " + std::to_string(m_channel.satellite) +
               " is no place in the sky";
    const PositionerSettings& s = m_positioner.Settings();
    double signal = SignalAt(s, angle, m_satelliteAngle);
    if (PictureAt(s, angle, m_satelliteAngle))
        return "signal " + SignalText(signal) + ": the picture of " + channel + " is there";
    // Angles grow to the east: with the satellite at 5.0 and the dish at 3.2, away is 1.8 and the
    // satellite lies east.
    double away = m_satelliteAngle - angle;
    return "signal " + SignalText(signal) + ": no picture of " + channel + " (" + SatelliteName(m_channel.satellite) +
           " lies " + Span(away, Decimals(angle)) + " " + (away > 0 ? "east" : "west") + " of where the dish looks)";
}

void SimHost::FollowPicture(double until)
{
    double from = m_followedUntil;
    // Moved on even when no channel is followed, so that a stretch before tuning is not told later
    // as the new channel's. A second call for the same time finds until equal to from and does
    // nothing.
    m_followedUntil = until;
    if (!m_tuned || !m_tunedHasOrbit || until <= from)
        return;
    double a0 = m_positioner.AngleNow(from), a1 = m_positioner.AngleNow(until);
    if (a0 == a1)
        return; // at rest: nothing changes
    const PositionerSettings& s = m_positioner.Settings();
    PictureSpan span = PictureAlong(s, m_satelliteAngle, a0, a1);
    std::string channel = "\"" + m_channel.name + "\"";
    if (!span.any) {
        m_picture = false;
        return;
    }
    // While the dish moves it turns at the positioner's speed.
    auto when = [&](double angle) { return from + fabs(angle - a0) / s.speed; };
    // m_picture carries over from the stretch before, so a picture that stays while one drive is
    // cut into several waits is announced once.
    if (!m_picture)
        SayAt(when(span.enter), "the picture of " + channel + " comes: signal " +
                                    SignalText(SignalAt(s, span.enter, m_satelliteAngle)) + ", the dish at " + Looking(span.enter));
    m_picture = true;
    if (span.leaves) {
        SayAt(when(span.leave), "the picture of " + channel + " goes: signal " +
                                    SignalText(SignalAt(s, span.leave, m_satelliteAngle)) + ", the dish at " + Looking(span.leave));
        SayMore("best on the way: signal " + SignalText(SignalAt(s, span.best, m_satelliteAngle)) + " at " + Shown(span.best));
        m_picture = false;
    }
}

void SimHost::RunDishTo(double time)
{
    // The picture must be followed before AdvanceTo: it asks the positioner for the angles at both
    // ends of the stretch, and that needs the move still under way there.
    FollowPicture(time);
    std::vector<Move> moves;
    m_positioner.AdvanceTo(time, moves);
    ReportMoves(moves);
}

void SimHost::ReportMoves(std::vector<Move>& moves)
{
    for (const Move& move : moves) {
        double turned = move.to - move.from;
        // A move that ended before the dish turned is told but not counted in m_moves, and gets no
        // gauge or signal lines.
        if (fabs(turned) < 1e-9) {
            SayAt(move.endTime, "dish at " + Looking(move.to) + ": " + move.outcome + " before it turned");
            continue;
        }
        ++m_moves;
        SayAt(move.endTime, "dish at " + Looking(move.to) + ": turned " + Span(turned, Decimals(move.to)) +
                                (turned > 0 ? " east" : " west") + " in " + Fixed(move.endTime - move.startTime) + " s, " +
                                move.outcome);
        SayMore(Gauge(m_positioner.Settings(), move.to, SatelliteAngleOrNull()));
        if (m_tuned)
            SayMore(SignalWords(move.to));
    }
    moves.clear();
}

void SimHost::OnDiseqc(const uint8_t* record)
{
    // Brings the dish to where it is at this moment, so that the command acts on the present angle
    // and moves that ended earlier are told first.
    RunDishTo(m_now);
    DecodedMessage message = DecodeRequest(record);
    ++m_messages;
    ++m_messageKinds[Kind(message)];
    char line[160];
    snprintf(line, sizeof line, "DiSEqC %-12s %s", message.hex.c_str(), message.meaning.c_str());
    Say(line);
    for (const std::string& problem : message.problems)
        SayMore("! " + problem);
    // Taken from the message whether or not the positioner can carry it out: AtSlotAlready uses it
    // as the slot the plug-in believes in, and compares that with where the dish really is.
    if (message.op == PositionerOp::Goto)
        m_position = message.data;
    std::vector<Move> moves;
    std::string note = m_positioner.Receive(message, m_now, moves);
    // Moves that Receive reports are told before its note, and with their own end times.
    ReportMoves(moves);
    SayMore("positioner: " + note);
}

void SimHost::Zap(const Channel& channel)
{
    RunDishTo(m_now); // the picture so far was the last channel's
    memset(&m_record, 0, sizeof m_record);
    // For a name of 63 characters or more strncpy adds no terminating zero; the memset above is
    // what leaves zeros after the name.
    strncpy(reinterpret_cast<char*>(m_record.bytes), channel.name.c_str(), 63);
    SetChannelSatellite(m_record, channel.satellite);
    m_tuned = true;
    m_channel = channel;
    m_tunedHasOrbit = SatelliteAngle(m_positioner.Settings(), channel.satellite, m_satelliteAngle);
    double angle = m_positioner.AngleNow(m_now);
    // Set without a message: SignalWords tells how the new channel starts, and FollowPicture then
    // tells only changes from it.
    m_picture = m_tunedHasOrbit && PictureAt(m_positioner.Settings(), angle, m_satelliteAngle);
    Say("channel \"" + channel.name + "\" on " + SatelliteWithValue(channel.satellite));
    ++m_channelChanges;
    // The plug-in can send its Goto while ChannelChange runs, which raises the count through
    // OnDiseqc. It is taken before the call so that the difference belongs to this channel change
    // alone.
    int gotos = m_messageKinds["Goto"];
    uint8_t result = m_plugin.ChannelChange(m_record);
    TellChannelChange(result, gotos);
    // If the dish is turning, the signal is told when it comes to rest, by ReportMoves.
    if (!m_positioner.Moving())
        SayMore(SignalWords(m_positioner.AngleNow(m_now)));
}

std::string SimHost::AtSlotAlready() const
{
    std::string line = "nothing to send: the plug-in takes the dish to be at ";
    // Outside 1 to 59 there is no slot number to name or look up, so the line describes the slot
    // by its satellite instead.
    if (m_position < 1 || m_position > 59)
        return line + (m_channel.satellite == NO_SATELLITE ? "the first slot without a satellite"
                                                           : "the slot linked to " + SatelliteName(m_channel.satellite)) +
               " already (the Position box says so)";
    std::string slot = "slot " + std::to_string(m_position);
    line += slot + " already (the Position box says so)";
    if (m_positioner.Moving())
        return line + ", but the dish is still turning";
    auto stored = m_positioner.Slots().find(m_position);
    double angle = m_positioner.AngleNow(m_now);
    if (stored == m_positioner.Slots().end())
        return line + ", but the positioner has no " + slot + " stored: the dish is at " + Shown(angle);
    // Half of the tenth that angles are usually shown to: for a slot stored at 10.00, a dish at
    // 10.04 counts as there and one at 10.06 does not.
    if (fabs(stored->second - angle) > 0.05)
        return line + ", but the dish is at " + Shown(angle) + ", and " + slot + " is at " + Shown(stored->second);
    return line;
}

// What the plug-in did, from what On_Channel_Change returned: the slot it
// sent the dish to, 255 for a satellite linked to no slot, 0 for nothing
// to send.
void SimHost::TellChannelChange(uint8_t result, int gotosBefore)
{
    std::string satellite = SatelliteName(m_channel.satellite);
    bool noSatellite = m_channel.satellite == NO_SATELLITE;
    int gotos = m_messageKinds["Goto"] - gotosBefore;
    std::string line;
    // The order matters: 255 and 0 are settled first, so that what is left is a slot number. For 0
    // the reason depends on m_autoDrive, and a value other than 0 or 1 there gives the line that
    // names both possible reasons.
    if (result == 255 && noSatellite)
        line = "every slot is linked to a satellite, none is left for this channel: the dish stays";
    else if (result == 255)
        line = "no slot is linked to " + satellite + ": the dish stays (Save in the dialog links the tuned satellite)";
    else if (result == 0 && m_autoDrive == 0)
        line = "nothing to send: Auto Drive is off (tick it in the dialog)";
    else if (result == 0 && m_autoDrive == 1)
        line = AtSlotAlready();
    else if (result == 0)
        line = "nothing to send: Auto Drive is off, or it is on and the plug-in takes the dish to be at the slot "
               "for this channel already";
    else if (noSatellite)
        line = "Goto slot " + std::to_string(result) + ", the first slot without a satellite: the channel's 9999 "
               "marks such slots";
    else
        line = "Goto slot " + std::to_string(result) + ", the slot linked to " + satellite;
    SayMore("the plug-in: " + line + (m_verbose ? " (On_Channel_Change returned " + std::to_string(result) + ")" : ""));
    // Checks the plug-in's answer against what it did: a returned slot should come with at least
    // one Goto sent during the call, and 0 or 255 with none.
    bool saysGoto = result != 0 && result != 255;
    if (saysGoto && gotos == 0)
        SayMore("! it returned slot " + std::to_string(result) + " but sent no Goto");
    else if (!saysGoto && gotos > 0)
        SayMore("! it sent a Goto but returned " + std::to_string(result));
}

void SimHost::Wait(double seconds)
{
    double until = m_now + seconds;
    // The dish runs first and m_now follows. Moves and picture changes on the way carry their own
    // times, so their stamps are not all the end of the wait.
    RunDishTo(until);
    m_now = until;
}

bool SimHost::WaitForPicture(double seconds)
{
    RunDishTo(m_now);
    std::string channel = "\"" + m_channel.name + "\"";
    if (m_picture) {
        Say("the picture of " + channel + " is there already");
        return true;
    }
    const PositionerSettings& s = m_positioner.Settings();
    bool rested = false; // a move ended on the way: its lines told the signal
    if (m_positioner.Moving()) {
        double a0 = m_positioner.AngleNow(m_now);
        if (m_tunedHasOrbit) {
            // Looks ahead without moving anything: asking for a later angle leaves the positioner
            // as it is, so the wait can be cut to the moment the picture comes.
            PictureSpan span = PictureAlong(s, m_satelliteAngle, a0, m_positioner.AngleNow(m_now + seconds));
            if (span.any) {
                // Only the time needed is spent: a picture 1.5 degrees ahead at 0.5 degrees a
                // second takes 3 s, even if 60 were allowed. FollowPicture announces it during
                // this wait.
                Wait(fabs(span.enter - a0) / s.speed);
                return true;
            }
        }
        // The dish comes to rest on the way (at its target or an end stop):
        // from then on the picture cannot come.
        double rest = m_positioner.MoveEndTime() - m_now;
        // The dish is still turning when the time runs out, so a longer wait might yet help, and
        // the message says "did not come" rather than "cannot come".
        if (rest >= seconds) {
            Wait(seconds);
            Say("the picture of " + channel + " did not come within " + Fixed(seconds, "%g") + " s");
            SayMore(SignalWords(m_positioner.AngleNow(m_now)));
            return false;
        }
        Wait(rest);
        rested = true;
    }
    // Standing still, the dish never brings the picture: said at once.
    double angle = m_positioner.AngleNow(m_now);
    std::string stop = fabs(angle - s.eastStop) < 1e-9 ? " at the east end stop"
                     : fabs(angle - s.westStop) < 1e-9 ? " at the west end stop" : "";
    Say("the picture of " + channel + " cannot come: the dish stands still" + stop + ", at " + Looking(angle) +
        "; drive it towards the satellite first");
    // After a move that ended during the wait, ReportMoves has given the signal at this same
    // angle.
    if (!rested)
        SayMore(SignalWords(angle));
    return false;
}

void SimHost::ReportSignal()
{
    RunDishTo(m_now);
    double angle = m_positioner.AngleNow(m_now);
    Say("the dish at " + Looking(angle) + (m_positioner.Moving() ? ", turning" : ", at rest"));
    if (m_tuned)
        SayMore(SignalWords(angle));
    else
        SayMore("no channel is tuned: no signal to measure (zap to one first)");
}

void SimHost::SayMoveUnderWay()
{
    RunDishTo(m_now);
    if (m_positioner.Moving())
        Say(std::string(m_positioner.Continuous() ? "still driving " : "still moving ") + m_positioner.Heading() +
            ": the session ends here");
}

void SimHost::Summarize()
{
    RunDishTo(m_now);
    double angle = m_positioner.AngleNow(m_now);
    bool driving = m_positioner.Moving();
    std::string state = !driving ? "at rest"
                      : m_positioner.Continuous() ? "still driving: nothing halted it"
                      : "still moving";
    Say("the dish points at " + Looking(angle) + ", " + state);
    std::string kinds;
    for (const auto& kind : m_messageKinds)
        if (kind.second > 0)
            kinds += (kinds.empty() ? "" : ", ") + std::to_string(kind.second) + " " + kind.first;
    // A drive still under way counts as a move too.
    int moves = m_moves + (driving ? 1 : 0);
    SayMore("session: " + Plural(m_channelChanges, "channel change", "channel changes") + ", " +
            Plural(m_messages, "DiSEqC message", "DiSEqC messages") + (kinds.empty() ? "" : " (" + kinds + ")") + ", " +
            Plural(moves, "move", "moves") + " of the dish, " + Duration(m_now) + " of virtual time");
}

bool SimHost::Pump(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    HANDLE interrupt = InterruptEvent();
    for (;;) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, or 32 ms.
        DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds)
            return true;
        // The first result stands for the interrupt event, which ends the pumping early with
        // false. Other results lead to the message loop and then to a new look at the time.
        if (MsgWaitForMultipleObjects(1, &interrupt, FALSE, milliseconds - spent, QS_ALLINPUT) == WAIT_OBJECT_0)
            return false;
        MSG msg;
        // The queue is emptied before waiting again, since the wait wakes for new input and not
        // for messages already seen there. Messages sent from other threads are delivered inside
        // PeekMessageA too.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

LRESULT CALLBACK SimHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        CREATESTRUCTA* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    SimHost* host = reinterpret_cast<SimHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE find no host stored yet and take the default handling.
    if (host != nullptr) {
        if (message == WM_USER && wParam == REQ_SEND_DISEQC && lParam != 0) {
            host->OnDiseqc(reinterpret_cast<const uint8_t*>(lParam));
            return 1;
        }
        if (message == WM_USER && wParam == REQ_GET_CHANNEL && lParam != 0) {
            // The whole record is copied, so the sender's buffer must have room for all its bytes.
            // The pointer is used as it comes, which works because plug-in and host share one
            // process.
            memcpy(reinterpret_cast<void*>(lParam), host->m_record.bytes, sizeof host->m_record.bytes);
            ++host->m_channelQueries;
            if (host->m_verbose)
                host->Say("the plug-in asks for the tuned channel: " +
                          (host->m_tuned ? SatelliteWithValue(host->m_channel.satellite) : std::string("none is tuned, all zeros")));
            return 1;
        }
        // Windows sends WM_ENTERIDLE to the owner of a modal dialog that is waiting for input, so
        // the hook gets its turn inside the dialog's own message loop, where Pump is not running.
        if ((message == WM_APP || message == WM_ENTERIDLE) && host->m_dialogHook) {
            host->m_dialogHook(message);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
