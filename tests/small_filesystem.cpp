#include "small_filesystem.h"

#include <gtest/gtest.h>

#include "unix_shell.h"

// The most a small filesystem holds, and the most a test fills it with:
// where it is gone, the disk beneath is never filled.
const ULONGLONG MOST_BYTES = 1024 * 1024;

// Waits while any process holds the marker open (the test program, or the
// Wine server for it), then takes the filesystem away. Those that hold it
// are found once among all processes, and then looked at alone: a look at
// every process's files, five times a second, costs much on a busy machine.
static const char WATCHER[] = "marker=$(readlink -f \"$1\" | sed 's/[][*?\\\\]/\\\\&/g')\n"
                              "folder=$2\n"
                              "holders() {\n"
                              "    find \"$@\" -maxdepth 1 -lname \"$marker\" 2>/dev/null | sed 's|^\\(/proc/[0-9]*/fd\\)/.*|\\1|' | sort -u\n"
                              "}\n"
                              "held=$(holders /proc/[0-9]*/fd)\n"
                              "while [ -n \"$held\" ]; do\n"
                              "    sleep 0.2\n"
                              "    held=$(holders $held)\n"
                              "done\n"
                              "umount -l \"$folder\" 2>/dev/null\n"
                              "exit 0\n";

SmallFilesystem::SmallFilesystem(const ScratchDir& dir, const std::string& options)
    : m_dir(dir), m_folder(MakeSubdir(dir, "small"))
{
    m_quoted = UnixQuoted(m_folder);
    if (m_quoted.empty()) {
        m_error = "this is not Wine";
        return;
    }
    const std::string marker = dir.File("small-held");
    const std::string watcher = dir.File("small-watcher.sh");
    WriteBytes(watcher, WATCHER);
    m_marker = CreateFileA(marker.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (m_marker == INVALID_HANDLE_VALUE || !WriteFile(m_marker, "held", 4, &written, nullptr)) {
        m_error = "no marker file can be held";
        return;
    }
    m_error = RunUnix(dir, "mount -t tmpfs -o " + options + ",mode=0777 tarvimotor-test " + m_quoted +
                               " && (setsid sh " + UnixQuoted(watcher) + " " + UnixQuoted(marker) + " " + m_quoted +
                               " </dev/null >/dev/null 2>&1 &)");
    m_mounted = m_error.empty();
    if (!m_mounted) {
        m_error = "mount -t tmpfs " + m_error;
        return;
    }
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(m_folder.c_str(), &available, &total, &free) || total.QuadPart > MOST_BYTES)
        m_error = "the folder is not on the small filesystem"; // nothing is filled there
}

SmallFilesystem::~SmallFilesystem()
{
    if (m_mounted) {
        SetCurrentDirectoryA(m_dir.Path().c_str());
        std::string error = RunUnix(m_dir, "umount " + m_quoted);
        EXPECT_EQ("", error) << "the small filesystem could not be taken away";
    }
    if (m_marker != INVALID_HANDLE_VALUE)
        CloseHandle(m_marker);
}

void SmallFilesystem::FillLeaving(DWORD free)
{
    const std::string filler = m_folder + "\\filler";
    SetFileAttributesA(filler.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(filler.c_str());
    HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    static const char block[4096] = {};
    DWORD size = 0;
    for (DWORD chunk = sizeof block; chunk > 0; chunk /= 2) {
        DWORD written = 0;
        while (size < MOST_BYTES && WriteFile(file, block, chunk, &written, nullptr) && written == chunk)
            size += written;
        size += written;
    }
    ASSERT_LT(size, MOST_BYTES) << "the small filesystem is gone: the disk beneath is not filled";
    ASSERT_GE(size, free) << "the filesystem had less room than is to be left";
    SetFilePointer(file, static_cast<LONG>(size - free), nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}
