// The settings text with the plug-in's values written into it, as the
// profile functions find and write keys, every other byte kept; and a
// value read cut to its buffer in a code page of two-byte characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "scratch_dir.h"
#include "settings/profile_text.h"

namespace {

// Position 5, Steps 1, slot 1 linked to 192.
const ProfileValue VALUES[] = {
    { L"Parameters", L"Position", L"5" },
    { L"Parameters", L"Steps", L"1" },
    { L"SatPositions", L"1", L"0192" },
};
const size_t COUNT = sizeof VALUES / sizeof VALUES[0];

struct EditCase {
    const char* title;
    std::string old;
    std::string edited; // empty: the text stays as it is
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.title; }

const char WHOLE[] = "[Parameters]\r\nPosition=5\r\nSteps=1\r\n[SatPositions]\r\n1=0192\r\n";

// A changed value replaces all that follows the equals sign, blanks too: "POSITION = 3 " becomes
// "POSITION =5", the name left as it was. Missing keys go into a section that exists, missing
// sections to the end, with the line ends the text already uses: after "[Mine]\nkey=value" a \n
// closes the last line and the new lines end in \n.
const EditCase EDIT_CASES[] = {
    { "NoTextGetsEverySectionAndKey", "", WHOLE },
    { "WhatReadsAsTheValuesStays", WHOLE, "" },
    { "BlanksAroundValuesAreNoChange", "[Parameters]\r\nPosition = 5 \r\nSteps=1\r\n[SatPositions]\r\n1=\t0192\r\n", "" },
    { "ValueReplacedAfterTheEqualsSignNamesFoundInAnyCaseAndBlanks",
      "[ parameters ]\r\n  POSITION = 3 \r\nsteps=1\r\n[SatPositions]\r\n1=0192\r\n",
      "[ parameters ]\r\n  POSITION =5\r\nsteps=1\r\n[SatPositions]\r\n1=0192\r\n" },
    { "MissingKeyAfterItsSectionsLastLineBeforeBlankLines",
      "[Parameters]\r\nSteps=1\r\n\r\n[SatPositions]\r\n1=0192\r\n",
      "[Parameters]\r\nSteps=1\r\nPosition=5\r\n\r\n[SatPositions]\r\n1=0192\r\n" },
    { "MissingSectionsAtTheEndTheLastLineEndedFirst", "[Mine]\nkey=value",
      "[Mine]\nkey=value\n[Parameters]\nPosition=5\nSteps=1\n[SatPositions]\n1=0192\n" },
    { "KeyWithoutEqualsSignGetsOne", "[Parameters]\r\nPosition\r\nSteps=1\r\n[SatPositions]\r\n1=0192\r\n", WHOLE },
    { "OnlyTheFirstSectionOfANameAndTheFirstLineOfAKey",
      "[Parameters]\r\nSteps=1\r\nSteps=7\r\n[SatPositions]\r\n1=0192\r\n[Parameters]\r\nPosition=5\r\n",
      "[Parameters]\r\nSteps=1\r\nSteps=7\r\nPosition=5\r\n[SatPositions]\r\n1=0192\r\n[Parameters]\r\nPosition=5\r\n" },
    { "LinesBeforeAnySectionAndCommentsAreNoKeys",
      "Position=5\r\n[Parameters]\r\n;Position=5\r\nSteps=1\r\n[SatPositions]\r\n1=0192\r\n",
      "Position=5\r\n[Parameters]\r\n;Position=5\r\nSteps=1\r\nPosition=5\r\n[SatPositions]\r\n1=0192\r\n" },
    { "TextAfterAValueIsPartOfIt", "[Parameters]\r\nPosition=5 ; here\r\nSteps=1\r\n[SatPositions]\r\n1=0192\r\n", WHOLE },
    { "MissingSectionNotMixedWithTheLastSectionsKeys", "[SatPositions]\r\n2=0130",
      "[SatPositions]\r\n2=0130\r\n1=0192\r\n[Parameters]\r\nPosition=5\r\nSteps=1\r\n" },
    { "Utf8ByteOrderMarkKept", "\xEF\xBB\xBF[Parameters]\r\nPosition=3\r\nSteps=1\r\n[SatPositions]\r\n1=0192\r\n",
      std::string("\xEF\xBB\xBF") + WHOLE },
    { "LinesEndingInACrAloneAreLinesAndNewOnesEndSo", "[Parameters]\rPosition=3\rSteps=1\r[Mine]\rk=v",
      "[Parameters]\rPosition=5\rSteps=1\r[Mine]\rk=v\r[SatPositions]\r1=0192\r" },
    { "Utf16WrittenInUtf16", Utf16LeFile("[Parameters]\r\nPosition=3\r\n"), Utf16LeFile(WHOLE) },
};

// Instantiated with the prefix Texts, this suite is called Texts/ProfileTextEdit, so the plain
// TEST of the same name below, which has another fixture class, does not clash with it.
class ProfileTextEdit : public testing::TestWithParam<EditCase> {};

} // namespace

