// zip_times: makes a zip archive written by CMake's "cmake -E tar" the same
// for the same files. CMake fixes each entry's modification time (--mtime),
// but the archive also records the files' access and change times and their
// owner, which differ from build to build. This tool sets, in every local and
// central header, the access and change times to the modification time and
// the owner to 0; nothing else moves, so sizes and checksums stay valid.
//   zip_times ARCHIVE.zip
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "wide_names.h"

namespace {

uint16_t Le16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t Le32(const uint8_t* at)
{
    return static_cast<uint32_t>(Le16(at)) | (static_cast<uint32_t>(Le16(at + 2)) << 16);
}

const uint32_t LOCAL_HEADER = 0x04034b50;
const uint32_t CENTRAL_HEADER = 0x02014b50;
const uint32_t END_OF_DIRECTORY = 0x06054b50;
const uint32_t ZIP64_LOCATOR = 0x07064b50;
const uint16_t EXTENDED_TIME = 0x5455; // "UT": flags, then mtime, atime, ctime
const uint16_t UNIX_OWNER = 0x7875;    // "ux": version, uid size, uid, gid size, gid

// Whether `length` bytes from `offset` lie inside a file of `size` bytes;
// no sum that could wrap around.
bool Inside(size_t size, size_t offset, size_t length)
{
    return offset <= size && length <= size - offset;
}

// The extra fields of one header, `size` bytes from `at`.
bool Normalize(uint8_t* at, size_t size)
{
    size_t offset = 0;
    while (Inside(size, offset, 4)) {
        uint16_t id = Le16(at + offset), length = Le16(at + offset + 2);
        uint8_t* data = at + offset + 4;
        if (!Inside(size, offset + 4, length))
            return false;
        if (id == EXTENDED_TIME && length >= 5) {
            for (size_t time = 1; 1 + 4 * (time + 1) <= length; ++time) // each later time becomes the first
                memcpy(data + 1 + 4 * time, data + 1, 4);
        } else if (id == UNIX_OWNER && length >= 3) {
            size_t uidSize = data[1];
            if (3 + uidSize <= length) {
                memset(data + 2, 0, uidSize);
                size_t gidSize = data[2 + uidSize];
                if (3 + uidSize + gidSize <= length)
                    memset(data + 3 + uidSize, 0, gidSize);
            }
        }
        offset += 4 + length;
    }
    return true;
}

const char ZIP64[] = "it is a zip64 archive, which zip_times does not handle";

// Normalizes every entry, found through the central directory (the local
// headers may leave their sizes to a descriptor after the data). Empty on
// success, else what is wrong.
std::string NormalizeArchive(std::vector<uint8_t>& zip)
{
    if (zip.size() < 22)
        return "it is no zip archive";
    size_t end = zip.size() - 22; // no archive comment: the record is last
    if (Le32(&zip[end]) != END_OF_DIRECTORY)
        return "it is no zip archive (or has a comment)";
    if (end >= 20 && Le32(&zip[end - 20]) == ZIP64_LOCATOR)
        return ZIP64;
    uint16_t entries = Le16(&zip[end + 10]);
    uint32_t directory = Le32(&zip[end + 16]);
    if (entries == 0xFFFF || directory == 0xFFFFFFFF)
        return ZIP64;
    size_t at = directory;
    for (uint16_t i = 0; i < entries; ++i) {
        if (!Inside(end, at, 46))
            return "its directory lies outside the file";
        if (Le32(&zip[at]) != CENTRAL_HEADER)
            return "its directory is damaged";
        uint16_t nameLength = Le16(&zip[at + 28]), extraLength = Le16(&zip[at + 30]),
                 commentLength = Le16(&zip[at + 32]);
        uint32_t local = Le32(&zip[at + 42]);
        if (local == 0xFFFFFFFF || Le32(&zip[at + 20]) == 0xFFFFFFFF || Le32(&zip[at + 24]) == 0xFFFFFFFF)
            return ZIP64;
        if (!Inside(end, at + 46, size_t(nameLength) + extraLength + commentLength))
            return "its directory lies outside the file";
        if (!Normalize(&zip[at + 46 + nameLength], extraLength))
            return "its directory is damaged";
        if (!Inside(directory, local, 30))
            return "an entry lies outside the file";
        if (Le32(&zip[local]) != LOCAL_HEADER)
            return "an entry is damaged";
        uint16_t localName = Le16(&zip[local + 26]), localExtra = Le16(&zip[local + 28]);
        if (!Inside(directory, local + 30, size_t(localName) + localExtra))
            return "an entry lies outside the file";
        if (!Normalize(&zip[local + 30 + localName], localExtra))
            return "an entry is damaged";
        at += 46 + nameLength + extraLength + commentLength;
    }
    return "";
}

} // namespace

// The archive by its wide name, as it may lie in a folder named in any
// letters.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fputs("usage: zip_times ARCHIVE.zip\n", stderr);
        return 2;
    }
    const std::string name = Utf8(argv[1]);
    FILE* file = _wfopen(argv[1], L"rb");
    if (file == nullptr) {
        fprintf(stderr, "zip_times: cannot read %s\n", name.c_str());
        return 1;
    }
    std::vector<uint8_t> zip;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        zip.insert(zip.end(), chunk, chunk + got);
    bool readError = ferror(file) != 0;
    fclose(file);
    if (readError) {
        fprintf(stderr, "zip_times: cannot read %s\n", name.c_str());
        return 1;
    }

    std::string error = NormalizeArchive(zip);
    if (!error.empty()) {
        fprintf(stderr, "zip_times: %s: %s\n", name.c_str(), error.c_str());
        return 1;
    }

    file = _wfopen(argv[1], L"wb");
    if (file == nullptr || fwrite(zip.data(), 1, zip.size(), file) != zip.size() || fclose(file) != 0) {
        fprintf(stderr, "zip_times: cannot write %s\n", name.c_str());
        return 1;
    }
    return 0;
}
