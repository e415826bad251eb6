// What the stop asks of the platform, seen through the DLL's imports: the
// file flushed after its last change and marked for archiving; and each
// call of the write failing in turn leaves the file whole, nothing beside.
#include <set>
#include <string>
#include <vector>

#include "module_imports.h"
#include "plugin_test.h"

namespace {

// Slot 5 linked to 192; Steps missing, so that the stop's text is longer.
const char OLD_TEXT[] = "[Parameters]\r\nPosition=3\r\nAutoDrive=On\r\n[SatPositions]\r\n5=0192\r\n[Mine]\r\nkey=value\r\n";

// What the DLL asked, in order: W a write or a new end, F a flush.
std::string s_calls;
const ReplacedImport* s_write = nullptr;
const ReplacedImport* s_end = nullptr;
const ReplacedImport* s_flush = nullptr;

BOOL WINAPI SeenWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    s_calls += 'W';
    return Original<decltype(&WriteFile)>(*s_write)(file, bytes, size, written, overlapped);
}

BOOL WINAPI SeenSetEndOfFile(HANDLE file)
{
    s_calls += 'W';
    return Original<decltype(&SetEndOfFile)>(*s_end)(file);
}

BOOL WINAPI SeenFlushFileBuffers(HANDLE file)
{
    s_calls += 'F';
    return Original<decltype(&FlushFileBuffers)>(*s_flush)(file);
}

} // namespace

// A stop that changes the file flushes it after its last write, so that the
// new text is on the disk when the host goes on; one that changes nothing
// writes nothing.
TEST_F(PluginTest, ChangedFileIsFlushedAfterItsLastWrite)
{
    ReplacedImport write(plugin.Module(), "WriteFile", reinterpret_cast<void*>(&SeenWriteFile));
    ReplacedImport end(plugin.Module(), "SetEndOfFile", reinterpret_cast<void*>(&SeenSetEndOfFile));
    ReplacedImport flush(plugin.Module(), "FlushFileBuffers", reinterpret_cast<void*>(&SeenFlushFileBuffers));
    ASSERT_TRUE(write.Replaced() && flush.Replaced()) << "the DLL imports no WriteFile or FlushFileBuffers";
    s_write = &write;
    s_end = end.Replaced() ? &end : nullptr;
    s_flush = &flush;
    WriteSettings(OLD_TEXT);
    for (bool change : { true, false }) {
        s_calls.clear();
        Start();
        ChangeChannel(192); // to slot 5: from 3 the first time, then already there
        plugin.Exit();
        host.Clear();
        if (change) {
            EXPECT_EQ("5", SavedParameter("Position"));
            const size_t lastWrite = s_calls.rfind('W');
            ASSERT_NE(std::string::npos, lastWrite) << "the DLL wrote the file through no import";
            EXPECT_NE(std::string::npos, s_calls.find('F', lastWrite))
                << "not flushed after its last write (" << s_calls << ")";
        } else {
            EXPECT_EQ("", s_calls) << "a stop that changed nothing wrote or flushed";
        }
    }
    s_write = s_end = s_flush = nullptr;
}

namespace {

// The attributes the DLL last asked for, by either call that sets them.
DWORD s_asked = 0;
int s_asks = 0;
const ReplacedImport* s_setInformation = nullptr;
const ReplacedImport* s_setAttributes = nullptr;

BOOL WINAPI SeenSetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (kind == FileBasicInfo && size >= sizeof(FILE_BASIC_INFO)) {
        s_asked = static_cast<const FILE_BASIC_INFO*>(information)->FileAttributes;
        ++s_asks;
    }
    return Original<decltype(&SetFileInformationByHandle)>(*s_setInformation)(file, kind, information, size);
}

// Wine shows every file as marked for archiving: as the DLL sees it, the
// file is shown as Windows shows one that is not.
const ReplacedImport* s_getInformation = nullptr;

BOOL WINAPI UnmarkedGetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                                 DWORD size)
{
    BOOL got = Original<decltype(&GetFileInformationByHandleEx)>(*s_getInformation)(file, kind, information, size);
    if (got && kind == FileBasicInfo && size >= sizeof(FILE_BASIC_INFO))
        static_cast<FILE_BASIC_INFO*>(information)->FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
    return got;
}

BOOL WINAPI SeenSetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    s_asked = attributes;
    ++s_asks;
    return Original<decltype(&SetFileAttributesW)>(*s_setAttributes)(name, attributes);
}

} // namespace

