#include "settings_check.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <map>

#include "channels.h"
#include "files.h"
#include "positioner.h"
#include "settings/decimal_text.h"
#include "settings/profile_file.h"
#include "settings/stored_settings.h"
#include "value_words.h"

namespace {

const char PARAMETERS[] = "Parameters";
const char SAT_POSITIONS[] = "SatPositions";
const char* const PARAMETER_KEYS[] = { "Position", "Steps", "AutoDrive" };

// The plug-in's own conversion, cut to the field.
unsigned Cut(const std::string& text, unsigned mask)
{
    return static_cast<unsigned>(DecimalValue(text.c_str())) & mask;
}

// The blanks the profile functions take off a line and off a value: those
// of the C locale, and the end-of-file character Ctrl-Z.
bool ProfileBlank(char c)
{
    return isspace(static_cast<unsigned char>(c)) || c == '\x1A';
}

std::string ProfileTrim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && ProfileBlank(text[begin]))
        ++begin;
    while (end > begin && ProfileBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A value as the profile functions give it: up to a NUL byte, and without
// the quotes, ' or ", that open and close it.
std::string ProfileValue(const std::string& trimmed)
{
    std::string value = trimmed.substr(0, trimmed.find('\0'));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// A line as a message shows it: a control character as \xNN, so that a NUL
// byte does not end the message and none moves the terminal's cursor.
std::string Shown(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// A section's name as the profile functions compare it.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return folded;
}

// One line of the file: a section's head, or a key and its value.
struct Line {
    int number;
    std::string text;    // as written, without the blanks around it, as a message shows it
    bool head = false;   // "[NAME]"
    std::string name;    // the section's name, or the key
    std::string value;   // as the profile functions give it: trimmed, up to a NUL, without quotes around it
    int section = -1;    // index of the head it stands under, -1 for none
    bool repeat = false; // a head whose name came before
    int firstHead = 0;   // for a repeated head: the line of the first one
    bool read = false;   // the plug-in takes its value from this line
};

// The file's lines, as the profile functions split them: each ends at a
// CR, an LF, or the two together.
std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    std::map<std::string, int> heads; // a section's name, folded -> the line of its first head
    size_t start = ByteOrderMarkLength(text);
    int head = -1;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find_first_of("\r\n", start);
        std::string raw = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            start = text.size();
        else
            start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        std::string trimmed = ProfileTrim(raw);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        Line line;
        line.number = number;
        line.text = Shown(trimmed);
        if (trimmed[0] == '[') {
            line.head = true;
            size_t close = trimmed.find(']');
            line.name = ProfileTrim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            auto first = heads.emplace(Folded(line.name), number);
            if (!first.second) {
                line.repeat = true;
                line.firstHead = first.first->second;
            }
            head = static_cast<int>(lines.size());
            lines.push_back(line);
            continue;
        }
        size_t equals = trimmed.find('=');
        line.name = ProfileTrim(trimmed.substr(0, equals));
        line.value = equals == std::string::npos ? "" : ProfileValue(ProfileTrim(trimmed.substr(equals + 1)));
        line.section = head;
        lines.push_back(line);
    }
    return lines;
}

