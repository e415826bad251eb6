/*
 * Ties a real window to its TestHost through the creation parameter, so that the static window
 * procedure can reach the object's state. A message first passes the one-shot callbacks, by number
 * and then by kind. A known WM_USER request is then recorded or answered, and the callback for its
 * code runs before the sender gets its reply. WM_APP and WM_ENTERIDLE go to the hook if one is
 * set. Requests stay raw bytes until Messages() turns them into hex text.
 */
#include "test_host.h"

#include <string.h>

static const char CLASS_NAME[] = "TarvimotorTestHost";

Record804 MakeChannel(uint16_t satellite, uint8_t filler)
{
    Record804 record;
    memset(record.bytes, filler, sizeof record.bytes);
    // Low byte first: 0x1234 puts 0x34 at 787 and 0x12 at 788.
    record.bytes[SAT_LOW] = static_cast<uint8_t>(satellite);
    record.bytes[SAT_LOW + 1] = static_cast<uint8_t>(satellite >> 8);
    return record;
}

std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string HexByte(uint8_t byte)
{
    return Hex(&byte, 1);
}

TestHost::TestHost()
    : m_window(nullptr), m_answersChannel(false), m_channelQueries(0), m_callBackCode(0)
{
    memset(m_tuned.bytes, 0, sizeof m_tuned.bytes);
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = CLASS_NAME;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    RegisterClassA(&wc); // a second registration fails harmlessly
    m_window = CreateWindowExA(0, CLASS_NAME, "Test host", WS_OVERLAPPEDWINDOW, 40, 30, 640, 400,
                               nullptr, nullptr, wc.hInstance, this);
}

TestHost::~TestHost()
{
    // The window procedure still runs during this call, which is why it stands in the destructor's
    // body, where the members it uses are still alive.
    if (m_window)
        DestroyWindow(m_window);
}

std::vector<std::string> TestHost::Messages() const
{
    std::vector<std::string> messages;
    for (const std::vector<uint8_t>& request : m_requests) {
        // The length is little-endian at offset 8 and the message starts at 12. That leaves 16 of
        // the 28 bytes, so a larger count would read past the end.
        uint32_t count = request[8] | (request[9] << 8) | (request[10] << 16) | (static_cast<uint32_t>(request[11]) << 24);
        messages.push_back(count <= 16 ? Hex(&request[12], count) : std::string("bad count"));
    }
    return messages;
}

void TestHost::SetTunedChannel(const Record804& record)
{
    m_tuned = record;
    m_answersChannel = true;
}

// Empties the slot before the call: whatever the call causes, and its own
// messages, run without it.
void TestHost::RunOnce(std::function<void()>& callBack)
{
    if (!callBack)
        return;
    std::function<void()> once;
    once.swap(callBack);
    once();
}

LRESULT CALLBACK TestHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before this one find a null host, hence the null checks below.
    if (message == WM_NCCREATE) {
        CREATESTRUCTA* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    TestHost* host = reinterpret_cast<TestHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Callbacks' own messages are counted too, since they come back through here. The count is at
    // least 1 when compared, so a number of 0 matches nothing.
    if (host != nullptr && ++host->m_messagesSeen == host->m_onNumber)
        RunOnce(host->m_onNumberCallBack);
    if (host != nullptr && message == host->m_onMessage && wParam == host->m_onMessageParam)
        RunOnce(host->m_onMessageCallBack);
    if (message == WM_USER && host != nullptr) {
        if (wParam == REQ_SEND_DISEQC) {
            const uint8_t* request = reinterpret_cast<const uint8_t*>(lParam);
            // A copy, so that the record outlives the sender's buffer.
            host->m_requests.push_back(std::vector<uint8_t>(request, request + 28));
        } else if (wParam == REQ_GET_CHANNEL) {
            // Counted even when no answer is written; the reply is 1 either way.
            ++host->m_channelQueries;
            if (host->m_answersChannel)
                memcpy(reinterpret_cast<void*>(lParam), host->m_tuned.bytes, RECORD_SIZE);
        } else {
            return 0;
        }
        if (host->m_callBackCode == wParam)
            RunOnce(host->m_callBack);
        return 1;
    }
    if ((message == WM_APP || message == WM_ENTERIDLE) && host != nullptr && host->m_hook) {
        std::function<void(UINT, WPARAM)> hook = host->m_hook; // a step may set another hook meanwhile
        hook(message, wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
