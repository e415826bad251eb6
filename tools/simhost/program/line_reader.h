// Reads the lines of a script file, or of standard input on a thread of its
// own, so that waiting for the next typed line can end when the session is
// interrupted (Ctrl-C) even though the read itself cannot be cut short.
#ifndef SIMHOST_LINE_READER_H
#define SIMHOST_LINE_READER_H

#include <stdio.h>
#include <windows.h>

#include <string>

class LineReader {
public:
    // interrupt: an event that, once set, ends every wait for a line.
    LineReader(FILE* input, bool ownThread, HANDLE interrupt);
    // A thread still blocked in a read is left to the end of the process;
    // what it writes to afterwards is its own.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False at the end of the input, or once interrupted where lines come
    // from the thread (reading a file, the caller looks itself).
    bool Next(std::string& line);

private:
    struct Shared; // the reader's and its thread's: freed by the last of the two
    static DWORD WINAPI ReadAll(void* shared);
    static void DispatchWaitingMessages();

    FILE* m_input;
    HANDLE m_interrupt;
    Shared* m_shared = nullptr;
};

// One line without its end (LF, CR LF or a CR alone, as the profile
// functions read lines); false at the end of the input.
bool ReadLine(FILE* input, std::string& line);

#endif
