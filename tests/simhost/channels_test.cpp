// The simulator's channel list files.
#include <gtest/gtest.h>

#include <algorithm>

#include "channels.h"

// ParseChannels answers with an error text, empty on success, and fills the vector it is given.
// Comments, blank lines and spaces round a name or value leave no trace. FindChannel ignores case
// but wants the whole name: "film night" finds "Film Night", while "Film" gives null.
TEST(ChannelList, ReadsNamesAndSatellitesWithComments)
{
    std::vector<Channel> channels;
    ASSERT_EQ("", ParseChannels("# mine\nNews Hour = 192\n\n  Film Night=130  # a comment\n", "my.txt", channels));
    ASSERT_EQ(2u, channels.size());
    EXPECT_EQ("News Hour", channels[0].name);
    EXPECT_EQ(192, channels[0].satellite);
    EXPECT_EQ(130, FindChannel(channels, "film night")->satellite);
    EXPECT_EQ(nullptr, FindChannel(channels, "Film"));
}

TEST(ChannelList, BadLinesAreNamedWithFileAndLine)
{
    std::vector<Channel> channels;
    EXPECT_EQ("my.txt:2: expected \"NAME = SATELLITE\", got \"Orphan\"", ParseChannels("A = 1\nOrphan\n", "my.txt", channels));
    // The tail shared by the three refused satellites below; each check adds the file and line in
    // front and the quoted value behind. 19.2 fails because it has neither E nor W and is no whole
    // number, 70000 because it is past 65535.
    const char* expected = "expected a satellite after '=': an orbital position from 0.0 to 180.0 degrees, E or W, to a "
                           "tenth (19.2E, 30.0W), or a satellite value from 0 to 65535; got ";
    EXPECT_EQ(std::string("my.txt:1: ") + expected + "\"19.2\"", ParseChannels("A = 19.2\n", "my.txt", channels));
    EXPECT_EQ(std::string("my.txt:1: ") + expected + "\"181.0E\"", ParseChannels("A = 181.0E\n", "my.txt", channels))
        << "the range of orbital positions is not named";
    EXPECT_EQ(std::string("my.txt:1: ") + expected + "\"70000\"", ParseChannels("A = 70000\n", "my.txt", channels));
    // Names that differ only in case count as the same channel; the message quotes the later
    // spelling and its line.
    EXPECT_EQ("my.txt:2: channel \"a\" is listed twice", ParseChannels("A = 1\na = 2\n", "my.txt", channels));
    EXPECT_EQ("my.txt: no channels in the list", ParseChannels("# nothing\n", "my.txt", channels));
}

TEST(ChannelList, SatellitesAreWrittenAsOrbitalPositionsOrRawValues)
{
    // A position becomes tenths of a degree counted eastward, so west is taken from 3600: 30.0W
    // gives 3600 - 300 = 3300, and 0.8 W gives 3592. 0.0W must wrap to 0, not 3600. The degree
    // sign may come as two UTF-8 bytes or as the single byte B0. The literal is split before E
    // because E is a hex digit and would be read into the \xB0 escape.
    const std::pair<const char*, long> taken[] = {
        { "19.2E", 192 }, { "19.2e", 192 }, { "13E", 130 }, { "30.0W", 3300 }, { "0.8 W", 3592 },
        { "0.0W", 0 },    { "180.0W", 1800 }, { "180E", 1800 }, { "192", 192 }, { "65535", 65535 },
        { "19.2\xC2\xB0" "E", 192 }, { "5.0\xB0W", 3550 },
    };
    for (const auto& t : taken) {
        // -1 is no value a satellite can have, so a call that succeeds without setting the result
        // still fails the comparison.
        long value = -1;
        EXPECT_TRUE(ParseSatellite(t.first, value)) << t.first;
        EXPECT_EQ(t.second, value) << t.first;
    }
    const char* refused[] = { "19.2", "19.25E", "180.1E", "-5", "70000", "E", ".5E", "1x2", "19.2EW", "" };
    for (const char* r : refused) {
        long value = -1;
        EXPECT_FALSE(ParseSatellite(r, value)) << r << " gave " << value;
    }
    std::vector<Channel> channels;
    ASSERT_EQ("", ParseChannels("Dec = 19.2E\nWest = 30.0W\n", "my.txt", channels));
    EXPECT_EQ(192, channels.at(0).satellite);
    EXPECT_EQ(3300, channels.at(1).satellite);
}

