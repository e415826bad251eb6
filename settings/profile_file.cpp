#include "profile_file.h"

#include <string.h>
#include <wchar.h>

#include "profile_text.h"

// Longer than any text the plug-in reads: a longer value is cut to it.
const DWORD READ_TEXT = 16;
// A stop waits this long (in steps of 10 ms) for another host's stop of the
// same file; one that takes longer is taken to hang, and not waited for.
const int LOCK_TRIES = 1000;
// The most the plug-in reads of a settings file.
const ULONGLONG MOST_BYTES = 512u * 1024 * 1024;

// A program that holds the file open without sharing it, as a scanner
// does for a moment, is waited for this long (in steps of 10 ms).
const int SHARING_TRIES = 300;

static HANDLE Open(const WCHAR* file, DWORD access, DWORD disposition)
{
    for (int tries = 0;; ++tries) {
        HANDLE handle = CreateFileW(file, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || tries == SHARING_TRIES)
            return handle;
        Sleep(10);
    }
}

bool ProfileReadable(const WCHAR* file)
{
    HANDLE handle = Open(file, GENERIC_READ, OPEN_EXISTING);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND;
}

void CodePageText(const WCHAR* wide, UINT codePage, char* text, size_t size)
{
    char converted[READ_TEXT * 2];
    if (WideCharToMultiByte(codePage, 0, wide, -1, converted, sizeof converted, nullptr, nullptr) == 0)
        converted[0] = '\0';
    size_t length = strlen(converted);
    if (length > size - 1)
        length = size - 1;
    memcpy(text, converted, length);
    text[length] = '\0';
}

void ReadProfileText(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, char* text,
                     size_t size)
{
    // size - 1 characters, as GetPrivateProfileStringA reads them, then
    // turned into the ANSI code page and cut to size - 1 bytes as it does.
    WCHAR wide[READ_TEXT];
    DWORD characters = size < READ_TEXT ? static_cast<DWORD>(size) : READ_TEXT;
    if (file[0] == L'\0')
        wcsncpy(wide, fallback, characters); // no file to read: the default
    else
        GetPrivateProfileStringW(section, key, fallback, wide, characters, file);
    wide[characters - 1] = L'\0';
    CodePageText(wide, CP_ACP, text, size);
}

// A file the user marked read-only is left alone, also where the process
// has the rights to write it anyway; so is a folder of that name.
static bool IsWritable(DWORD attributes)
{
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// Far past any settings file's end: a lock there keeps another host's stop
// waiting, and no program's reading or writing of the file.
static OVERLAPPED LockPlace()
{
    OVERLAPPED place = {};
    place.Offset = 0xFFFFFFF0u;
    place.OffsetHigh = 0x3FFFFFFFu;
    return place;
}

static bool Lock(HANDLE file)
{
    for (int tries = 0; tries < LOCK_TRIES; ++tries) {
        OVERLAPPED place = LockPlace();
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place))
            return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            return false; // no locks here: nothing to wait for
        Sleep(10);
    }
    return false;
}

static void Unlock(HANDLE file)
{
    OVERLAPPED place = LockPlace();
    UnlockFileEx(file, 0, 1, 0, &place);
}

static bool MoveTo(HANDLE file, ULONGLONG offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

// Every byte written, or false.
static bool WriteAt(HANDLE file, ULONGLONG offset, const char* bytes, size_t size)
{
    if (!MoveTo(file, offset))
        return false;
    while (size > 0) {
        DWORD part = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(file, bytes, part, &put, nullptr) || put == 0)
            return false;
        bytes += put;
        size -= put;
    }
    return true;
}

static bool EndAt(HANDLE file, ULONGLONG size)
{
    return MoveTo(file, size) && SetEndOfFile(file);
}

// The whole file, as it is now, in a buffer of the process heap.
static char* ReadWhole(HANDLE file, size_t& size)
{
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length) || static_cast<ULONGLONG>(length.QuadPart) > MOST_BYTES || !MoveTo(file, 0))
        return nullptr;
    size = static_cast<size_t>(length.QuadPart);
    char* bytes = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + 1));
    size_t got = 0;
    while (bytes != nullptr && got < size) {
        DWORD part = 0;
        if (!ReadFile(file, bytes + got, static_cast<DWORD>(size - got), &part, nullptr) || part == 0) {
            HeapFree(GetProcessHeap(), 0, bytes);
            return nullptr;
        }
        got += part;
    }
    return bytes;
}

