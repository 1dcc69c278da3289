// The byte scanners of format/scan.h: the portable version of each, the SSE2
// one where the build has it, and a plain reference written out here give
// the same results, on a table of inputs (every length up to a few blocks of
// sixteen bytes, each special byte at every position, the bytes ending at
// the end of their buffer) and on random inputs. Every input lies in a heap
// block of exactly its length, so the sanitizer build finds a read past it.
#include "format/markup.h"
#include "format/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace qs;

namespace {

// ---- References: the definitions, a byte at a time ----

std::size_t reference_header_break(const unsigned char *bytes, std::size_t n)
{
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (bytes[i] == '\n' && bytes[i + 1] == '.')
            return i;
    return n;
}

std::size_t reference_plain_line(const unsigned char *line, std::size_t available, std::size_t most)
{
    for (std::size_t i = 0; i < available && i <= most; ++i) {
        if (line[i] == '\n')
            return i + 1;
        if (line[i] == '~' || line[i] == 0 || line[i] == '\t')
            return 0;
    }
    return 0;
}

bool reference_all_ascii(const unsigned char *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

std::size_t reference_line_feeds(const unsigned char *bytes, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += bytes[i] == '\n';
    return count;
}

// The pieces as source_read_line cuts the bytes with their carriage returns
// taken out: at most 79 characters, up to and including a line feed.
std::size_t reference_header_pieces(const unsigned char *bytes, std::size_t n, unsigned *column)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != '\r')
            text += static_cast<char>(bytes[i]);
    std::size_t count = 0;
    unsigned at = *column;
    for (char c : text) {
        if (at == 0 && c == '.')
            ++count;
        ++at;
        if (c == '\n' || at == static_cast<unsigned>(markup_line_read))
            at = 0;
    }
    *column = at;
    return count;
}

// An input in a heap block of its own length.
struct input {
    std::vector<unsigned char> bytes;
    explicit input(const std::string &text) : bytes(text.begin(), text.end()) {}
    const unsigned char *data() const { return bytes.empty() ? nullptr : bytes.data(); }
    std::size_t size() const { return bytes.size(); }
};

// Every version of every scanner against the reference, for one input.
void expect_all_agree(const std::string &text, const std::string &label)
{
    SCOPED_TRACE(label);
    input in(text);
    const unsigned char *p = in.data();
    std::size_t n = in.size();
    if (n == 0) { // no bytes at all: a buffer that is not there
        static const unsigned char none[1] = {0};
        p = none;
    }

    std::size_t header_break = reference_header_break(p, n);
    EXPECT_EQ(scan_portable::header_break(p, n), header_break);
    EXPECT_EQ(scan_header_break(p, n), header_break);

    for (std::size_t most : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                             std::size_t{65}, std::size_t{78}, n, SIZE_MAX - 1}) {
        std::size_t plain = reference_plain_line(p, n, most);
        EXPECT_EQ(scan_portable::plain_line(p, n, most), plain) << "most " << most;
        EXPECT_EQ(scan_plain_line(p, n, most), plain) << "most " << most;
    }

    bool ascii = reference_all_ascii(p, n);
    EXPECT_EQ(scan_portable::all_ascii(p, n), ascii);
    EXPECT_EQ(scan_all_ascii(p, n), ascii);

    std::size_t feeds = reference_line_feeds(p, n);
    EXPECT_EQ(scan_portable::line_feeds(p, n), feeds);
    EXPECT_EQ(scan_line_feeds(p, n), feeds);

    for (unsigned start : {0u, 1u, 15u, 62u, 63u, 64u, 77u, 78u}) {
        unsigned expected_column = start, portable_column = start, chosen_column = start;
        std::size_t pieces = reference_header_pieces(p, n, &expected_column);
        EXPECT_EQ(scan_portable::header_pieces(p, n, &portable_column), pieces) << "column " << start;
        EXPECT_EQ(portable_column, expected_column) << "column " << start;
        EXPECT_EQ(scan_header_pieces(p, n, &chosen_column), pieces) << "column " << start;
        EXPECT_EQ(chosen_column, expected_column) << "column " << start;
    }

#if defined(__SSE2__)
    EXPECT_EQ(scan_sse2::header_break(p, n), header_break);
    for (std::size_t most : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                             std::size_t{65}, std::size_t{78}, n, SIZE_MAX - 1})
        EXPECT_EQ(scan_sse2::plain_line(p, n, most), reference_plain_line(p, n, most)) << "most " << most;
    EXPECT_EQ(scan_sse2::all_ascii(p, n), ascii);
    EXPECT_EQ(scan_sse2::line_feeds(p, n), feeds);
    for (unsigned start : {0u, 1u, 15u, 62u, 63u, 64u, 77u, 78u}) {
        unsigned expected_column = start, column = start;
        std::size_t pieces = reference_header_pieces(p, n, &expected_column);
        EXPECT_EQ(scan_sse2::header_pieces(p, n, &column), pieces) << "column " << start;
        EXPECT_EQ(column, expected_column) << "column " << start;
    }
#endif
}

} // namespace