TEST(ChannelList, ByteOrderMarkIsSkippedBinaryLineIsNamedAnd9999IsWarned)
{
    std::vector<Channel> channels;
    EXPECT_EQ("", ParseChannels("\xEF\xBB\xBFNews = 192\n", "my.txt", channels));
    EXPECT_EQ("News", channels.at(0).name);
    // The length of 12 keeps six bytes of each line, so the second line ends with the text and not
    // with a line feed.
    std::string binary = std::string("A = 1\n\x7F" "ELF\x01\x01\x01\n", 12);
    EXPECT_EQ("my.txt:2: this line is not text (is the file a channel list?)", ParseChannels(binary, "my.txt", channels));
    std::vector<std::string> warnings;
    // 9999 is accepted with a warning, not refused: the parse still returns an empty error, and
    // only the first of the two channels is reported.
    EXPECT_EQ("", ParseChannels("Odd = 9999\nFine = 130\n", "my.txt", channels, &warnings));
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("my.txt:1: \"Odd\" has satellite value 9999, which marks slots without a satellite: this channel takes the "
              "dish to the first slot without one", warnings[0]);
}

TEST(ChannelList, DefaultListSpansSixSatellites)
{
    std::vector<Channel> channels = DefaultChannels();
    std::vector<uint16_t> satellites;
    for (const Channel& c : channels)
        if (std::find(satellites.begin(), satellites.end(), c.satellite) == satellites.end())
            satellites.push_back(c.satellite);
    EXPECT_EQ(6u, satellites.size());
    EXPECT_EQ(192, FindChannel(channels, "Alpha One")->satellite);
}

TEST(ChannelList, LinesEndAtLfCrLfOrACrAloneAsTheProfileFunctionsReadThem)
{
    std::vector<Channel> channels;
    // CR LF is one line end, not two, and the empty lines between the entries add no channel.
    ASSERT_EQ("", ParseChannels("A = 19.2E\rB = 13.0E\r\n\rC = 28.2E\n\nD = 9.0E\r", "my.txt", channels));
    ASSERT_EQ(4u, channels.size()) << "a CR alone did not end a line";
    EXPECT_EQ("B", channels[1].name);
    EXPECT_EQ(90, channels[3].satellite);
    EXPECT_EQ("my.txt:4: expected \"NAME = SATELLITE\", got \"Orphan\"",
              ParseChannels("A = 1\r\rB = 2\r\nOrphan\r", "my.txt", channels))
        << "lines are not counted as they end";
}

TEST(ChannelList, ALongListIsReadInOnePass)
{
    // 200,000 channels: a list read with a look back over the channels read
    // so far for each line would take many minutes (the test's time limit
    // catches it); one pass takes a moment.
    std::string text;
    // The remainder keeps each satellite value between 0 and 3599, within the accepted range.
    for (int i = 0; i < 200000; ++i)
        text += "Channel " + std::to_string(i) + " = " + std::to_string(i % 3600) + "\r\n";
    std::vector<Channel> channels;
    ASSERT_EQ("", ParseChannels(text, "big.txt", channels));
    EXPECT_EQ(200000u, channels.size());
    text += "channel 17 = 1\r\n";
    EXPECT_EQ("big.txt:200001: channel \"channel 17\" is listed twice", ParseChannels(text, "big.txt", channels));
}
