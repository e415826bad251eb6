// A stand-in for the host application: a real window of its own class that
// answers the plug-in's two WM_USER requests and records every DiSEqC
// request exactly as it arrives.
#ifndef TARVIMOTOR_TEST_HOST_H
#define TARVIMOTOR_TEST_HOST_H

#include <stdint.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

const WPARAM REQ_GET_CHANNEL = 0x01020010;
const WPARAM REQ_SEND_DISEQC = 0x01022002;
const size_t RECORD_SIZE = 804;
const size_t SAT_LOW = 787; // satellite value: low byte here, high byte next

// The host's channel record as it is passed by value.
struct Record804 {
    uint8_t bytes[RECORD_SIZE];
};

Record804 MakeChannel(uint16_t satellite, uint8_t filler = 0xA5);

class TestHost {
public:
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    HWND Window() const { return m_window; }

    // Every DiSEqC request received, 28 bytes each, in order.
    const std::vector<std::vector<uint8_t>>& Requests() const { return m_requests; }
    // The messages of those requests as "E0 31 6B 03", one string each.
    std::vector<std::string> Messages() const;
    void Clear() { m_requests.clear(); }

    // What the host answers to a channel query; unset: it writes nothing.
    void SetTunedChannel(const Record804& record);
    void SetAnswersChannelQuery(bool answers) { m_answersChannel = answers; }
    int ChannelQueries() const { return m_channelQueries; }

    // Runs inside the window procedure for every WM_APP and WM_ENTERIDLE
    // message, as the host's own window procedure runs while a plug-in
    // dialog is open.
    void SetMessageHook(std::function<void(UINT, WPARAM)> hook) { m_hook = hook; }
    std::function<void(UINT, WPARAM)> MessageHook() const { return m_hook; }

    // Runs once, inside the window procedure, while the next request with
    // this code is being handled (after it was recorded or answered): a
    // host that pumps its messages while the tuner sends, and so calls the
    // plug-in back before the plug-in's SendMessageA has returned.
    void CallBackDuringNext(WPARAM code, std::function<void()> callBack)
    {
        m_callBackCode = code;
        m_callBack = callBack;
    }

    // Runs once, inside the window procedure, when the next message of this
    // kind with this first parameter arrives, before the window handles it:
    // a host that calls the plug-in from whatever message it receives.
    void CallBackOnNext(UINT message, WPARAM wParam, std::function<void()> callBack)
    {
        m_onMessage = message;
        m_onMessageParam = wParam;
        m_onMessageCallBack = callBack;
    }

    // Runs once, inside the window procedure, when the window receives its
    // count-th message from now on (1: the next one), before it handles
    // it.
    void CallBackOnMessageNumber(int count, std::function<void()> callBack)
    {
        m_messagesSeen = 0;
        m_onNumber = count;
        m_onNumberCallBack = callBack;
    }
    // Messages the window received since the last CallBackOnMessageNumber.
    int MessagesSeen() const { return m_messagesSeen; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void RunOnce(std::function<void()>& callBack);

    HWND m_window;
    std::vector<std::vector<uint8_t>> m_requests;
    Record804 m_tuned;
    bool m_answersChannel;
    int m_channelQueries;
    std::function<void(UINT, WPARAM)> m_hook;
    WPARAM m_callBackCode;
    std::function<void()> m_callBack;
    UINT m_onMessage = 0;
    WPARAM m_onMessageParam = 0;
    std::function<void()> m_onMessageCallBack;
    int m_messagesSeen = 0;
    int m_onNumber = 0;
    std::function<void()> m_onNumberCallBack;
};

std::string Hex(const uint8_t* bytes, size_t count);
std::string HexByte(uint8_t byte);

#endif
