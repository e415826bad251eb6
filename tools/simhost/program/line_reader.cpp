#include "line_reader.h"

#include <string.h>

#include <deque>
#include <new>

struct LineReader::Shared {
    LONG owners = 2; // the reader and the thread
    FILE* input = nullptr;
    CRITICAL_SECTION lock;
    HANDLE ready = nullptr;   // set while lines wait or the input has ended
    HANDLE wanted = nullptr;  // the next line is asked for, or the reader is gone
    HANDLE started = nullptr; // set by the thread when it runs
    std::deque<std::string> lines;
    bool asked = false;
    bool ended = false;
    bool abandoned = false; // the reader is gone: read no more

    Shared() { InitializeCriticalSection(&lock); }
    ~Shared()
    {
        if (ready != nullptr)
            CloseHandle(ready);
        if (wanted != nullptr)
            CloseHandle(wanted);
        if (started != nullptr)
            CloseHandle(started);
        DeleteCriticalSection(&lock);
    }
    void Release()
    {
        if (InterlockedDecrement(&owners) == 0)
            delete this;
    }
};

bool ReadLine(FILE* input, std::string& line)
{
    line.clear();
    int c;
    while ((c = fgetc(input)) != EOF && c != '\n' && c != '\r')
        line += static_cast<char>(c);
    if (c == '\r') {
        // CR LF, or a CR alone, as the profile functions take it.
        int after = fgetc(input);
        if (after != '\n' && after != EOF)
            ungetc(after, input);
    }
    return c != EOF || !line.empty();
}

LineReader::LineReader(FILE* input, bool ownThread, HANDLE interrupt)
    : m_input(input), m_interrupt(interrupt)
{
    if (!ownThread)
        return;
    Shared* shared = new (std::nothrow) Shared;
    if (shared == nullptr)
        return;
    shared->input = input;
    shared->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    shared->wanted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    shared->started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = shared->ready && shared->wanted && shared->started
                  ? CreateThread(nullptr, 0, ReadAll, shared, 0, nullptr) : nullptr;
    if (thread == nullptr) {
        delete shared; // read on this thread instead
        return;
    }
    m_shared = shared;
    // Waits until the thread runs: a program that ends while a thread of it
    // is still being set up can die inside Wine.
    WaitForSingleObject(shared->started, 10000);
    CloseHandle(thread);
}

LineReader::~LineReader()
{
    if (m_shared == nullptr)
        return;
    EnterCriticalSection(&m_shared->lock);
    m_shared->abandoned = true;
    SetEvent(m_shared->wanted); // a thread waiting to be asked ends now
    LeaveCriticalSection(&m_shared->lock);
    m_shared->Release();
}

DWORD WINAPI LineReader::ReadAll(void* param)
{
    Shared* shared = static_cast<Shared*>(param);
    SetEvent(shared->started);
    std::string line;
    for (;;) {
        // One line when one is wanted: a console shows what the session
        // prints before the next read starts, and the prompt before it.
        WaitForSingleObject(shared->wanted, INFINITE);
        EnterCriticalSection(&shared->lock);
        bool abandoned = shared->abandoned;
        LeaveCriticalSection(&shared->lock);
        if (abandoned)
            break;
        bool got = ReadLine(shared->input, line);
        EnterCriticalSection(&shared->lock);
        abandoned = shared->abandoned;
        if (got)
            shared->lines.push_back(line);
        else
            shared->ended = true;
        SetEvent(shared->ready);
        LeaveCriticalSection(&shared->lock);
        if (!got || abandoned)
            break;
    }
    shared->Release();
    return 0;
}

bool LineReader::Next(std::string& line)
{
    if (m_shared == nullptr)
        return ReadLine(m_input, line); // the caller looks for an interruption before each line
    if (WaitForSingleObject(m_interrupt, 0) == WAIT_OBJECT_0)
        return false;
    for (;;) {
        EnterCriticalSection(&m_shared->lock);
        bool have = !m_shared->lines.empty();
        if (have) {
            line = m_shared->lines.front();
            m_shared->lines.pop_front();
            m_shared->asked = false;
        }
        bool ended = m_shared->ended;
        if (!have && !ended && !m_shared->asked) {
            m_shared->asked = true;
            ResetEvent(m_shared->ready);
            SetEvent(m_shared->wanted);
        }
        LeaveCriticalSection(&m_shared->lock);
        if (have)
            return true;
        if (ended)
            return false;
        // While the user types, the host's window and an open dialog are
        // still painted and take clicks, as in the host.
        HANDLE waits[2] = { m_shared->ready, m_interrupt };
        DWORD woken = MsgWaitForMultipleObjects(2, waits, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 + 2)
            DispatchWaitingMessages();
        else if (woken != WAIT_OBJECT_0)
            return false;
    }
}

void LineReader::DispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        char name[16] = "";
        if (root != nullptr)
            GetClassNameA(root, name, sizeof name);
        if (strcmp(name, "#32770") == 0 && IsDialogMessageA(root, &msg))
            continue; // the dialog's own keys: Tab, Enter
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