// The slot a key of [SatPositions] names for the plug-in, 0 for none.
int SlotOfKey(const std::string& key)
{
    if (key.empty() || key.size() > 2 || key[0] < '1' || key[0] > '9' ||
        key.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    int slot = atoi(key.c_str());
    return slot <= 59 ? slot : 0;
}

// Why a number as written is not what the plug-in takes from `read`, the
// text it gets, in a field of `bits`; empty when it takes what is written.
std::string NumberProblem(const std::string& written, const std::string& read, int bits)
{
    if (written.empty())
        return "an empty value reads as 0 (the default holds only where the line is missing)";
    size_t sign = written[0] == '+' || written[0] == '-' ? 1 : 0;
    size_t digits = written.find_first_not_of("0123456789", sign);
    if (digits == sign)
        return "\"" + Shown(written) + "\" is not a number, which reads as 0";
    std::vector<std::string> reasons;
    if (written.size() > read.size())
        reasons.push_back("only its first " + std::to_string(read.size()) + " characters are read, \"" + Shown(read) + "\"");
    size_t readDigits = read.find_first_not_of("0123456789", sign);
    if (readDigits != std::string::npos)
        reasons.push_back("only the number at its start counts, and \"" + Shown(read.substr(readDigits)) + "\" after it is ignored");
    long raw = DecimalValue(read.c_str());
    long top = (1L << bits) - 1;
    if (raw < 0 || raw > top)
        reasons.push_back("it keeps 0 to " + std::to_string(top) + " and cuts " + std::to_string(raw) +
                          " to its low " + std::to_string(bits) + " bits");
    std::string joined;
    for (size_t i = 0; i < reasons.size(); ++i)
        joined += (i == 0 ? "" : ", and ") + reasons[i];
    return joined;
}

std::string SatelliteWords(unsigned value)
{
    return value == NO_SATELLITE ? "no satellite (9999)" : SatelliteWithValue(static_cast<int>(value));
}

const char SATELLITE_ADVICE[] = "write the satellite value in tenths of a degree east, such as 0192 for 19.2E, "
                                "or 9999 for none";

// The finding for a line the plug-in reads its value from: empty where it
// takes the value as written and the value does what its name says; a note
// where it takes it as written but a dish owner should look at it.
SettingsFinding ValueFinding(const Line& line, const std::string& read, int slot)
{
    SettingsFinding finding{ line.number, "", false };
    if (slot > 0) {
        std::string problem = NumberProblem(line.value, read, 16);
        if (!problem.empty())
            finding.what = line.text + ": the plug-in links slot " + std::to_string(slot) + " to " +
                           SatelliteWords(Cut(read, 0xFFFF)) + ": " + problem + "; " + SATELLITE_ADVICE;
        return finding;
    }
    if (SameText(line.name, "AutoDrive")) {
        if (read != "On" && !SameText(read, "Off"))
            finding.what = line.text + ": the plug-in takes Auto Drive off: only \"On\", written just so, switches it "
                                       "on; write AutoDrive=On or AutoDrive=Off";
        return finding;
    }
    std::string problem = NumberProblem(line.value, read, 8);
    unsigned taken = Cut(read, 0xFF);
    bool steps = SameText(line.name, "Steps");
    std::string does = steps ? StepsWords(taken) : PositionWords(taken);
    if (problem.empty() && does.empty())
        return finding;
    finding.note = problem.empty();
    std::string field = steps ? "Steps " : "Position ";
    std::string takes = line.text + ": the plug-in takes " + field + std::to_string(taken);
    if (finding.note)
        finding.what = takes + " as written: " + does + "; " +
                       (steps ? "write a number of steps from 1 to 128 for that many steps a press"
                              : "write the slot the dish is at, from 1 to 59");
    else
        finding.what = takes + (does.empty() ? "" : " (" + does + ")") + ": " + problem + "; " +
                       (steps ? "write a number of steps from 1 to 128 (0 drives until Stop)"
                              : "write the slot the dish is at, from 1 to 59 (0 for none)");
    return finding;
}

void Add(std::vector<SettingsFinding>& findings, const Line& line, const std::string& what)
{
    findings.push_back(SettingsFinding{ line.number, what, false });
}

// Whether the profile functions find the key, and the text they give for
// it: a key with an empty value is there too, so two fallbacks tell.
bool PluginFinds(const std::string& file, const char* section, const std::string& key, std::string& text)
{
    text = PluginText(file, section, key, "\x01");
    return text != "\x01" || PluginText(file, section, key, "\x02") != "\x02";
}

} // namespace

std::string PluginText(const std::string& file, const char* section, const std::string& key, const char* fallback)
{
    const std::wstring wideSection(section, section + strlen(section));
    const std::wstring wideKey(key.begin(), key.end());
    const std::wstring wideFallback(fallback, fallback + strlen(fallback));
    char value[10];
    ReadProfileText(Utf16(file).c_str(), wideSection.c_str(), wideKey.c_str(), wideFallback.c_str(), value,
                    sizeof value);
    return value;
}

