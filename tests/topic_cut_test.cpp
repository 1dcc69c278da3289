// The one definition of where a topic begins (format/topic_cut.h): the cut
// gives the same topics however its bytes are handed over, header_count
// counts what the check pass counts, and a help source's own count (the one
// the compile pass run ahead reserves room by) is the check pass's for a
// source read byte for byte.
#include "compiler/checker.h"
#include "compiler/driver_internal.h"
#include "compiler/source.h"
#include "format/topic_cut.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace qs;
namespace fs = std::filesystem;

namespace {

struct topic {
    bool named;
    std::string header; // the header line after its '.', as read
    std::string text;   // the first text byte and the rest
    bool operator==(const topic &) const = default;
};

// The topics of text (carriage returns already dropped), its bytes handed
// to the cut in parts of the given sizes in turn (0: all that is left), text
// taken at most `most` bytes at a time; or, with lines, in the pieces the
// check pass reads, through cut_take_line.
std::vector<topic> cut(const std::string &text, const std::vector<std::size_t> &parts, std::size_t most,
                       bool lines = false)
{
    std::vector<topic> topics;
    topic_cut state;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t at = 0, part = 0;
    auto begin = [&] {
        topics.push_back({state.named, state.named ? std::string(state.header, state.header_length) : "",
                          std::string(1, static_cast<char>(state.first_byte))});
    };
    while (at < text.size()) {
        std::size_t size = parts.empty() || parts[part % parts.size()] == 0
                               ? text.size() - at
                               : std::min(parts[part % parts.size()], text.size() - at);
        if (lines) {
            std::size_t line_feed = text.find('\n', at);
            size = std::min(line_feed == std::string::npos ? text.size() - at : line_feed + 1 - at,
                            static_cast<std::size_t>(markup_line_read));
        }
        ++part;
        for (std::size_t end = at + size; at < end;) {
            std::size_t taken;
            cut_event event = lines ? cut_take_line(&state, bytes + at, end - at, &taken)
                                    : cut_take(&state, bytes + at, end - at, most, &taken);
            switch (event) {
            case cut_event::topic:
                begin();
                break;
            case cut_event::text:
                EXPECT_LE(taken, most);
                topics.back().text.append(text, at, taken);
                break;
            case cut_event::header:
            case cut_event::none:
                break;
            }
            at += taken;
        }
    }
    if (cut_end(&state) == cut_event::topic)
        begin();
    EXPECT_EQ(state.phase, cut_phase::ended);
    return topics;
}

} // namespace

TEST(TopicCut, CutsTopicsAtHeaderLinesHoweverTheBytesCome)
{
    const std::string long_header = std::string(79, 'H');
    const struct {
        std::string source;
        std::vector<topic> topics;
    } cases[] = {
        {"", {}},
        {"x", {{false, "", "x"}}},
        {"pre\n.A\nx\n", {{false, "", "pre\n"}, {true, "A\n", "x\n"}}},
        {".KEYS  all the keys\ntext\n", {{true, "KEYS  all the keys\n", "text\n"}}},
        {".A", {{true, "A", "\n"}}}, // a header line that ends the source
        {".", {{true, "", "\n"}}},
        {".A\n", {{true, "A\n", "\n"}}},
        {".A\nx\n.B\n", {{true, "A\n", "x\n"}, {true, "B\n", "\n"}}},
        {".A\n.B\nx\n", {{true, "A\n", ".B\nx\n"}}}, // the first text byte is no line start
        {".A\n\n.B\nx\n", {{true, "A\n", "\n.B\nx\n"}}},
        {".A\n\n\n.B\nx\n", {{true, "A\n", "\n\n"}, {true, "B\n", "x\n"}}},
        {"x\n.A\n\n.B\ny\n", {{false, "", "x\n"}, {true, "A\n", "\n.B\ny\n"}}},
        {"\n.A\nx", {{false, "", "\n.A\nx"}}}, // the unnamed topic's first byte too
        {"..\n.\n..", {{true, ".\n", ".\n"}, {true, ".", "\n"}}},
        {"." + long_header + "rest\n.B\n", {{true, long_header, "rest\n"}, {true, "B\n", "\n"}}},
        {"." + long_header, {{true, long_header, "\n"}}},
        {"." + long_header + "\n", {{true, long_header, "\n"}}}, // the line feed is the first text byte
        {std::string(".A\na\0b\n.B\nlast line\nno line feed", 32),
         {{true, "A\n", std::string("a\0b\n", 4)}, {true, "B\n", "last line\nno line feed"}}},
    };
    const std::vector<std::vector<std::size_t>> partings = {{}, {1}, {2}, {3, 1}, {16, 5}, {79}, {80}};
    for (const auto &c : cases) {
        for (const auto &parts : partings)
            for (std::size_t most : {SIZE_MAX, std::size_t{1}, std::size_t{3}, std::size_t{16}})
                EXPECT_TRUE(cut(c.source, parts, most) == c.topics)
                    << "'" << c.source << "', parts of " << (parts.empty() ? 0 : parts[0]) << ", at most " << most;
        EXPECT_TRUE(cut(c.source, {}, SIZE_MAX, true) == c.topics) << "'" << c.source << "' in lines";
    }
}