// One special byte or pair at every position of inputs of every length up
// to four blocks of sixteen and a bit, and around two windows of 64, so that
// each falls at a block's or window's start, middle and end, straddles two,
// and ends the buffer.
TEST(Scanners, EverySpecialByteAtEveryPositionAndLength)
{
    const std::string marks[] = {"\n",    ".",    "\n.", "~", std::string(1, '\0'), "\r", "\x80", "\xFF", "\r\n",
                                 "\n\r.", "\n\n", ".\n", "\t"};
    for (std::size_t n = 0; n <= 135; n = n == 70 ? 120 : n + 1) {
        expect_all_agree(std::string(n, 'a'), "plain, length " + std::to_string(n));
        for (const std::string &mark : marks)
            for (std::size_t at = 0; at + mark.size() <= n; ++at) {
                std::string text(n, 'a');
                text.replace(at, mark.size(), mark);
                expect_all_agree(text, "mark at " + std::to_string(at) + " of " + std::to_string(n));
            }
    }
}

// Lines of every length around a piece's 79 characters, with and without
// carriage returns, full stops where a long line's next piece begins, and
// lines that end where the bytes end.
TEST(Scanners, LinesAroundAPieceLong)
{
    for (std::size_t length = 60; length <= 170; ++length)
        for (std::size_t dot : {std::size_t{0}, std::size_t{78}, std::size_t{79}, std::size_t{80}, std::size_t{158}}) {
            std::string line(length, 'x');
            if (dot < length)
                line[dot] = '.';
            expect_all_agree(line + "\n" + line,
                             "line of " + std::to_string(length) + ", '.' at " + std::to_string(dot));
            expect_all_agree(".a\n" + line + "\n.b\n", "between headers, " + std::to_string(length));
            std::string crs = line;
            for (std::size_t i = 5; i < crs.size(); i += 7)
                crs[i] = '\r';
            expect_all_agree(crs + "\r\n." + crs, "carriage returns, " + std::to_string(length));
        }
}

// More line feeds than the SSE2 count adds up in one round (255 blocks).
TEST(Scanners, LongRunsOfLineFeeds)
{
    for (std::size_t n :
         {std::size_t{4079}, std::size_t{4080}, std::size_t{4081}, std::size_t{4096}, std::size_t{9000}}) {
        expect_all_agree(std::string(n, '\n'), "line feeds " + std::to_string(n));
        expect_all_agree(std::string(n, '.'), "full stops " + std::to_string(n));
    }
    std::string text;
    while (text.size() < 20000)
        text += ".T\n\n" + std::string(text.size() % 97, 'w') + "\r\n";
    expect_all_agree(text, "a long source");
}

// Random bytes, most of them the ones the scanners look for.
TEST(Scanners, RandomInputs)
{
    const unsigned char alphabet[] = {'\n', '\n', '\n', '.', '.', '~', 0x00, '\r', 'a', 'a', 'a', ' ', 0x80, 0xFF};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int round = 0; round < 4000; ++round) {
        std::size_t n = next() % (round % 10 == 0 ? 400 : 70);
        std::string text;
        // Some inputs mostly letters, with long lines; some mostly marks.
        bool sparse = next() % 2 == 0;
        for (std::size_t i = 0; i < n; ++i)
            text += static_cast<char>(sparse && next() % 8 != 0 ? 'a' : alphabet[next() % sizeof alphabet]);
        expect_all_agree(text, "round " + std::to_string(round));
        if (testing::Test::HasFailure())
            return;
    }
}

// A count over bytes handed over in pieces is the count over all of them.
TEST(Scanners, HeaderPiecesCarryTheirColumnAcrossCalls)
{
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    const char alphabet[] = {'\n', '.', '.', 'x', 'x', 'x', 'x', '\r'};
    for (int round = 0; round < 600; ++round) {
        // Lines of every length, with and without carriage returns.
        std::string text;
        std::size_t n = next() % 3000;
        unsigned line_feeds = 1 + round % 150, returns = round % 3 == 0 ? 0 : 1 + round % 40;
        for (std::size_t i = 0; i < n; ++i) {
            char c = alphabet[next() % sizeof alphabet];
            if (c == '\n' && next() % line_feeds != 0)
                c = 'x';
            if (c == '\r' && (returns == 0 || next() % returns != 0))
                c = 'x';
            text += next() % 97 == 0 ? '\n' : c;
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
        unsigned whole_column = 0, expected_column = 0;
        std::size_t whole = scan_header_pieces(bytes, text.size(), &whole_column);
        ASSERT_EQ(whole, reference_header_pieces(bytes, text.size(), &expected_column)) << "round " << round;
        ASSERT_EQ(whole_column, expected_column) << "round " << round;
        unsigned column = 0;
        std::size_t sum = 0;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t part = std::min<std::size_t>(text.size() - at, next() % 40);
            sum += scan_header_pieces(bytes + at, part, &column);
            at += part;
        }
        ASSERT_EQ(sum, whole) << "round " << round;
        ASSERT_EQ(column, whole_column) << "round " << round;
    }
}
