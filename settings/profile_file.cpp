#include "profile_file.h"

#include <string.h>
#include <wchar.h>

// Longer than any text the plug-in writes: a longer value in the file
// reads cut, and so differs too.
const DWORD COMPARED_TEXT = 16;

void ReadProfileText(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* fallback, char* text,
                     size_t size)
{
    // size - 1 characters, as GetPrivateProfileStringA reads them, then
    // turned into the ANSI code page and cut to size - 1 bytes as it does.
    WCHAR wide[COMPARED_TEXT];
    DWORD characters = size < COMPARED_TEXT ? static_cast<DWORD>(size) : COMPARED_TEXT;
    GetPrivateProfileStringW(section, key, fallback, wide, characters, file);
    wide[characters - 1] = L'\0';
    char ansi[COMPARED_TEXT * 2];
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr) == 0)
        ansi[0] = '\0';
    size_t length = strlen(ansi);
    if (length > size - 1)
        length = size - 1;
    memcpy(text, ansi, length);
    text[length] = '\0';
}

// A file the user marked read-only is left alone, also where the process
// has the rights to write it anyway; so is a folder of that name.
static bool IsWritable(DWORD attributes)
{
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

static bool Differs(const WCHAR* file, const ProfileValue& value)
{
    WCHAR text[COMPARED_TEXT];
    GetPrivateProfileStringW(value.section, value.key, L"", text, COMPARED_TEXT, file);
    return wcscmp(text, value.text) != 0; // a missing key reads empty, which no value is
}

// The file's folder with its closing separator; ".\\" where the name has
// no folder.
static void FolderOf(const WCHAR* file, WCHAR (&folder)[MAX_PATH])
{
    const WCHAR* name = wcsrchr(file, L'\\');
    const WCHAR* slash = wcsrchr(file, L'/');
    if (slash != nullptr && (name == nullptr || slash > name))
        name = slash;
    size_t length = name == nullptr ? 0 : static_cast<size_t>(name - file) + 1;
    if (length == 0) {
        wcscpy(folder, L".\\");
    } else {
        memcpy(folder, file, length * sizeof(WCHAR));
        folder[length] = L'\0';
    }
}

// A new, empty copy in the file's folder (so that it can take the file's
// place in one step), under a name no other file has. The name is shorter
// than the file's, so it fits wherever the file's does; the platform passes
// over names already taken, a copy left by a stop that ended half way too.
static bool NewCopy(const WCHAR* folder, WCHAR (&copy)[MAX_PATH])
{
    return wcslen(folder) <= MAX_PATH - 14 && GetTempFileNameW(folder, L"Tvm", 0, copy) != 0;
}

// The whole file into a new one, every byte checked written.
static bool CopyWhole(const WCHAR* from, const WCHAR* to)
{
    HANDLE source = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    HANDLE copy = CreateFileW(to, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool whole = copy != INVALID_HANDLE_VALUE;
    char chunk[32768];
    while (whole) {
        DWORD got = 0, put = 0;
        if (!ReadFile(source, chunk, sizeof chunk, &got, nullptr)) {
            whole = false;
        } else if (got == 0) {
            break;
        } else if (!WriteFile(copy, chunk, got, &put, nullptr) || put != got) {
            whole = false;
        }
    }
    CloseHandle(source);
    if (copy != INVALID_HANDLE_VALUE && !CloseHandle(copy))
        whole = false;
    return whole;
}

// The profile functions tell no failed write: where one found no room, the
// volume is full now. Less than a cluster left counts as that.
static bool RoomLeft(const WCHAR* folder)
{
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(folder, &available, &total, &free))
        return true; // nothing known: trusted, as the profile functions are
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ULONGLONG cluster = 65536;
    if (GetDiskFreeSpaceW(folder, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        cluster = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector;
    return available.QuadPart >= cluster;
}

// The copy's bytes on the disk before it takes the file's place, so that a
// crash then leaves the old file or the new one.
static bool FlushToDisk(const WCHAR* copy)
{
    HANDLE handle = CreateFileW(copy, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool flushed = FlushFileBuffers(handle) != 0;
    return CloseHandle(handle) && flushed;
}

void WriteProfileValues(const WCHAR* file, const ProfileValue* values, size_t count)
{
    DWORD attributes = GetFileAttributesW(file);
    if (!IsWritable(attributes))
        return;
    size_t first = 0;
    while (first < count && !Differs(file, values[first]))
        ++first;
    if (first == count)
        return; // the file says it all already

    WCHAR folder[MAX_PATH], copy[MAX_PATH];
    FolderOf(file, folder);
    if (!NewCopy(folder, copy))
        return;
    if (attributes != INVALID_FILE_ATTRIBUTES && !CopyWhole(file, copy)) {
        DeleteFileW(copy);
        return;
    }
    // Compared with the copy from here on: another host may put its own
    // file in place meanwhile, and what that says is not in the copy.
    bool written = true;
    for (size_t i = first; i < count && written; ++i) {
        if (i == first || Differs(copy, values[i]))
            written = WritePrivateProfileStringW(values[i].section, values[i].key, values[i].text, copy) != 0;
    }
    // Kept as the file had them; a changed file is marked for archiving.
    const DWORD settable = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                           FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    DWORD kept = FILE_ATTRIBUTE_ARCHIVE | (attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & settable);
    if (!written || !RoomLeft(folder) || !FlushToDisk(copy) || !SetFileAttributesW(copy, kept) ||
        !MoveFileExW(copy, file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetFileAttributesW(copy, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(copy);
    }
}