// Text taken at most 0 bytes at a time is still cut where a header begins.
TEST(TopicCut, NoTextAtAllStillMeetsAHeader)
{
    topic_cut state;
    const unsigned char source[] = ".A\nx\n.B\n";
    std::size_t at = 0, taken;
    EXPECT_EQ(cut_take(&state, source, sizeof source - 1, 0, &taken), cut_event::header);
    at += taken;
    EXPECT_EQ(cut_take(&state, source + at, sizeof source - 1 - at, 0, &taken), cut_event::none);
    at += taken;
    EXPECT_EQ(cut_take(&state, source + at, sizeof source - 1 - at, 0, &taken), cut_event::topic);
    at += taken;
    EXPECT_EQ(cut_take(&state, source + at, sizeof source - 1 - at, 0, &taken), cut_event::text);
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(cut_take(&state, source + at, sizeof source - 1 - at, 5, &taken), cut_event::text);
    EXPECT_EQ(taken, 1u); // the line feed before ".B"
    at += taken;
    EXPECT_EQ(cut_take(&state, source + at, sizeof source - 1 - at, 0, &taken), cut_event::header);
}

TEST(TopicCut, HeaderLineCutShort)
{
    auto header_of = [](const std::string &source) {
        topic_cut state;
        const auto *bytes = reinterpret_cast<const unsigned char *>(source.data());
        for (std::size_t at = 0, taken; at < source.size(); at += taken)
            if (cut_take(&state, bytes + at, source.size() - at, SIZE_MAX, &taken) == cut_event::topic)
                return cut_header_cut_short(&state);
        cut_end(&state);
        return cut_header_cut_short(&state);
    };
    EXPECT_FALSE(header_of(".A\nx"));
    EXPECT_FALSE(header_of("." + std::string(78, 'N') + "\nx"));
    EXPECT_FALSE(header_of("." + std::string(77, 'N') + "\nx"));
    EXPECT_TRUE(header_of("." + std::string(79, 'N') + "\nx"));
    EXPECT_TRUE(header_of("." + std::string(79, 'N')));
    EXPECT_FALSE(header_of("x\n"));
}

