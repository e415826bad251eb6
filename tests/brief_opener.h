// A program beside the settings file as a virus scanner or an indexer is:
// a thread that watches a folder and opens each file made or changed there
// for a moment (300 ms), sharing reading and writing but not deleting.
#ifndef TARVIMOTOR_BRIEF_OPENER_H
#define TARVIMOTOR_BRIEF_OPENER_H

#include <windows.h>

#include <string>

class BriefOpener {
public:
    explicit BriefOpener(const std::string& folder);
    ~BriefOpener(); // waits until it has let go of every file
    BriefOpener(const BriefOpener&) = delete;
    BriefOpener& operator=(const BriefOpener&) = delete;

    bool Watching() const { return m_thread != nullptr; }
    // How many times it has held a file open.
    LONG Opened() const { return m_opened; }

private:
    static DWORD WINAPI Run(void* self);
    void Watch();

    std::wstring m_folder;
    HANDLE m_directory = INVALID_HANDLE_VALUE;
    HANDLE m_stop = nullptr;
    HANDLE m_thread = nullptr;
    volatile LONG m_opened = 0;
};

#endif
