// The help file reader: topic index loading and lookup, and the LZW decoder,
// on hand-made byte fixtures, on files written with the compiler's encoder,
// and on files that qsmake writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/reader.h"
#include "engine/reader_internal.h"
#include "format/alloc.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "screen/console.h"
#include "screen/window.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"

using namespace qs;

namespace {

using bytes = std::vector<uint8_t>;

class ReaderTest : public LibraryTest {
protected:
    std::string write_file(const std::string &name, const bytes &content)
    {
        std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(content.size()));
        return path;
    }
};

// The two-topic file of the help file layout: INDEX (abab LF) and SETUP (aaaa LF).
bytes two_topic_file()
{
    bytes file(72, 0);
    std::memcpy(&file[0], "INDEX", 5);
    file[0x14] = 0x48;
    std::memcpy(&file[0x18], "SETUP", 5);
    file[0x2C] = 0x51;
    bytes index = {0x06, 0x10, 0x62, 0x10, 0x00, 0x0A, 0xFF, 0xF0, 0x00};
    bytes setup = {0x06, 0x11, 0x00, 0x06, 0x10, 0x0A, 0xFF, 0xF0, 0x00};
    file.insert(file.end(), index.begin(), index.end());
    file.insert(file.end(), setup.begin(), setup.end());
    return file;
}

bytes record(const char *name, uint32_t offset)
{
    bytes r(topic_record_size, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    for (int i = 0; i < 4; ++i)
        r[20 + i] = static_cast<uint8_t>(offset >> (8 * i));
    return r;
}

bytes concat(std::initializer_list<bytes> parts)
{
    bytes all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Packs 12-bit codes most significant bit first, then the flush code's tail.
bytes pack_codes(const std::vector<int> &codes)
{
    bytes out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= static_cast<uint32_t>(code & 0xFFF) << (20 - count);
        count += 12;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(bits >> 24));
            bits <<= 8;
            count -= 8;
        }
    };
    for (int c : codes)
        put(c);
    put(0);
    return out;
}

bytes first_bytes(const bytes &all, std::size_t count) { return bytes(all.begin(), all.begin() + count); }

std::string text_of(const std::vector<uint8_t> &buffer)
{
    return std::string(reinterpret_cast<const char *>(buffer.data()));
}

// Expands the topic at offset of the open file, reporting a broken stream.
help_result expand_at(std::FILE *file, long offset, std::vector<uint8_t> *text)
{
    text->assign(markup_text_buffer, 0xAA);
    std::fseek(file, offset, SEEK_SET);
    return lzw_expand_topic(file, text->data());
}

// What the display's buffer holds for a text: its first 9999 bytes, then zeros.
std::vector<uint8_t> expected_buffer(const std::string &text)
{
    std::vector<uint8_t> buffer(markup_text_buffer, 0);
    std::size_t n = std::min<std::size_t>(text.size(), markup_text_buffer - 1);
    std::memcpy(buffer.data(), text.data(), n);
    return buffer;
}

// Expands every topic of the loaded index, in a shuffled order, and compares.
void expect_round_trip(const std::string &path, const std::vector<topic_text> &topics, unsigned seed)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::size_t> order(topics.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::vector<uint8_t> text;
    for (std::size_t i : order) {
        auto offset = topic_find(topics[i].name.c_str());
        ASSERT_TRUE(offset.has_value()) << topics[i].name;
        ASSERT_EQ(expand_at(file, static_cast<long>(*offset), &text), help_result::ok) << topics[i].name;
        ASSERT_TRUE(text == expected_buffer(topics[i].text)) << "topic " << topics[i].name;
    }
    std::fclose(file);
}

} // namespace

// ---- Topic index ----