TEST_P(ProfileTextEdit, WritesOnlyWhatDiffers)
{
    const EditCase& c = GetParam();
    ProfileText text = {};
    ASSERT_TRUE(EditedProfileText(c.old.data(), c.old.size(), VALUES, COUNT, text));
    // A true result with null bytes means that there is nothing to write, and nothing to free
    // either.
    if (c.edited.empty()) {
        EXPECT_EQ(nullptr, text.bytes) << "a text that says it all already was changed";
        return;
    }
    ASSERT_NE(nullptr, text.bytes);
    // The new text comes in a block of the process heap that the caller has to free, so it is
    // copied and released before a check can fail.
    const std::string edited(text.bytes, text.size);
    HeapFree(GetProcessHeap(), 0, text.bytes);
    EXPECT_EQ(c.edited, edited);
    // Counts the bytes that both texts share from the start. text.from may be lower but not
    // higher: in the byte order mark case the old 3 and the new 5 stand at offset 3 + 14 + 9 = 26,
    // so anything up to 26 passes.
    size_t same = 0;
    while (same < c.old.size() && same < edited.size() && c.old[same] == edited[same])
        ++same;
    EXPECT_LE(text.from, same) << "the text differs before the byte it says it first differs at";
}

// gtest takes only letters, digits and underscores in these names and wants each one unique, so
// the titles have to keep to that.
INSTANTIATE_TEST_SUITE_P(Texts, ProfileTextEdit, testing::ValuesIn(EDIT_CASES),
                         [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.title); });

// Refusal is a false result, which keeps it apart from the true one with null bytes that means no
// change.
TEST(ProfileTextEdit, Utf16WithItsHighBytesFirstIsNotWritten)
{
    const std::string old = "\xFE\xFF\0[\0P";
    ProfileText text = {};
    EXPECT_FALSE(EditedProfileText(old.data(), old.size(), VALUES, COUNT, text));
    EXPECT_EQ(nullptr, text.bytes);
}

// In code page 932 each of these characters takes two bytes: nine of them
// are cut to nine bytes, the last one in half, and nothing is written past
// the buffer of ten.
TEST(CodePageText, ValueOfTwoByteCharactersIsCutToItsBuffer)
{
    CPINFO info;
    if (!GetCPInfo(932, &info))
        GTEST_SKIP() << "code page 932 is not there";
    const WCHAR nine[] = L"\u8A2D\u5B9A\u8A2D\u5B9A\u8A2D\u5B9A\u8A2D\u5B9A\u8A2D";
    char expected[32];
    // Nine characters of two bytes and the closing zero, which is counted because the length is
    // given as -1: 9 * 2 + 1 = 19.
    ASSERT_EQ(19, WideCharToMultiByte(932, 0, nine, -1, expected, sizeof expected, nullptr, nullptr));
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    CodePageText(nine, 932, buffer, 10);
    // Nine bytes are four whole characters and the first byte of the fifth. Byte ten has to be the
    // zero, or the string would run on into the '#' bytes.
    EXPECT_EQ(std::string(expected, 9), std::string(buffer)) << "not cut to the first nine bytes";
    EXPECT_EQ(std::string(6, '#'), std::string(buffer + 10, 6)) << "written past the buffer of ten";
}