PluginSettings ReadAsPlugin(const std::string& file)
{
    StoredSettings stored;
    ReadStoredSettings(Utf16(file).c_str(), stored);
    PluginSettings settings;
    settings.position = stored.position;
    settings.steps = stored.steps;
    settings.autoDrive = stored.autoDrive != 0;
    for (int slot = 1; slot <= 59; ++slot)
        settings.slots[slot] = stored.satPositions[slot];
    return settings;
}

std::vector<SettingsFinding> CheckSettingsFile(const std::string& file, std::string& problem)
{
    std::vector<SettingsFinding> findings;
    std::string text;
    problem = ReadWholeFile(file, text);
    if (problem.empty() && LooksLikeUtf16(text))
        problem = file + " is UTF-16 text, which the check does not read: save it as ANSI text, as the plug-in writes it";
    if (!problem.empty())
        return findings;
    std::vector<Line> lines = SplitLines(text);
    bool byteOrderMark = ByteOrderMarkLength(text) > 0;

    // The keys the plug-in reads: the line it takes each from, if any.
    struct Wanted {
        const char* section;
        std::string key;
        int slot;
    };
    std::vector<Wanted> wanted;
    for (const char* key : PARAMETER_KEYS)
        wanted.push_back(Wanted{ PARAMETERS, key, 0 });
    for (int slot = 1; slot <= 59; ++slot)
        wanted.push_back(Wanted{ SAT_POSITIONS, std::to_string(slot), slot });
    std::map<int, std::string> readAt;   // line index -> the text the plug-in gets from it
    std::map<int, int> slotAt;           // line index -> its slot
    std::map<std::string, int> takenAt;  // "section/key" -> line index it is read from
    for (const Wanted& w : wanted) {
        // The lines that give the key: where there is none, the plug-in
        // takes no line's value (and the file is not read again for it).
        std::vector<int> giving;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (!l.head && l.section >= 0 && SameText(lines[l.section].name, w.section) && SameText(l.name, w.key))
                giving.push_back(static_cast<int>(i));
        }
        std::string got;
        if (giving.empty() || !PluginFinds(file, w.section, w.key, got))
            continue;
        int at = giving.front();
        for (int i : giving) {
            const Line& l = lines[i];
            if (l.value.substr(0, got.size()) == got && (got.size() == 9 || l.value.size() == got.size())) {
                at = i;
                break;
            }
        }
        lines[at].read = true;
        readAt[at] = got;
        slotAt[at] = w.slot;
        takenAt[std::string(w.section) + "/" + w.key] = at;
    }

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.head) {
            if (!SameText(l.name, PARAMETERS) && !SameText(l.name, SAT_POSITIONS)) {
                Add(findings, l, l.text + ": the plug-in reads only [Parameters] and [SatPositions]: it does not "
                                          "read the lines of this section");
            } else if (l.repeat) {
                int read = 0, unread = 0;
                for (size_t j = i + 1; j < lines.size() && !lines[j].head; ++j)
                    (lines[j].read ? read : unread) += 1;
                std::string takes = unread == 0 ? "the plug-in reads the lines of both"
                                  : read == 0   ? "the plug-in reads only the first"
                                                : "the plug-in reads from this one only keys the first lacks";
                Add(findings, l, l.text + " comes a second time (the first is at line " + std::to_string(l.firstHead) +
                                     "): " + takes + "; write each key once, under one " + l.text);
            }
            continue;
        }
        if (l.section < 0) {
            bool parameter = false;
            for (const char* key : PARAMETER_KEYS)
                parameter = parameter || SameText(l.name, key);
            Add(findings, l, l.text + ": the plug-in does not read this line: it stands before any [section]; put it "
                                      "under " + (parameter ? "[Parameters]" : SlotOfKey(l.name) ? "[SatPositions]" : "its section"));
            continue;
        }
        const Line& head = lines[l.section];
        bool parameters = SameText(head.name, PARAMETERS);
        if (!parameters && !SameText(head.name, SAT_POSITIONS))
            continue; // said once, at the section's head
        if (l.read) {
            SettingsFinding finding = ValueFinding(l, readAt[static_cast<int>(i)], slotAt[static_cast<int>(i)]);
            if (!finding.what.empty())
                findings.push_back(finding);
            continue;
        }
        int slot = parameters ? 0 : SlotOfKey(l.name);
        bool known = slot > 0;
        for (const char* key : PARAMETER_KEYS)
            known = known || (parameters && SameText(l.name, key));
        std::string unread = l.text + ": the plug-in does not read this line: ";
        if (!known && parameters) {
            Add(findings, l, unread + "[Parameters] holds only Position, Steps and AutoDrive, each as KEY=VALUE");
            continue;
        }
        if (!known) {
            std::string digits = l.name;
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
            int meant = SlotOfKey(digits);
            if (meant > 0 && l.name.find_first_not_of("0123456789") == std::string::npos)
                Add(findings, l, unread + "it looks for slot " + digits + " as \"" + digits + "\", not \"" + Shown(l.name) +
                                     "\"; write " + digits + "=" + Shown(l.value));
            else
                Add(findings, l, unread + "it reads only the slots 1 to 59, each as SLOT=VALUE; use a free slot "
                                          "from 1 to 59");
            continue;
        }
        std::string key = parameters ? std::string(PARAMETERS) + "/" : std::string(SAT_POSITIONS) + "/";
        for (const char* k : PARAMETER_KEYS)
            if (parameters && SameText(l.name, k))
                key += k;
        if (!parameters)
            key += std::to_string(slot);
        auto taken = takenAt.find(key);
        if (taken != takenAt.end())
            Add(findings, l, unread + (parameters ? Shown(l.name) : "slot " + Shown(l.name)) + " is given twice, and it takes line " +
                                 std::to_string(lines[taken->second].number) + "'s (" + lines[taken->second].text +
                                 "); keep one of the two lines");
        else if (head.repeat)
            Add(findings, l, unread + "it stands in a second " + head.text + ", which the plug-in does not look into; "
                                 "move it under the first (line " + std::to_string(head.firstHead) + ")");
        else
            Add(findings, l, unread + "the profile functions do not find it" +
                                 (byteOrderMark ? " (the file starts with a UTF-8 byte-order mark: save it as ANSI text)" : ""));
    }

    // A satellite in two slots: Auto Drive only ever finds the lowest.
    std::map<unsigned, int> lowest; // satellite value -> its lowest slot
    PluginSettings settings = ReadAsPlugin(file);
    for (int slot = 1; slot <= 59; ++slot) {
        unsigned value = settings.slots[slot];
        auto at = takenAt.find(std::string(SAT_POSITIONS) + "/" + std::to_string(slot));
        if (value == NO_SATELLITE || at == takenAt.end())
            continue;
        auto first = lowest.find(value);
        if (first == lowest.end()) {
            lowest[value] = slot;
            continue;
        }
        const Line& l = lines[at->second];
        auto firstLine = takenAt.find(std::string(SAT_POSITIONS) + "/" + std::to_string(first->second));
        Add(findings, l, l.text + ": slot " + std::to_string(slot) + " holds " + SatelliteWithValue(static_cast<int>(value)) +
                             ", as slot " + std::to_string(first->second) + " does (line " +
                             std::to_string(lines[firstLine->second].number) + "): Auto Drive only ever goes to slot " +
                             std::to_string(first->second) + ", the lowest; write " + std::to_string(slot) +
                             "=9999, or link slot " + std::to_string(slot) + " to another satellite");
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const SettingsFinding& a, const SettingsFinding& b) { return a.line < b.line; });
    return findings;
}

std::vector<std::string> FindingLines(const std::vector<SettingsFinding>& findings)
{
    std::vector<std::string> lines;
    for (const SettingsFinding& f : findings)
        lines.push_back("line " + std::to_string(f.line) + ": " + f.what);
    return lines;
}

int LinesWithFindings(const std::vector<SettingsFinding>& findings, bool notesOnly)
{
    int lines = 0;
    for (size_t i = 0; i < findings.size();) {
        size_t next = i;
        bool note = true;
        for (; next < findings.size() && findings[next].line == findings[i].line; ++next)
            note = note && findings[next].note;
        lines += note == notesOnly ? 1 : 0;
        i = next;
    }
    return lines;
}