TEST_F(ReaderTest, TwoTopicFileFindsNamesInAnyCase)
{
    std::string path = write_file("two.hlp", two_topic_file());
    ASSERT_EQ(two_topic_file().size(), 90u);
    ASSERT_EQ(topic_index_load(path.c_str()), help_result::ok);
    for (const char *name : {"index", "Index", "INDEX", "iNdEx"})
        EXPECT_EQ(topic_find(name), std::optional<uint32_t>(72)) << name;
    EXPECT_EQ(topic_find("setup"), std::optional<uint32_t>(81));
    EXPECT_EQ(topic_find("SETUPS"), std::nullopt);
    EXPECT_EQ(topic_find("SETU"), std::nullopt);
    // Newest first: the head is the last record of the file.
    ASSERT_NE(topic_index_head(), nullptr);
    EXPECT_STREQ(topic_index_head()->name, "SETUP");
    EXPECT_EQ(con_headless_clock(), 0u) << "no message box on a good header";
}

TEST_F(ReaderTest, WantedNameIsNotChanged)
{
    std::string path = write_file("two.hlp", two_topic_file());
    ASSERT_EQ(topic_index_load(path.c_str()), help_result::ok);
    char wanted[] = "setup";
    EXPECT_TRUE(topic_find(wanted).has_value());
    EXPECT_STREQ(wanted, "setup");
}