// Where a header line would begin in a topic's text: a '.' after a line
// feed, the first byte never counting as one.
TEST(TopicCut, HeaderInTextAsTheCutFindsIt)
{
    uint32_t seed = 5;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    const char alphabet[] = {'\n', '.', 'a'};
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (std::size_t n = next() % 60; n > 0; --n)
            text += alphabet[next() % sizeof alphabet];
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
        std::vector<std::size_t> expected, found;
        for (std::size_t i = 2; i < text.size(); ++i)
            if (text[i] == '.' && text[i - 1] == '\n')
                expected.push_back(i);
        for (std::size_t i = cut_header_in_text(bytes, text.size(), 1); i < text.size();
             i = cut_header_in_text(bytes, text.size(), i + 1))
            found.push_back(i);
        ASSERT_EQ(found, expected) << "'" << text << "'";
        // The topic the cut gives for that text after a header line ends at
        // the first, however the text is handed over.
        std::vector<topic> topics = cut(".T\n" + text, {}, SIZE_MAX);
        EXPECT_TRUE(cut(".T\n" + text, {1}, 2) == topics) << "'" << text << "'";
        EXPECT_TRUE(cut(".T\n" + text, {}, SIZE_MAX, true) == topics) << "'" << text << "' in lines";
        if (!text.empty()) {
            ASSERT_FALSE(topics.empty());
            std::size_t end = expected.empty() ? text.size() : expected[0];
            EXPECT_EQ(topics[0].text, text.substr(0, end)) << "'" << text << "'";
        }
    }
}

TEST(HeaderCount, PiecesThatBeginWithAFullStop)
{
    const std::pair<std::string, long> cases[] = {
        {"", 0},
        {".", 1},
        {".A\n.B\nx\n.C", 3},
        {"x.\n", 0},
        {"\r.A\n", 1}, // a dropped carriage return
        {"\n\r\r.A\n", 1},
        {std::string(79, 'x') + ".A\n", 1}, // the second piece of a long line
        {std::string(78, 'x') + ".A\n", 0},
        {std::string(78, 'x') + "\r\r.A\n", 0},
        {std::string(78, 'x') + "\n.A\n", 1},
        {std::string(158, 'x') + ".", 1},
        {"." + std::string(78, 'x') + ".", 2},
        {std::string(40, 'x') + std::string(39, '\r') + std::string(39, 'y') + ".", 1},
    };
    for (const auto &[text, count] : cases) {
        header_count whole;
        whole.add(reinterpret_cast<const unsigned char *>(text.data()), text.size());
        EXPECT_EQ(whole.count, count) << "'" << text << "'";
    }
}

// The check pass's count, header_count over the pieces it reads, and the
// source's own count over its bytes, for sources read byte for byte:
// carriage returns anywhere, long lines whose later pieces begin with '.',
// a Ctrl-Z, bytes above 127 that are no UTF-8.
TEST(HeaderCount, SourceCountIsTheCheckPassCount)
{
    fs::path dir = scratch_directory("qs_topic_cut_test");
    ASSERT_FALSE(dir.empty());
    fs::path path = dir / "help.src";
    uint32_t seed = 31;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    const std::string pieces[] = {".T\n",
                                  "text\n",
                                  "\r\n",
                                  "\r",
                                  ".\r\n",
                                  std::string(79, 'x'),
                                  std::string(78, 'y'),
                                  "\n",
                                  ". x\n",
                                  "\x82\xFF",
                                  "~K~\n",
                                  std::string(200, 'z'),
                                  "."};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (std::size_t n = next() % 400; n > 0; --n)
            text += pieces[next() % std::size(pieces)];
        if (round % 20 == 0)
            text += "\x1a.AFTER\n"; // nothing after a Ctrl-Z is read
        write_file(path, text);
        static source_file source;
        ASSERT_TRUE(source_open(&source, path.c_str()));
        ASSERT_EQ(source.encoding, source_bytes);
        long own = source.headers;
        check_reset();
        uint32_t checked = 0;
        testing::internal::CaptureStdout();
        check_pass(&source, &checked);
        testing::internal::GetCapturedStdout();
        source_close(&source);
        ASSERT_EQ(own, static_cast<long>(checked)) << "round " << round;
    }
    fs::remove_all(dir);
}
