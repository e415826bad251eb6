#include "profile_text.h"

#include <string.h>
#include <wchar.h>

namespace {

const size_t NONE = static_cast<size_t>(-1);
// The sections the values name: the plug-in's two, and room to spare.
const size_t MOST_SECTIONS = 8;
// The most code units one written value adds: a line break, its section's
// head with its line break, the key, the equals sign, the text and a line
// break.
const size_t MOST_ADDED = 96;

// The text as code units: bytes, or UTF-16 units read low byte first.
struct Units {
    const unsigned char* bytes;
    size_t width; // 1 or 2 bytes a unit
    size_t count;
    unsigned At(size_t i) const
    {
        return width == 1 ? bytes[i] : bytes[2 * i] | static_cast<unsigned>(bytes[2 * i + 1]) << 8;
    }
};

// The blanks the profile functions take off around names and values.
bool IsBlank(unsigned unit)
{
    return unit == ' ' || unit == '\t' || unit == '\v' || unit == '\f' || unit == '\r' || unit == 0x1A;
}

unsigned Folded(unsigned unit)
{
    return unit >= 'a' && unit <= 'z' ? unit - 'a' + 'A' : unit;
}

// The units from begin to end name `name`, case aside.
bool SameName(const Units& text, size_t begin, size_t end, const WCHAR* name)
{
    size_t length = wcslen(name);
    if (end - begin != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (Folded(text.At(begin + i)) != Folded(name[i]))
            return false;
    }
    return true;
}

// The value from begin to end reads as `value`: exactly, without the blanks
// around it.
bool ReadsAs(const Units& text, size_t begin, size_t end, const WCHAR* value)
{
    while (begin < end && IsBlank(text.At(begin)))
        ++begin;
    while (end > begin && IsBlank(text.At(end - 1)))
        --end;
    size_t length = wcslen(value);
    if (end - begin != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (text.At(begin + i) != static_cast<unsigned>(value[i]))
            return false;
    }
    return true;
}

struct Section {
    const WCHAR* name;
    bool seen;       // its first head was found
    size_t insertAt; // after its last line that is not blank
};

// Where a value's key was found.
struct Key {
    size_t begin; // after its equals sign, or after its name where it has none
    size_t end;   // the line's end, before its line break
    bool equals;
};

// One change to the old text, in code units.
struct Edit {
    size_t at;
    size_t removed;
    size_t value;
    bool newSection; // added at the end, in a section the file lacks
    bool head;       // the first value of that section: its head goes first
};

bool Before(const Edit& a, const Edit& b)
{
    if (a.at != b.at)
        return a.at < b.at;
    if (a.newSection != b.newSection)
        return b.newSection;
    return a.value < b.value;
}

// The new text as it is put together.
struct Output {
    unsigned char* bytes;
    size_t width;
    size_t size;
    unsigned last; // the last unit put, 0 for none
    void Unit(unsigned unit)
    {
        bytes[size++] = static_cast<unsigned char>(unit & 0xFF);
        if (width == 2)
            bytes[size++] = static_cast<unsigned char>(unit >> 8);
        last = unit;
    }
    void Text(const WCHAR* text)
    {
        for (; *text; ++text)
            Unit(*text);
    }
    void Copy(const Units& from, size_t begin, size_t end)
    {
        if (end > begin) {
            memcpy(bytes + size, from.bytes + begin * from.width, (end - begin) * from.width);
            size += (end - begin) * from.width;
            last = from.At(end - 1);
        }
    }
};

} // namespace