TEST_F(ReaderTest, BrokenHeadersShowErrorReadingHeaderAndLeaveTheIndexEmpty)
{
    struct header_case {
        const char *what;
        bytes content;
    };
    // Each is damaged; the caller, not the loader, tells the user.
    const header_case cases[] = {
        {"empty file", {}},
        {"cut inside the first record", first_bytes(record("INDEX", 48), 10)},
        {"cut inside the terminator", concat({record("INDEX", 48), bytes(12, 0)})},
        {"no terminator", concat({record("INDEX", 72), record("SETUP", 81)})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A successful load first, so that the failure must also drop it.
        std::string good = write_file("good.hlp", two_topic_file());
        ASSERT_EQ(topic_index_load(good.c_str()), help_result::ok);
        unsigned long before = con_headless_clock();
        std::string path = write_file("bad.hlp", c.content);
        EXPECT_EQ(topic_index_load(path.c_str()), help_result::damaged);
        EXPECT_EQ(topic_index_head(), nullptr);
        EXPECT_EQ(topic_find("INDEX"), std::nullopt);
        EXPECT_EQ(con_headless_clock() - before, 0u);
        EXPECT_EQ(win_top(), nullptr);
    }
}

TEST_F(ReaderTest, MissingFileFailsSilently)
{
    EXPECT_EQ(topic_index_load((dir_ / "none.hlp").c_str()), help_result::cannot_open);
    EXPECT_EQ(topic_index_load(nullptr), help_result::cannot_open);
    EXPECT_EQ(con_headless_clock(), 0u);
    EXPECT_EQ(topic_index_head(), nullptr);
}

TEST_F(ReaderTest, TerminatorFirstGivesAnEmptyIndex)
{
    // The terminator's offset is not looked at, nor anything after it.
    bytes terminator(topic_record_size, 0);
    terminator[20] = 0x99;
    std::string path = write_file("empty.hlp", concat({terminator, record("INDEX", 48)}));
    EXPECT_EQ(topic_index_load(path.c_str()), help_result::ok);
    EXPECT_EQ(topic_index_head(), nullptr);
    EXPECT_EQ(topic_find("INDEX"), std::nullopt);
}

TEST_F(ReaderTest, TerminatorOffsetTellsTheKindOfFileAndIsNoTopicOffset)
{
    struct kind_case {
        const char *what;
        bytes offset;
        text_kind kind;
    };
    const kind_case cases[] = {
        {"zeros", {0, 0, 0, 0}, text_kind::cp437},
        {"the mark UTF8", {0x55, 0x54, 0x46, 0x38}, text_kind::unicode},
        {"lower-case utf8", {0x75, 0x74, 0x66, 0x38}, text_kind::cp437},
        {"three bytes of the mark", {0x55, 0x54, 0x46, 0x00}, text_kind::cp437},
        {"any other value", {0x38, 0x46, 0x54, 0x55}, text_kind::cp437},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bytes file = two_topic_file();
        std::copy(c.offset.begin(), c.offset.end(), file.begin() + 48 + 20);
        std::string path = write_file("kind.hlp", file);
        ASSERT_EQ(topic_index_load(path.c_str()), help_result::ok);
        EXPECT_EQ(topic_index_kind(), c.kind);
        EXPECT_EQ(topic_find("INDEX"), std::optional<uint32_t>(72));
        EXPECT_EQ(topic_find("SETUP"), std::optional<uint32_t>(81));
        EXPECT_EQ(topic_find(""), std::nullopt) << "the terminator is no entry, whatever its offset";
    }
    // A failed load, and a file whose header ends before its terminator,
    // say code page 437.
    std::string good = write_file("good.hlp", [] {
        bytes file = two_topic_file();
        std::copy(unicode_mark, unicode_mark + 4, file.begin() + 48 + 20);
        return file;
    }());
    ASSERT_EQ(topic_index_load(good.c_str()), help_result::ok);
    ASSERT_EQ(topic_index_kind(), text_kind::unicode);
    std::string cut = write_file("cut.hlp", first_bytes(two_topic_file(), 60));
    EXPECT_EQ(topic_index_load(cut.c_str()), help_result::damaged);
    EXPECT_EQ(topic_index_kind(), text_kind::cp437);
}

TEST_F(ReaderTest, DuplicatedNameFindsTheLaterRecord)
{
    std::string path =
        write_file("dup.hlp", concat({record("KEYS", 100), record("INDEX", 200), record("KEYS", 300), bytes(24, 0)}));
    ASSERT_EQ(topic_index_load(path.c_str()), help_result::ok);
    EXPECT_EQ(topic_find("keys"), std::optional<uint32_t>(300));
    EXPECT_EQ(topic_find("index"), std::optional<uint32_t>(200));
}

TEST_F(ReaderTest, WantedNameLengths)
{
    std::string nineteen(19, 'N');
    bytes full_field(topic_record_size, 'F'); // a damaged record with no zero in its name
    full_field[20] = 7;
    std::string path =
        write_file("names.hlp", concat({record(nineteen.c_str(), 1234), record("A", 99), full_field, bytes(24, 0)}));
    ASSERT_EQ(topic_index_load(path.c_str()), help_result::ok);
    EXPECT_EQ(topic_find(""), std::nullopt);
    EXPECT_EQ(topic_find(nullptr), std::nullopt);
    EXPECT_EQ(topic_find("a"), std::optional<uint32_t>(99));
    EXPECT_EQ(topic_find(nineteen.c_str()), std::optional<uint32_t>(1234));
    EXPECT_EQ(topic_find(std::string(20, 'F').c_str()), std::nullopt);
    EXPECT_EQ(topic_find((nineteen + "N").c_str()), std::nullopt);
    EXPECT_EQ(topic_find(std::string(5000, 'n').c_str()), std::nullopt);
}

TEST_F(ReaderTest, EntryAllocationFailureLeavesTheIndexEmpty)
{
    std::string path = write_file("two.hlp", two_topic_file());
    alloc_fail_after(1); // the second record's entry
    EXPECT_EQ(topic_index_load(path.c_str()), help_result::no_memory);
    EXPECT_EQ(topic_index_head(), nullptr);
    alloc_fail_after(-1);
    EXPECT_EQ(topic_index_load(path.c_str()), help_result::ok);
}

// ---- Decoder ----

TEST_F(ReaderTest, TwoTopicFileExpandsInEitherOrder)
{
    std::string path = write_file("two.hlp", two_topic_file());
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> text;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(expand_at(file, 81, &text), help_result::ok);
        EXPECT_EQ(text_of(text), "aaaa\n");
        ASSERT_EQ(expand_at(file, 72, &text), help_result::ok);
        EXPECT_EQ(text_of(text), "abab\n");
    }
    std::fclose(file);
}

