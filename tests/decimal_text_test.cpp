// The settings file's decimal texts, converted as the plug-in converts them,
// also after the host has set a locale in which more characters count as
// white space (the C runtime is the host's too).
#include <ctype.h>
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/decimal_text.h"

namespace {

struct DecimalCase {
    const char* text;
    int32_t value;
};

const DecimalCase CASES[] = {
    { " 12", 12 }, { "\t12", 12 }, { "\n12", 12 }, { "\v12", 12 }, { "\f12", 12 }, { "\r12", 12 },
    { " \t\n\v\f\r-7", -7 }, { "+12", 12 }, { "-1", -1 }, { "12abc", 12 }, { "007", 7 }, { "999999999", 999999999 },
    { "", 0 }, { "abc", 0 }, { "+", 0 }, { "+ 5", 0 }, { "- 5", 0 }, { "++5", 0 }, { "\xA0" "5", 0 }, { " \xA0" "5", 0 },
};

class HostLocale {
public:
    explicit HostLocale(const char* name) : m_set(setlocale(LC_ALL, name) != nullptr) {}
    ~HostLocale() { setlocale(LC_ALL, "C"); }
    bool Set() const { return m_set; }

private:
    bool m_set;
};

void ExpectEveryCase(const char* locale)
{
    for (const DecimalCase& c : CASES)
        EXPECT_EQ(c.value, DecimalValue(c.text)) << "\"" << c.text << "\" in the locale " << locale;
}

} // namespace

TEST(DecimalText, SkipsSixWhiteSpaceCharactersThenOneSignThenDigits)
{
    ExpectEveryCase("C");
}

TEST(DecimalText, SkipsNoMoreAfterTheHostSetsALocaleWithMoreWhiteSpace)
{
    HostLocale locale("English_United States.1252");
    ASSERT_TRUE(locale.Set()) << "the platform has no code page 1252 locale";
    // The hazard is real here: the C runtime now skips the no-break space.
    ASSERT_NE(0, isspace(0xA0)) << "the no-break space is no white space in this locale";
    ASSERT_EQ(5, strtol("\xA0" "5", nullptr, 10));
    ExpectEveryCase("English_United States.1252");
}
