// Reads the lines of a script file, or of standard input on a thread of its
// own, so that waiting for the next typed line can end when the session is
// interrupted (Ctrl-C) even though the read itself cannot be cut short.
#ifndef SIMHOST_LINE_READER_H
#define SIMHOST_LINE_READER_H

#include <stdio.h>
#include <windows.h>

#include <deque>
#include <string>

class LineReader {
public:
    // interrupt: an event that, once set, ends every wait for a line.
    LineReader(FILE* input, bool ownThread, HANDLE interrupt);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False at the end of the input or once interrupted.
    bool Next(std::string& line);

private:
    static DWORD WINAPI ReadAll(void* self);

    FILE* m_input;
    HANDLE m_interrupt;
    HANDLE m_thread = nullptr;
    HANDLE m_ready = nullptr;   // set while lines wait or the input has ended
    HANDLE m_started = nullptr; // set by the thread when it runs
    HANDLE m_wanted = nullptr;  // the next line is asked for
    bool m_asked = false;
    CRITICAL_SECTION m_lock;
    std::deque<std::string> m_lines;
    bool m_ended = false;
};

// One line without its '\n'; false at the end of the input.
bool ReadLine(FILE* input, std::string& line);

#endif