TEST_F(ReaderTest, StreamsOfTheFormatExamples)
{
    struct stream_case {
        bytes stream;
        std::string text;
    };
    const stream_case cases[] = {
        {{0x06, 0x10, 0x62, 0x10, 0x0F, 0xFF, 0x00}, "abab"},
        {{0x06, 0x11, 0x00, 0x06, 0x1F, 0xFF, 0x00}, "aaaa"}, // code 256 read while being defined
        {{0x06, 0x10, 0x62, 0x10, 0x00, 0x0A, 0xFF, 0xF0, 0x00}, "abab\n"},
        {{0x07, 0xAF, 0xFF, 0x00}, "z"}, // the shortest stream
        {{0xFF, 0xFF, 0xFF, 0x00}, ""},  // a topic without text
        {pack_codes({'a', 0, 'b', 256, 4095}), std::string("a\0ba\0", 5)},
    };
    for (const auto &c : cases) {
        std::string path = write_file("stream.bin", c.stream);
        std::FILE *file = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> text;
        ASSERT_EQ(expand_at(file, 0, &text), help_result::ok);
        EXPECT_TRUE(text == expected_buffer(c.text)) << text_of(text);
        std::fclose(file);
    }
}

TEST_F(ReaderTest, BitReaderTakesBytesPastTheEndAsOnes)
{
    std::string path = write_file("cut.bin", {0x06, 0x10});
    std::FILE *file = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(lzw_get_code(file), 0x061);
    EXPECT_EQ(lzw_get_code(file), 0x0FF); // 0 from the file, then ones
    EXPECT_EQ(lzw_get_code(file), 4095);
    // After the end code the reader starts empty: the next code comes from
    // whatever is read next.
    std::fseek(file, 0, SEEK_SET);
    EXPECT_EQ(lzw_get_code(file), 0x061);
    std::fclose(file);
    reader_reset();

    // A stream cut before its end code still ends, with what it held, and
    // is known to be cut short.
    path = write_file("cut2.bin", {0x06, 0x10, 0x62});
    file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> text;
    EXPECT_EQ(expand_at(file, 0, &text), help_result::damaged);
    EXPECT_EQ(text_of(text), "ab");
    std::fclose(file);
}