// A changed file is marked for archiving, as the platform marks a file it
// writes, its other attributes kept; one that the stop left alone keeps
// its attributes. Wine shows every file as marked: there what the DLL asks
// for, of a file shown as unmarked, is what is seen.
TEST_F(PluginTest, ChangedFileIsMarkedForArchiving)
{
    ReplacedImport setInformation(plugin.Module(), "SetFileInformationByHandle",
                                  reinterpret_cast<void*>(&SeenSetFileInformationByHandle));
    ReplacedImport setAttributes(plugin.Module(), "SetFileAttributesW", reinterpret_cast<void*>(&SeenSetFileAttributesW));
    ReplacedImport getInformation(plugin.Module(), "GetFileInformationByHandleEx",
                                  reinterpret_cast<void*>(&UnmarkedGetFileInformationByHandleEx));
    s_setInformation = &setInformation;
    s_setAttributes = &setAttributes;
    s_getInformation = &getInformation;
    WriteSettings(OLD_TEXT);
    ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_HIDDEN));
    const bool shown = GetFileAttributesA(SettingsPath().c_str()) == FILE_ATTRIBUTE_HIDDEN;
    s_asks = 0;
    Start();
    EXPECT_EQ(5, ChangeChannel(192));
    plugin.Exit();
    host.Clear();
    EXPECT_EQ("5", SavedParameter("Position"));
    EXPECT_GT(s_asks, 0) << "the DLL set no attributes of the changed file";
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), s_asked)
        << "the changed file is not marked for archiving, or loses its hidden mark";
    if (shown) {
        EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
                  GetFileAttributesA(SettingsPath().c_str()));
    }

    ASSERT_TRUE(SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_HIDDEN));
    s_asks = 0;
    Start();
    ChangeChannel(192); // already at slot 5
    plugin.Exit();
    EXPECT_EQ(0, s_asks) << "the stop changed nothing, but the attributes";
    if (shown) {
        EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), GetFileAttributesA(SettingsPath().c_str()));
    }
    s_setInformation = s_setAttributes = s_getInformation = nullptr;
}

namespace {

// The call of the import that fails (counted from 1), and those made.
int s_failing = 0;
int s_made = 0;
const ReplacedImport* s_failed = nullptr;

// WriteFile finds no room from that call on, as on a disk that stays full.
bool s_fromThenOn = false;

bool Fails()
{
    if (++s_made != s_failing)
        return false;
    SetLastError(ERROR_DISK_FULL);
    return true;
}

HANDLE WINAPI FailingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                                 DWORD flags, HANDLE model)
{
    return Fails() ? INVALID_HANDLE_VALUE
                   : Original<decltype(&CreateFileW)>(*s_failed)(name, access, share, security, how, flags, model);
}

BOOL WINAPI FailingReadFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD got, LPOVERLAPPED overlapped)
{
    return Fails() ? FALSE : Original<decltype(&ReadFile)>(*s_failed)(file, bytes, size, got, overlapped);
}

BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    const auto write = Original<decltype(&WriteFile)>(*s_failed);
    if (s_fromThenOn) {
        // A disk full from that call on: what goes past the file's end
        // finds no room, what lies within it is written.
        LARGE_INTEGER zero = {}, at = {}, length = {};
        if (++s_made < s_failing || !SetFilePointerEx(file, zero, &at, FILE_CURRENT) || !GetFileSizeEx(file, &length) ||
            at.QuadPart + size <= length.QuadPart)
            return write(file, bytes, size, written, overlapped);
        DWORD within = at.QuadPart < length.QuadPart ? static_cast<DWORD>(length.QuadPart - at.QuadPart) : 0;
        write(file, bytes, within, written, overlapped);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    if (!Fails())
        return write(file, bytes, size, written, overlapped);
    // Half of it written, as on a disk that filled meanwhile.
    write(file, bytes, size / 2, written, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// Half of it written, and all of it said to be: a write whose failure is
// told to no one.
BOOL WINAPI LyingWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    const auto write = Original<decltype(&WriteFile)>(*s_failed);
    if (!Fails())
        return write(file, bytes, size, written, overlapped);
    BOOL wrote = write(file, bytes, size / 2, written, overlapped);
    if (written != nullptr)
        *written = size;
    return wrote;
}

BOOL WINAPI FailingSetEndOfFile(HANDLE file)
{
    return Fails() ? FALSE : Original<decltype(&SetEndOfFile)>(*s_failed)(file);
}

BOOL WINAPI FailingFlushFileBuffers(HANDLE file)
{
    return Fails() ? FALSE : Original<decltype(&FlushFileBuffers)>(*s_failed)(file);
}

std::set<std::string> Only(bool file)
{
    return file ? std::set<std::string>{ "Tarvimotor.ini" } : std::set<std::string>{};
}

struct FailingCall {
    const char* function;
    void* replacement;
    bool fromThenOn;
};

const FailingCall FAILING_CALLS[] = {
    { "CreateFileW", reinterpret_cast<void*>(&FailingCreateFileW), false },
    { "ReadFile", reinterpret_cast<void*>(&FailingReadFile), false },
    { "WriteFile", reinterpret_cast<void*>(&FailingWriteFile), false },
    { "SetEndOfFile", reinterpret_cast<void*>(&FailingSetEndOfFile), false },
    { "FlushFileBuffers", reinterpret_cast<void*>(&FailingFlushFileBuffers), false },
    { "WriteFile", reinterpret_cast<void*>(&FailingWriteFile), true },
    { "WriteFile", reinterpret_cast<void*>(&LyingWriteFile), false },
};

} // namespace

