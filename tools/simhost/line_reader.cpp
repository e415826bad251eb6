#include "line_reader.h"

bool ReadLine(FILE* input, std::string& line)
{
    line.clear();
    int c;
    while ((c = fgetc(input)) != EOF && c != '\n')
        line += static_cast<char>(c);
    return c != EOF || !line.empty();
}

LineReader::LineReader(FILE* input, bool ownThread, HANDLE interrupt)
    : m_input(input), m_interrupt(interrupt)
{
    InitializeCriticalSection(&m_lock);
    if (!ownThread)
        return;
    m_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_wanted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_thread = CreateThread(nullptr, 0, ReadAll, this, 0, nullptr);
    // Waits until the thread runs: a program that ends while a thread of it
    // is still being set up can die inside Wine.
    if (m_thread != nullptr)
        WaitForSingleObject(m_started, 10000);
}

LineReader::~LineReader()
{
    // A thread still waiting for input is left to the end of the process.
    if (m_thread != nullptr)
        CloseHandle(m_thread);
    if (m_ready != nullptr)
        CloseHandle(m_ready);
    if (m_started != nullptr)
        CloseHandle(m_started);
    if (m_wanted != nullptr)
        CloseHandle(m_wanted);
    DeleteCriticalSection(&m_lock);
}

DWORD WINAPI LineReader::ReadAll(void* self)
{
    LineReader* reader = static_cast<LineReader*>(self);
    SetEvent(reader->m_started);
    std::string line;
    for (;;) {
        // One line when one is wanted: a console shows what the session
        // prints before the next read starts, and the prompt before it.
        WaitForSingleObject(reader->m_wanted, INFINITE);
        bool got = ReadLine(reader->m_input, line);
        EnterCriticalSection(&reader->m_lock);
        if (got)
            reader->m_lines.push_back(line);
        else
            reader->m_ended = true;
        SetEvent(reader->m_ready);
        LeaveCriticalSection(&reader->m_lock);
        if (!got)
            return 0;
    }
}

bool LineReader::Next(std::string& line)
{
    if (WaitForSingleObject(m_interrupt, 0) == WAIT_OBJECT_0)
        return false;
    if (m_thread == nullptr)
        return ReadLine(m_input, line);
    for (;;) {
        EnterCriticalSection(&m_lock);
        bool have = !m_lines.empty();
        if (have) {
            line = m_lines.front();
            m_lines.pop_front();
            m_asked = false;
        }
        bool ended = m_ended;
        if (!have && !ended && !m_asked) {
            m_asked = true;
            ResetEvent(m_ready);
            SetEvent(m_wanted);
        }
        LeaveCriticalSection(&m_lock);
        if (have)
            return true;
        if (ended)
            return false;
        HANDLE waits[2] = { m_ready, m_interrupt };
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
            return false;
    }
}