bool EditedProfileText(const char* old, size_t size, const ProfileValue* values, size_t count, ProfileText& result)
{
    result.bytes = nullptr;
    result.size = 0;
    result.from = 0;
    result.width = 1;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(old);
    Units text = { bytes, 1, size };
    size_t first = 0; // the first unit after the byte-order mark
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return false;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text.width = 2;
        text.count = size / 2;
        first = 1;
    } else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        first = 3;
    }

    Section sections[MOST_SECTIONS];
    size_t sectionCount = 0;
    size_t sectionOf[128];
    Key keys[128];
    if (count > sizeof keys / sizeof keys[0])
        return false;
    for (size_t v = 0; v < count; ++v) {
        size_t s = 0;
        while (s < sectionCount && wcscmp(sections[s].name, values[v].section) != 0)
            ++s;
        if (s == sectionCount) {
            if (sectionCount == MOST_SECTIONS)
                return false;
            sections[sectionCount++] = Section{ values[v].section, false, 0 };
        }
        sectionOf[v] = s;
        keys[v].begin = NONE;
    }

    // One pass over the lines: the first head of each section, and in it
    // the first line of each key.
    size_t inside = NONE; // the section whose first head the line is under
    size_t lineBreakAt = NONE;
    for (size_t start = first; start < text.count;) {
        // A line ends at LF, CR LF or a CR alone, as the profile functions
        // read lines.
        size_t end = start;
        while (end < text.count && text.At(end) != '\n' && text.At(end) != '\r')
            ++end;
        size_t next = end;
        if (next < text.count)
            next += text.At(end) == '\r' && end + 1 < text.count && text.At(end + 1) == '\n' ? 2 : 1;
        if (lineBreakAt == NONE && end < text.count)
            lineBreakAt = end;
        size_t contentEnd = end;
        size_t begin = start;
        while (begin < contentEnd && IsBlank(text.At(begin)))
            ++begin;
        size_t last = contentEnd;
        while (last > begin && IsBlank(text.At(last - 1)))
            --last;
        if (begin < last && text.At(begin) == '[') {
            size_t close = begin + 1;
            while (close < last && text.At(close) != ']')
                ++close;
            size_t nameBegin = begin + 1, nameEnd = close;
            while (nameBegin < nameEnd && IsBlank(text.At(nameBegin)))
                ++nameBegin;
            while (nameEnd > nameBegin && IsBlank(text.At(nameEnd - 1)))
                --nameEnd;
            inside = NONE;
            for (size_t s = 0; s < sectionCount; ++s) {
                if (!sections[s].seen && SameName(text, nameBegin, nameEnd, sections[s].name)) {
                    sections[s].seen = true;
                    sections[s].insertAt = next;
                    inside = s;
                }
            }
        } else if (inside != NONE && begin < last) {
            sections[inside].insertAt = next;
            size_t equals = begin;
            while (equals < last && text.At(equals) != '=')
                ++equals;
            size_t nameEnd = equals;
            while (nameEnd > begin && IsBlank(text.At(nameEnd - 1)))
                --nameEnd;
            for (size_t v = 0; v < count; ++v) {
                if (sectionOf[v] == inside && keys[v].begin == NONE && SameName(text, begin, nameEnd, values[v].key)) {
                    keys[v].equals = equals < last;
                    keys[v].begin = keys[v].equals ? equals + 1 : nameEnd;
                    keys[v].end = keys[v].equals ? contentEnd : nameEnd;
                    break;
                }
            }
        }
        start = next;
    }

    Edit edits[128];
    size_t editCount = 0;
    bool headed[MOST_SECTIONS] = {};
    for (size_t v = 0; v < count; ++v) {
        const Section& section = sections[sectionOf[v]];
        Edit edit = { text.count, 0, v, false, false };
        if (keys[v].begin != NONE) {
            if (ReadsAs(text, keys[v].begin, keys[v].end, values[v].text))
                continue;
            edit.at = keys[v].begin;
            edit.removed = keys[v].end - keys[v].begin;
        } else if (section.seen) {
            edit.at = section.insertAt;
        } else {
            edit.newSection = true;
            edit.head = !headed[sectionOf[v]];
            headed[sectionOf[v]] = true;
        }
        size_t i = editCount++;
        for (; i > 0 && Before(edit, edits[i - 1]); --i)
            edits[i] = edits[i - 1];
        edits[i] = edit;
    }
    if (editCount == 0)
        return true;

    // New lines end as the text's first line does (CR LF where it has none).
    const WCHAR* lineBreak = L"\r\n";
    if (lineBreakAt != NONE && text.At(lineBreakAt) == '\n')
        lineBreak = L"\n";
    else if (lineBreakAt != NONE && (lineBreakAt + 1 == text.count || text.At(lineBreakAt + 1) != '\n'))
        lineBreak = L"\r";
    size_t room = size + (count * MOST_ADDED + 2) * text.width;
    Output out = { static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, room)), text.width, 0, 0 };
    if (out.bytes == nullptr)
        return false;
    size_t copied = 0;
    for (size_t e = 0; e < editCount; ++e) {
        const Edit& edit = edits[e];
        const ProfileValue& value = values[edit.value];
        out.Copy(text, copied, edit.at);
        copied = edit.at + edit.removed;
        if (keys[edit.value].begin != NONE) {
            if (!keys[edit.value].equals)
                out.Unit('=');
            out.Text(value.text);
            continue;
        }
        if (out.size > first * text.width && out.last != '\n' && out.last != '\r')
            out.Text(lineBreak);
        if (edit.head) {
            out.Unit('[');
            out.Text(value.section);
            out.Unit(']');
            out.Text(lineBreak);
        }
        out.Text(value.key);
        out.Unit('=');
        out.Text(value.text);
        out.Text(lineBreak);
    }
    out.Copy(text, copied, text.count);
    if (text.width == 2 && size % 2 != 0)
        out.bytes[out.size++] = bytes[size - 1]; // a stray last byte, kept
    result.bytes = reinterpret_cast<char*>(out.bytes);
    result.size = out.size;
    result.from = edits[0].at * text.width;
    result.width = text.width;
    return true;
}