// A file with every key of the plug-in, whose stop's text is shorter.
std::string ShorteningText()
{
    std::string text = "[Parameters]\r\nPosition=123\r\nSteps=1\r\nAutoDrive=On\r\n[SatPositions]\r\n";
    for (int slot = 1; slot <= 59; ++slot)
        text += std::to_string(slot) + (slot == 5 ? "=0192\r\n" : "=9999\r\n");
    return text + "[Mine]\r\nkey=value\r\n";
}

// Each call of the stop's open, read, write, new end and flush fails in
// turn (a write also by saying it wrote all when it wrote half), the first
// call, then the second, and so on, for a file whose new text is longer,
// one whose new text is shorter, and none; and the disk is full from each
// write on, so that no write past the file's end finds room: the file is
// the whole old text or the whole new one (none where there was none), and
// nothing else is in the folder.
TEST_F(PluginTest, EachFailingCallOfTheStopLeavesTheFileWholeAndNothingBeside)
{
    const struct {
        const char* title;
        std::string old; // empty: no file
    } cases[] = { { "a longer text", OLD_TEXT }, { "a shorter text", ShorteningText() }, { "no file", "" } };
    std::string stopped[3];
    for (size_t c = 0; c < 3; ++c) {
        DeleteFileA(SettingsPath().c_str());
        if (!cases[c].old.empty())
            WriteSettings(cases[c].old);
        Start();
        ChangeChannel(192);
        plugin.Exit();
        host.Clear();
        stopped[c] = ReadBytes(SettingsPath());
        ASSERT_NE(std::string::npos, stopped[c].find(cases[c].old.empty() ? "Position=0\r\n" : "Position=5\r\n"))
            << cases[c].title << ": " << stopped[c];
    }
    ASSERT_GT(stopped[0].size(), cases[0].old.size());
    ASSERT_LT(stopped[1].size(), cases[1].old.size());

    for (const FailingCall& call : FAILING_CALLS) {
        int failed = 0;
        s_fromThenOn = call.fromThenOn;
        for (size_t c = 0; c < 3; ++c) {
            const bool fileThere = !cases[c].old.empty();
            for (s_failing = 1;; ++s_failing) {
                DeleteFileA(SettingsPath().c_str());
                if (fileThere)
                    WriteSettings(cases[c].old);
                Start();
                ChangeChannel(192);
                s_made = 0;
                {
                    ReplacedImport failing(plugin.Module(), call.function, call.replacement);
                    ASSERT_TRUE(failing.Replaced()) << "the DLL imports no " << call.function;
                    s_failed = &failing;
                    plugin.Exit();
                    s_failed = nullptr;
                }
                host.Clear();
                const std::string after = ReadBytes(SettingsPath());
                const std::string what = std::string(call.function) + " failing at its call " + std::to_string(s_failing) +
                                         (call.fromThenOn ? ", the disk full from then on" : "") + ", " + cases[c].title;
                const std::string before = fileThere ? cases[c].old : "<unreadable>";
                EXPECT_TRUE(after == before || after == stopped[c]) << what << ": the file is left as " << after;
                EXPECT_EQ(Only(after != "<unreadable>"), Names(dir.Path())) << what << ": a file was left beside";
                if (s_made < s_failing)
                    break; // every call has failed once
                failed += after != stopped[c];
            }
        }
        EXPECT_GT(failed, 0) << call.function << ": no failing call kept the stop from saving; the test tried nothing";
    }
    s_fromThenOn = false;
}