// The file holds exactly these bytes, read back from the disk's side.
static bool Holds(HANDLE file, const char* bytes, size_t size)
{
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length) || static_cast<ULONGLONG>(length.QuadPart) != size || !MoveTo(file, 0))
        return false;
    char chunk[16384];
    for (size_t at = 0; at < size;) {
        DWORD part = 0;
        DWORD wanted = size - at < sizeof chunk ? static_cast<DWORD>(size - at) : static_cast<DWORD>(sizeof chunk);
        if (!ReadFile(file, chunk, wanted, &part, nullptr) || part == 0 || memcmp(chunk, bytes + at, part) != 0)
            return false;
        at += part;
    }
    return true;
}

// Line breaks after the old text's end, as many bytes as the new text is
// longer: the room it needs, taken before any old byte is touched. Were the
// host to end right after, the file would read as before.
static bool TakeRoom(HANDLE file, ULONGLONG end, size_t size, size_t width)
{
    char breaks[512];
    for (size_t i = 0; i < sizeof breaks; ++i)
        breaks[i] = width == 2 && (end + i) % 2 != 0 ? '\0' : '\n';
    while (size > 0) {
        size_t part = size < sizeof breaks ? size : sizeof breaks;
        if (!WriteAt(file, end, breaks, part))
            return false;
        end += part;
        size -= part;
    }
    return true;
}

// The new text in the file's place, or the old one whole. Where the new
// text is longer, its room is taken first: on a full disk that fails, and
// the file is cut back to the old text. The new text then goes into room
// the file has, in one write from its first change on. What the file then
// holds is read back; where it is not the new text, the old one is put
// back.
static bool PutInPlace(HANDLE file, const char* old, size_t oldSize, const ProfileText& text)
{
    if (text.size > oldSize && !TakeRoom(file, oldSize, text.size - oldSize, text.width)) {
        EndAt(file, oldSize);
        return false;
    }
    size_t from = text.from < oldSize ? text.from : oldSize;
    if (from > text.size)
        from = text.size;
    if (WriteAt(file, from, text.bytes + from, text.size - from) && (text.size >= oldSize || EndAt(file, text.size)) &&
        FlushFileBuffers(file) && Holds(file, text.bytes, text.size))
        return true;
    WriteAt(file, from, old + from, oldSize - from);
    EndAt(file, oldSize);
    FlushFileBuffers(file);
    return false;
}

// Marked for archiving, as a changed file is, its other attributes kept.
static void MarkChanged(HANDLE file)
{
    FILE_BASIC_INFO basic = {};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        basic.CreationTime.QuadPart = 0; // times as they are
        basic.LastAccessTime.QuadPart = 0;
        basic.LastWriteTime.QuadPart = 0;
        basic.ChangeTime.QuadPart = 0;
        basic.FileAttributes = (basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_ARCHIVE;
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
}

void WriteProfileValues(const WCHAR* file, const ProfileValue* values, size_t count)
{
    if (file[0] == L'\0' || !IsWritable(GetFileAttributesW(file)))
        return;
    HANDLE handle = Open(file, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    bool written = false;
    bool locked = Lock(handle);
    size_t oldSize = 0;
    char* old = ReadWhole(handle, oldSize);
    ProfileText text = {};
    if (old != nullptr && EditedProfileText(old, oldSize, values, count, text) && text.bytes != nullptr) {
        written = PutInPlace(handle, old, oldSize, text);
        if (written)
            MarkChanged(handle);
    }
    if (text.bytes != nullptr)
        HeapFree(GetProcessHeap(), 0, text.bytes);
    if (old != nullptr)
        HeapFree(GetProcessHeap(), 0, old);
    if (created && !written)
        DeleteFileW(file); // nothing of the plug-in's is left where it wrote nothing
    if (locked)
        Unlock(handle);
    CloseHandle(handle);
}
