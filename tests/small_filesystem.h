// A filesystem of its own (tmpfs, 64 KiB unless told otherwise), mounted on
// a folder of the scratch folder for one test and taken away again: by the
// test's end, or, where the test program dies first, by a watcher that
// sees the program's hold on a marker file go.
#ifndef TARVIMOTOR_SMALL_FILESYSTEM_H
#define TARVIMOTOR_SMALL_FILESYSTEM_H

#include <windows.h>

#include <string>

#include "scratch_dir.h"

class SmallFilesystem {
public:
    // options: tmpfs's own, such as "size=64k,nr_inodes=3".
    explicit SmallFilesystem(const ScratchDir& dir, const std::string& options = "size=64k");
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    // Empty when it is there, else why not, in words.
    const std::string& Error() const { return m_error; }
    const std::string& Folder() const { return m_folder; }

    // Fills what is left to the last byte, then frees the given number of
    // bytes again.
    void FillLeaving(DWORD free);

private:
    const ScratchDir& m_dir;
    std::string m_folder;
    std::string m_quoted;
    std::string m_error;
    HANDLE m_marker = INVALID_HANDLE_VALUE;
    bool m_mounted = false;
};

#endif