TEST_F(ReaderTest, BrokenStreamsAreRefusedWithoutFollowingUnwrittenEntries)
{
    // A chain of special cases: 97, 256, 257, ... makes code 256 + k spell
    // k + 2 copies of 'a'; the string of 256 + 999 no longer fits the stack.
    std::vector<int> growing = {'a'};
    for (int code = 256; code <= 256 + 999; ++code)
        growing.push_back(code);
    growing.push_back(4095);
    std::vector<int> fitting(growing.begin(), growing.end() - 2);
    fitting.push_back(4095);

    struct broken_case {
        const char *what;
        std::vector<int> codes;
        help_result result;
    };
    const broken_case cases[] = {
        {"code above the next free code", {'a', 'b', 258, 4095}, help_result::broken},
        {"first code is an entry", {300, 'a', 4095}, help_result::broken},
        {"special case on the first code", {256, 256, 4095}, help_result::broken},
        {"string longer than the stack", growing, help_result::broken},
        {"longest string that fits", fitting, help_result::ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write_file("broken.bin", pack_codes(c.codes));
        std::FILE *file = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> text;
        EXPECT_EQ(expand_at(file, 0, &text), c.result);
        EXPECT_EQ(text[markup_text_buffer - 1], 0);
        // Whatever happened, the reader is empty for the next topic.
        std::fseek(file, 0, SEEK_SET);
        EXPECT_EQ(lzw_get_code(file), c.codes[0]);
        std::fclose(file);
        reader_reset();
    }
}

TEST_F(ReaderTest, LongestFittingChainFillsTheBufferAndStops)
{
    // 2 + 3 + ... far more than 9999 bytes of 'a': the first 9999 are kept.
    std::vector<int> codes = {'a'};
    for (int code = 256; code <= 256 + 997; ++code)
        codes.push_back(code);
    codes.push_back(4095);
    std::string path = write_file("long.bin", pack_codes(codes));
    std::FILE *file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> text;
    ASSERT_EQ(expand_at(file, 0, &text), help_result::ok);
    EXPECT_TRUE(text == expected_buffer(std::string(markup_text_buffer, 'a')));
    std::fclose(file);
}

TEST_F(ReaderTest, BrokenStreamIsAResultAndTheReaderGoesOn)
{
    std::string path = write_file("broken.bin", concat({pack_codes({'a', 'b', 300, 4095}), pack_codes({'c', 4095})}));
    std::FILE *file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> text(markup_text_buffer);
    EXPECT_EQ(lzw_expand_topic(file, text.data()), help_result::broken);
    EXPECT_EQ(text_of(text), "ab");
    // The bit reader starts empty again: a sound stream after it expands.
    std::fseek(file, static_cast<long>(pack_codes({'a', 'b', 300, 4095}).size()), SEEK_SET);
    EXPECT_EQ(lzw_expand_topic(file, text.data()), help_result::ok);
    EXPECT_EQ(text_of(text), "c");
    std::fclose(file);
}

TEST_F(ReaderTest, TableAllocationFailureLeavesTextEmptyAndFileUnread)
{
    std::string path = write_file("two.hlp", two_topic_file());
    std::FILE *file = std::fopen(path.c_str(), "rb");
    for (int fail = 0; fail < 3; ++fail) {
        SCOPED_TRACE(fail);
        std::vector<uint8_t> text(markup_text_buffer, 0xAA);
        std::fseek(file, 72, SEEK_SET);
        alloc_fail_after(fail);
        EXPECT_EQ(lzw_expand_topic(file, text.data()), help_result::no_memory);
        alloc_fail_after(-1);
        EXPECT_TRUE(text == std::vector<uint8_t>(markup_text_buffer, 0));
        EXPECT_EQ(std::ftell(file), 72);
    }
    EXPECT_EQ(con_headless_clock(), 0u) << "the reader shows nothing";
    std::fseek(file, 72, SEEK_SET);
    std::vector<uint8_t> text(markup_text_buffer);
    EXPECT_EQ(lzw_expand_topic(file, text.data()), help_result::ok);
    EXPECT_EQ(text_of(text), "abab\n");
    std::fclose(file);
}

// ---- Round trips through the compiler's encoder ----

TEST_F(ReaderTest, GeneratedFilesExpandByteForByteInAnyOrder)
{
    std::mt19937 random(1234);
    std::vector<topic_text> topics;
    auto random_text = [&](std::size_t length, int alphabet, int base) {
        std::string t(length, ' ');
        for (char &c : t)
            c = static_cast<char>(base + static_cast<int>(random() % static_cast<unsigned>(alphabet)));
        return t;
    };
    // Thousands of short topics.
    // (Built by appending: g++ 12 warns falsely, -Wrestrict, on "T" + string at -O2.)
    for (int i = 0; i < 3000; ++i) {
        std::string number = std::to_string(i);
        std::string name = "T";
        name += number;
        std::string text = "Topic ";
        text += number;
        text += '\n';
        text += random_text(random() % 200, 26, 'a');
        text += '\n';
        topics.push_back({name, text});
    }
    // Topics that fill the code table: random bytes of every value, 0 included.
    topics.push_back({"FULL1", random_text(9999, 256, 0)});
    topics.push_back({"FULL2", random_text(9000, 40, ' ')});
    // Runs of one byte, the longest strings a full buffer can hold.
    topics.push_back({"RUN", std::string(9999, 'x')});
    // Byte 0 in text, and a topic longer than the buffer.
    topics.push_back({"ZEROS", std::string("ab\0\0cd\0", 7) + std::string(50, '\0') + "end\n"});
    topics.push_back({"HUGE", random_text(30000, 3, 'a')});
    topics.push_back({"EMPTY", ""});
    topics.push_back({"ONE", "q"});
    std::string path = (dir_ / "gen.hlp").string();
    ASSERT_TRUE(write_help_file(path, topics));
    ASSERT_EQ(topic_index_load(path.c_str()), help_result::ok);
    expect_round_trip(path, topics, 1);
    expect_round_trip(path, topics, 2);
}

// ---- Files that qsmake writes ----

namespace {

// The topics of a help source as qsmake stores them: a topic's text runs from
// the line after its header line up to the next header line.
std::vector<topic_text> split_source(const std::string &source)
{
    std::vector<topic_text> topics;
    std::size_t pos = 0;
    while (pos < source.size()) {
        std::size_t end = source.find('\n', pos);
        end = end == std::string::npos ? source.size() : end + 1;
        std::string line = source.substr(pos, end - pos);
        if (line[0] == '.') {
            std::size_t cut = line.find_first_of(" \t\n\v\f\r", 1);
            topics.push_back({line.substr(1, cut == std::string::npos ? std::string::npos : cut - 1), ""});
        } else if (!topics.empty()) {
            topics.back().text += line;
        }
        pos = end;
    }
    return topics;
}

bool compile(const std::string &source, const std::string &help)
{
    std::string qsmake = QS_BINARY_DIR "/qsmake";
    std::string command = "'" + qsmake + "' '" + source + "' '" + help + "' </dev/null >/dev/null 2>&1";
    return std::system(command.c_str()) != -1 && std::filesystem::exists(help);
}

} // namespace

TEST_F(ReaderTest, BundledGuideExpandsBackToItsSource)
{
    std::string source = QS_SOURCE_DIR "/docs/quillscope.src";
    if (!std::filesystem::exists(source) || !std::filesystem::exists(QS_BINARY_DIR "/qsmake"))
        GTEST_SKIP() << "no bundled guide or no qsmake";
    std::ifstream in(source, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    content.erase(std::remove(content.begin(), content.end(), '\r'), content.end());
    std::string help = (dir_ / "guide.hlp").string();
    ASSERT_TRUE(compile(source, help));
    ASSERT_EQ(topic_index_load(help.c_str()), help_result::ok);
    std::vector<topic_text> topics = split_source(content);
    ASSERT_GT(topics.size(), 1u);
    ASSERT_NE(topic_find("INDEX"), std::nullopt);
    expect_round_trip(help, topics, 7);
}

TEST_F(ReaderTest, LargeGeneratedSourcesThroughQsmake)
{
    if (!std::filesystem::exists(QS_BINARY_DIR "/qsmake"))
        GTEST_SKIP() << "no qsmake";
    std::mt19937 random(99);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,;:!?()";
    std::string source;
    // Topics of 140 lines of random text fill the code table.
    for (int t = 0; t < 4; ++t) {
        source += ".FULL" + std::to_string(t) + "\n";
        for (int line = 0; line < 140; ++line) {
            for (int i = 0; i < 60; ++i)
                source += letters[random() % letters.size()];
            source += "\n";
        }
    }
    // Thousands of short topics, each linking to the next.
    for (int t = 0; t < 2500; ++t)
        source += ".t" + std::to_string(t) + " comment\nLine of topic " + std::to_string(t) + "\nSee ~T" +
                  std::to_string(t + 1) + "~ or ~T0\"the first\"~.\n\n";
    std::string src = (dir_ / "big.src").string();
    std::ofstream(src, std::ios::binary) << source;
    std::string help = (dir_ / "big.hlp").string();
    ASSERT_TRUE(compile(src, help));
    ASSERT_EQ(topic_index_load(help.c_str()), help_result::ok);
    std::vector<topic_text> topics = split_source(source);
    ASSERT_EQ(topics.size(), 2504u);
    expect_round_trip(help, topics, 3);
}
