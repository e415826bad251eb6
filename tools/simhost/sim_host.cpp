/*
 * Answers the plug-in's window messages and drives the simulated dish by a virtual clock that
 * moves forward only in Wait. Requests arrive in WindowProc, which finds the object through the
 * window's user data and either copies out the tuned channel's record or hands a DiSEqC record to
 * OnDiseqc. There the positioner is first brought up to the current time, then given the decoded
 * message. Finished moves are gathered in a vector, which ReportMoves prints, counts and empties.
 */
#include "sim_host.h"

#include <math.h>
#include <string.h>

#include "diseqc_decoder.h"

namespace {

const WPARAM REQ_GET_CHANNEL = 0x01020010;
const WPARAM REQ_SEND_DISEQC = 0x01022002;
const char CLASS_NAME[] = "TarvimotorSimHost";

std::string Fixed(double value, const char* format = "%.1f")
{
    char text[32];
    // Values that would round to zero become exactly 0, so -0.03 prints as "0.0" and not "-0.0".
    snprintf(text, sizeof text, format, fabs(value) < 0.05 ? 0.0 : value);
    return text;
}

// The kind of a message, for the session's summary.
std::string Kind(const DecodedMessage& message)
{
    switch (message.op) {
    case PositionerOp::Halt: return "Halt";
    case PositionerOp::DriveEast: return "Drive east";
    case PositionerOp::DriveWest: return "Drive west";
    case PositionerOp::Store: return "Store";
    case PositionerOp::Goto: return "Goto";
    case PositionerOp::None: return "not for the positioner";
    // All remaining operations share one label, so the summary counts them together.
    default: return "limits and angles";
    }
}

std::string Plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

SimHost::SimHost(PluginModule& plugin, const PositionerSettings& settings, FILE* out)
    : m_plugin(plugin), m_positioner(settings), m_out(out)
{
    memset(&m_tuned, 0, sizeof m_tuned);
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = CLASS_NAME;
    // A system colour used as a class brush needs 1 added to its index, which keeps colour 0
    // distinct from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    // `this` travels as the creation parameter, which WindowProc stores at WM_NCCREATE. Messages
    // that come before that find no host and get the default handling.
    m_window = CreateWindowExA(0, CLASS_NAME, "Simulated host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 300,
                               nullptr, nullptr, wc.hInstance, this);
}

SimHost::~SimHost()
{
    // Destroying the window sends it more messages, which still reach this object through
    // WindowProc, so it has to happen here while the members exist.
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

void SimHost::SayAt(double time, const std::string& line)
{
    fprintf(m_out, "[%7.1f s] %s\n", fabs(time) < 0.05 ? 0.0 : time, line.c_str());
    fflush(m_out);
}

void SimHost::SayMore(const std::string& line)
{
    // Twelve blanks match the width of the "[%7.1f s] " stamp, so the text lines up with the line
    // above.
    fprintf(m_out, "            %s\n", line.c_str());
    fflush(m_out);
}

void SimHost::ReportMoves(std::vector<Move>& moves)
{
    const PositionerSettings& s = m_positioner.Settings();
    for (const Move& move : moves) {
        ++m_moves;
        // Positive means east: from +10.0 to +4.5 gives -5.5, printed as "5.5 deg west". A turn
        // that rounds to 0.0 gets no direction.
        double turned = move.to - move.from;
        double orbit = OrbitAt(s, move.to);
        // Stamped with the move's own end and not m_now, which Wait has not yet advanced when it
        // reports.
        SayAt(move.endTime, "dish at " + Fixed(move.to, "%+.1f") + " deg (looks at " + SatelliteName(static_cast<int>(lround(orbit))) +
            "): turned " + Fixed(fabs(turned)) + " deg" + (fabs(turned) < 0.05 ? "" : turned > 0 ? " east" : " west") +
            " in " + Fixed(move.endTime - move.startTime) + " s, " + move.outcome);
        SayMore(Gauge(s, move.to));
    }
    // Emptied so that a caller can pass the same vector on again without a move being printed and
    // counted twice.
    moves.clear();
}

void SimHost::OnDiseqc(const uint8_t* record)
{
    std::vector<Move> moves;
    // Moves that ended before this message are printed first, which keeps the log in time order
    // and lets the message meet the dish in its present state.
    m_positioner.AdvanceTo(m_now, moves);
    ReportMoves(moves);

    DecodedMessage message = DecodeRequest(record);
    ++m_messages;
    ++m_messageKinds[Kind(message)];
    char line[160];
    snprintf(line, sizeof line, "DiSEqC %-12s %s", message.hex.c_str(), message.meaning.c_str());
    Say(line);
    for (const std::string& problem : message.problems)
        SayMore("! " + problem);
    // Moves that the message itself brings to an end are printed before the positioner's note on
    // it.
    std::string note = m_positioner.Receive(message, m_now, moves);
    ReportMoves(moves);
    SayMore("positioner: " + note);
    m_positioner.AdvanceTo(m_now, moves); // a move of no length ends at once
    ReportMoves(moves);
}

void SimHost::Zap(const Channel& channel)
{
    memset(&m_tuned, 0, sizeof m_tuned);
    // strncpy adds no terminator when the name has 63 characters or more; the zeroed record
    // supplies it.
    strncpy(reinterpret_cast<char*>(m_tuned.bytes), channel.name.c_str(), 63);
    // Low byte first: 3500 is 0x0DAC and is stored as AC 0D.
    m_tuned.bytes[CHANNEL_SATELLITE_AT] = static_cast<uint8_t>(channel.satellite);
    m_tuned.bytes[CHANNEL_SATELLITE_AT + 1] = static_cast<uint8_t>(channel.satellite >> 8);
    Say("channel \"" + channel.name + "\" on " + SatelliteName(channel.satellite) + " (satellite value " +
        std::to_string(channel.satellite) + ")");
    ++m_channelChanges;
    // Comes last because the plug-in may ask for the channel during this call, and WindowProc then
    // answers from the record filled above.
    m_plugin.ChannelChange(m_tuned);
}

void SimHost::Wait(double seconds)
{
    double until = m_now + seconds;
    std::vector<Move> moves;
    m_positioner.AdvanceTo(until, moves);
    ReportMoves(moves);
    m_now = until;
}

// Jumps the clock to the end of the move under way. A continuous drive has no end to wait for, so
// it is only reported and the time stays as it is.
void SimHost::Settle()
{
    if (!m_positioner.Moving())
        return;
    if (m_positioner.Continuous()) {
        Say("the dish is still driving: nothing halted it");
        return;
    }
    Wait(m_positioner.MoveEndTime() - m_now);
}

void SimHost::Summarize()
{
    std::vector<Move> moves;
    // Moves already due are closed first, so that the state and the counts below include them.
    m_positioner.AdvanceTo(m_now, moves);
    ReportMoves(moves);
    const PositionerSettings& s = m_positioner.Settings();
    double angle = m_positioner.AngleNow(m_now);
    std::string state = !m_positioner.Moving() ? "at rest"
                      : m_positioner.Continuous() ? "still driving: nothing halted it"
                      : "still moving";
    Say("the dish points at " + Fixed(angle, "%+.1f") + " deg (looks at " +
        SatelliteName(static_cast<int>(lround(OrbitAt(s, angle)))) + "), " + state);
    std::string kinds;
    for (const auto& kind : m_messageKinds)
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(kind.second) + " " + kind.first;
    SayMore("session: " + Plural(m_channelChanges, "channel change", "channel changes") + ", " +
            Plural(m_messages, "DiSEqC message", "DiSEqC messages") + (kinds.empty() ? "" : " (" + kinds + ")") + ", " +
            Plural(m_moves, "move", "moves") + " of the dish, " + Fixed(m_now) + " s of virtual time");
}

void SimHost::Pump(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        // The unsigned difference stays right when the tick count wraps to 0 after about 49.7
        // days.
        DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_ALLINPUT);
        MSG msg;
        // The queue is emptied after each wake, because the wait above reacts to newly arrived
        // input and not to messages already seen and left there.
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
    if (host != nullptr) {
        if (message == WM_USER && wParam == REQ_SEND_DISEQC && lParam != 0) {
            host->OnDiseqc(reinterpret_cast<const uint8_t*>(lParam));
            return 1;
        }
        if (message == WM_USER && wParam == REQ_GET_CHANNEL && lParam != 0) {
            // lParam is used as a plain pointer, so the sender must be in this process and provide
            // room for the whole record.
            memcpy(reinterpret_cast<void*>(lParam), host->m_tuned.bytes, sizeof host->m_tuned.bytes);
            host->Say("the plug-in asks for the tuned channel: satellite value " +
                      std::to_string(host->m_tuned.bytes[CHANNEL_SATELLITE_AT] |
                                     (host->m_tuned.bytes[CHANNEL_SATELLITE_AT + 1] << 8)));
            return 1;
        }
        // A modal dialog runs its own message loop and sends its owner WM_ENTERIDLE when its queue
        // is empty, which gives the hook its turn. With no hook set, both messages fall through to
        // the default handling.
        if ((message == WM_APP || message == WM_ENTERIDLE) && host->m_dialogHook) {
            host->m_dialogHook(message);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
