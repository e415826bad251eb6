/*
 * A worker thread waits for changes in a folder, opens the files named in each batch, holds them
 * together for a while, closes them and listens again. The constructor starts it only with both
 * the folder handle and the stop event at hand. The destructor sets that event and waits for the
 * thread before closing the handles it uses.
 */
#include "brief_opener.h"

#include <vector>

const DWORD HOLD_MS = 300;

BriefOpener::BriefOpener(const std::string& folder) : m_folder(folder.begin(), folder.end())
{
    // Backup semantics let CreateFileW open a folder; overlapped reading lets Watch wait for the
    // stop event as well.
    m_directory = CreateFileW(m_folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // Manual reset, so a stop set during the Sleep in Watch is still seen at the next wait.
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_directory != INVALID_HANDLE_VALUE && m_stop != nullptr)
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BriefOpener::~BriefOpener()
{
    if (m_thread != nullptr) {
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_stop != nullptr)
        CloseHandle(m_stop);
    if (m_directory != INVALID_HANDLE_VALUE)
        CloseHandle(m_directory);
}

DWORD WINAPI BriefOpener::Run(void* self)
{
    static_cast<BriefOpener*>(self)->Watch();
    return 0;
}

void BriefOpener::Watch()
{
    alignas(DWORD) char changes[16384];
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DWORD wanted = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
    for (;;) {
        ResetEvent(overlapped.hEvent);
        if (!ReadDirectoryChangesW(m_directory, changes, sizeof changes, FALSE, wanted, nullptr, &overlapped, nullptr))
            break;
        HANDLE either[2] = { overlapped.hEvent, m_stop };
        // With both signalled the lower index wins, so a finished batch is handled before the
        // stop.
        if (WaitForMultipleObjects(2, either, FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIo(m_directory);
            break;
        }
        DWORD size = 0;
        // Size 0 means the changes overflowed the buffer and their names are lost.
        if (!GetOverlappedResult(m_directory, &overlapped, &size, FALSE) || size == 0)
            continue;
        std::vector<HANDLE> held;
        for (DWORD at = 0;;) {
            const FILE_NOTIFY_INFORMATION* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(changes + at);
            if (change->Action == FILE_ACTION_ADDED || change->Action == FILE_ACTION_MODIFIED ||
                change->Action == FILE_ACTION_RENAMED_NEW_NAME) {
                // FileNameLength counts bytes and the name has no ending zero: 28 bytes make 14
                // characters.
                std::wstring path = m_folder + L"\\" + std::wstring(change->FileName, change->FileNameLength / sizeof(WCHAR));
                HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
                if (file != INVALID_HANDLE_VALUE) {
                    held.push_back(file);
                    InterlockedIncrement(&m_opened);
                }
            }
            if (change->NextEntryOffset == 0)
                break;
            at += change->NextEntryOffset;
        }
        // Changes made meanwhile are kept by the system for the next read.
        Sleep(HOLD_MS);
        for (HANDLE file : held)
            CloseHandle(file);
    }
    CloseHandle(overlapped.hEvent);
}
