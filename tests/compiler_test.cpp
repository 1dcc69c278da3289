// The help compiler: the line checker case by case, header trimming, both
// passes into real files (layout to the byte, safe replacement, fatal
// conditions), and the qsmake program itself with its exact output.
#include "compiler/checker.h"
#include "compiler/checker_internal.h"
#include "compiler/driver.h"
#include "compiler/driver_internal.h"
#include "compiler/output.h"
#include "compiler/source.h"
#include "compiler/topic_splitter.h"
#include "compiler/warnings.h"
#include "format/alloc.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "format/topic_index.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qs;

namespace fs = std::filesystem;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

static const std::string fixtures = QS_SOURCE_DIR "/tests/fixtures/compiler/";
static const std::string qsmake = QS_BINARY_DIR "/qsmake";

static std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// ---------------------------------------------------------------- check_line

struct line_case {
    const char *what;
    std::vector<std::string> before; // lines checked first (header lines already cut)
    std::string line;
    int result;
    std::string output; // everything printed for the last line
};

static std::vector<line_case> line_cases()
{
    std::string k20 = repeat('K', 20), s30 = repeat('s', 30);
    return {
        {"empty line", {}, "\n", 1, ""},
        {"65 characters", {}, repeat('x', 65) + "\n", 1, ""},
        {"66 characters before any header",
         {},
         repeat('x', 66) + "\n",
         -1,
         "Line Length Error:  66 Chars    Line #1      Topic ''\r\n"},
        {"last line without line feed",
         {".HOME\n"},
         repeat('x', 70),
         -1,
         "Line Length Error:  70 Chars    Line #2      Topic 'HOME'\r\n"},
        {"line number left-aligned in four columns",
         {"\n", "\n", "\n", "\n", "\n", "\n"},
         "~open\n",
         -1,
         "Syntax Error Line 7     No Ending '~' In Keyword\n"},
        {"plain link", {}, "See ~KEYS~ for more.\n", 1, ""},
        {"plain link with a blank",
         {},
         "See ~TOPIC TWO~ for more.\n",
         -1,
         "Syntax Error Line 1     No Spaces Allowed In Keyword\n"},
        {"shown-text link", {}, "See ~KEYS\"the key list\"~.\n", 1, ""},
        {"blank before the opening quote", {}, "  ~KEYS \"All keys at a glance\"~\n", 1, ""},
        {"two blanks before the opening quote", {}, "~KEYS  \"keys\"~\n", 1, ""},
        {"closing quote missing",
         {},
         "See ~SECOND\"the second topic~ now.\n",
         -1,
         "Syntax Error Line 1     No Ending '\"' In String Constant\n"},
        {"opening quote missing",
         {},
         "~KEY text\"~\n",
         -1,
         "Syntax Error Line 1     No Spaces Allowed In Keyword\n"
         "Syntax Error Line 1     No Begining '\"' In String Constant\n"},
        {"one quote followed by a space",
         {},
         "~KEY\" text~\n",
         -1,
         "Syntax Error Line 1     No Begining '\"' In String Constant\n"},
        {"shown-text link without closing tilde",
         {},
         "~KEY\"text\"\n",
         -1,
         "Syntax Error Line 1     No Ending '~' In Keyword\n"},
        {"keyword of 20", {}, "~" + k20 + "~\n", 1, ""},
        {"keyword of 21", {}, "~" + k20 + "K~\n", -1, "Syntax Error Line 1     Keyword Too Long\n"},
        {"keyword counted up to the quote", {}, "~" + k20 + "\"x\"~\n", 1, ""},
        {"unended keyword counts its line feed",
         {},
         "~" + repeat('K', 19) + "\n",
         -1,
         "Syntax Error Line 1     No Ending '~' In Keyword\n"},
        {"unended keyword of 20 and a line feed",
         {},
         "~" + k20 + "\n",
         -1,
         "Syntax Error Line 1     No Ending '~' In Keyword\n"
         "Syntax Error Line 1     Keyword Too Long\n"},
        {"shown text of 30", {}, "~K\"" + s30 + "\"~\n", 1, ""},
        {"shown text of 31", {}, "~K\"" + s30 + "s\"~\n", -1, "Syntax Error Line 1     String Constant Too Long\n"},
        {"plain link then shown-text link", {}, "~A~ and ~B\"shown\"~\n", 1, ""},
        {"plain link then a quotation",
         {},
         "~A~ said \"hi\" there\n",
         -1,
         "Syntax Error Line 1     No Ending '~' In Keyword\n"},
        {"quotation before the first link", {}, "He said \"see\" ~A~\n", 1, ""},
        {"quotation between shown-text links", {}, "~A\"a\"~ \"q\" ~B\"b\"~ \"r\n", 1, ""},
        {"empty link", {}, "~~\n", 1, ""},
        {"four messages for one line",
         {},
         repeat('x', 40) + "~" + repeat('K', 25) + "\"" + repeat('y', 30) + "\n",
         -1,
         "Syntax Error Line 1     No Ending '~' In Keyword\n"
         "Syntax Error Line 1     Keyword Too Long\n"
         "Syntax Error Line 1     No Ending '\"' In String Constant\n"
         "Line Length Error:  96 Chars    Line #1      Topic ''\r\n"},
        {"length after a refused blank",
         {},
         "~AB CD~" + repeat('x', 70) + "\n",
         -1,
         "Syntax Error Line 1     No Spaces Allowed In Keyword\n"
         "Line Length Error:  73 Chars    Line #1      Topic ''\r\n"},
        // 50 of text and three links with two-character keywords and shown
        // texts: 76 characters, counted 58. Seven more of text reach 65.
        {"three shown-text links counted 58", {}, repeat('t', 49) + " ~AB\"CD\"~ ~EF\"GH\"~ ~IJ\"KL\"~\n", 1, ""},
        {"three shown-text links counted 65", {}, repeat('t', 56) + " ~AB\"CD\"~ ~EF\"GH\"~ ~IJ\"KL\"~\n", 1, ""},
        {"three shown-text links counted 66",
         {},
         repeat('t', 57) + " ~AB\"CD\"~ ~EF\"GH\"~ ~IJ\"KL\"~\n",
         -1,
         "Line Length Error:  66 Chars    Line #1      Topic ''\r\n"},
        {"plain keyword is not counted", {}, repeat('t', 65) + "~" + k20 + "~\n", 1, ""},
        {"header of 18", {}, ".ABCDEFGHIJKLMNOPQR\n", 1, ""},
        {"header of 19", {}, ".ABCDEFGHIJKLMNOPQRS\n", -1, "Syntax Error Line 1     Keyword Too Long\n"},
        {"refused header keeps the topic",
         {".HOME\n", ".ABCDEFGHIJKLMNOPQRS\n"},
         repeat('x', 66) + "\n",
         -1,
         "Line Length Error:  66 Chars    Line #3      Topic 'HOME'\r\n"},
        {"header with an empty name", {}, ".\n", -1, "Syntax Error Line 1     Missing Topic Name\n"},
        {"header with anything as name", {}, ".~\"x\n", 1, ""},
    };
}

TEST(CheckLine, CasesPrintExactlyTheirMessages)
{
    for (const line_case &c : line_cases()) {
        check_reset();
        testing::internal::CaptureStdout();
        for (const std::string &line : c.before)
            check_line(line.c_str());
        std::string before = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        int result = check_line(c.line.c_str());
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(output, c.output) << c.what;
        EXPECT_EQ(check_line_number(), c.before.size() + 1) << c.what;
    }
}

TEST(CheckLine, HeaderSetsTheCurrentTopicAndResetClearsIt)
{
    check_reset();
    EXPECT_STREQ(check_current_topic(), "");
    EXPECT_EQ(check_line(".Keys\n"), 1);
    EXPECT_STREQ(check_current_topic(), "Keys");
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_line(".\n"), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(check_current_topic(), "Keys");
    check_reset();
    EXPECT_EQ(check_line_number(), 0u);
    EXPECT_STREQ(check_current_topic(), "");
}

TEST(TrimHeaderLine, CutsAfterTheName)
{
    const std::pair<std::string, std::string> cases[] = {
        {".KEYS  some description\n", ".KEYS\n"},
        {".KEYS\n", ".KEYS\n"},
        {".NAME", ".NAME\n"},
        {".A\tB\n", ".A\n"},
        {".A\vB", ".A\n"},
        {".\xE9t\xE9 x", ".\xE9t\xE9\n"}, // 128-255 is no white space
        {". comment\n", ".\n"},
        {"NAME rest", "NAME\n"},
        {"", ""},
    };
    for (const auto &[line, cut] : cases) {
        char buffer[82] = {};
        line.copy(buffer, line.size());
        trim_header_line(buffer);
        EXPECT_EQ(std::string(buffer), cut) << line;
    }
    // A 79-character piece without white space gets its line feed in the
    // room the buffer keeps for it.
    char buffer[82] = {};
    std::string piece = "." + repeat('N', 78);
    piece.copy(buffer, piece.size());
    trim_header_line(buffer);
    EXPECT_EQ(std::string(buffer), piece + "\n");
}

// ---------------------------------------------------------------- the passes

// Expected bytes of a help file: `reserved` header records, the named topics'
// records, and the streams of the texts (a nameless text first when given).
static std::string expected_help(int reserved, const std::vector<std::pair<std::string, std::string>> &topics,
                                 const std::string &pretext = "")
{
    std::FILE *file = std::tmpfile();
    EXPECT_TRUE(lzw_encoder_open(file));
    std::fseek(file, (reserved + 1) * topic_record_size, SEEK_SET);
    auto encode = [](const std::string &text) {
        lzw_begin_topic(static_cast<unsigned char>(text[0]));
        for (std::size_t i = 1; i < text.size(); ++i)
            lzw_add_byte(static_cast<unsigned char>(text[i]));
        lzw_end_topic();
    };
    if (!pretext.empty())
        encode(pretext);
    std::vector<long> offsets;
    for (const auto &topic : topics) {
        offsets.push_back(std::ftell(file));
        encode(topic.second);
    }
    lzw_encoder_close();
    std::string out(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), file), out.size());
    std::fclose(file);
    for (std::size_t i = 0; i < topics.size(); ++i) {
        std::string name = topics[i].first;
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.replace(i * 24, name.size(), name);
        for (int b = 0; b < 4; ++b)
            out[i * 24 + 20 + b] = static_cast<char>(offsets[i] >> (8 * b));
    }
    return out;
}

class Passes : public testing::Test {
protected:
    fs::path dir;
    fs::path source_path;
    fs::path help_path;
    std::string output;

    void SetUp() override
    {
        dir = scratch_directory("qs_compiler_test");
        ASSERT_FALSE(dir.empty());
        source_path = dir / "help.src";
        help_path = dir / "help.hlp";
        check_reset();
        topic_index_clear();
    }
    void TearDown() override
    {
        alloc_fail_after(-1);
        output_discard();
        topic_index_clear();
        lzw_encoder_close();
        fs::remove_all(dir);
    }

    // Both passes as qsmake runs them, the source written first.
    build_status build(const std::string &source_text, const fs::path &help)
    {
        write_file(source_path, source_text);
        return build_existing(help);
    }
    build_status build(const std::string &source_text) { return build(source_text, help_path); }

    build_status build_existing(const fs::path &help)
    {
        static source_file source;
        check_reset();
        EXPECT_TRUE(source_open(&source, source_path.c_str()));
        testing::internal::CaptureStdout();
        build_status status = build_help_file(&source, help.c_str());
        output = testing::internal::GetCapturedStdout();
        source_close(&source);
        return status;
    }

    std::string help() { return read_file(help_path); }

    // Only the files the test made: no temporary file is ever left behind.
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Passes, TwoTopicFileToTheByte)
{
    ASSERT_EQ(build(read_file(fixtures + "two_topics.src")), build_done);
    const unsigned char expected[90] = {
        'I',  'N',  'D',  'E',  'X',  0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0x48, 0,    0,    0,    'S',  'E',  'T',  'U',  'P',  0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0x51, 0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0x06, 0x10, 0x62, 0x10, 0x00, 0x0A, 0xFF, 0xF0, 0x00, 0x06, 0x11, 0x00, 0x06, 0x10, 0x0A, 0xFF, 0xF0, 0x00};
    EXPECT_EQ(help(), std::string(reinterpret_cast<const char *>(expected), sizeof expected));
    EXPECT_EQ(output, "Processing... 2\r\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"help.hlp", "help.src"}));
}

TEST_F(Passes, SourceShapesGiveTheirLayouts)
{
    const std::string piece = "~" + repeat('K', 20) + "~" + repeat('x', 57); // 79 characters, counted 57
    struct {
        const char *what;
        std::string source;
        int reserved;
        std::vector<std::pair<std::string, std::string>> topics;
        std::string pretext;
        std::string progress;
    } cases[] = {
        {"three topics",
         read_file(fixtures + "three_topics.src"),
         3,
         {{"INDEX", "Welcome. Choose a topic:\n~USING~\n~KEYS~\n"},
          {"USING", "Move among links with the arrow keys.\n"},
          {"KEYS", "Esc closes the help window.\n"}},
         "",
         "Processing... 2\rProcessing... 3\r\n"},
        {"header comment", ".KEYS  all the keys\ntext\n", 1, {{"KEYS", "text\n"}}, "", "\n"},
        {"CR LF line ends",
         ".INDEX\r\nabab\r\n.Setup\r\naa\raa\r\n",
         2,
         {{"INDEX", "abab\n"}, {"SETUP", "aaaa\n"}},
         "",
         "Processing... 2\r\n"},
        {"Ctrl-Z ends the source", ".A\nx\n\x1A.B\nlost\n", 1, {{"A", "x\n"}}, "", "\n"},
        {"no line feed at the end", ".A\nlast", 1, {{"A", "last"}}, "", "\n"},
        {"text before the first header", "pre\n.A\nx\n", 1, {{"A", "x\n"}}, "pre\n", "Processing... 2\r\n"},
        {"no header at all", "just text\n", 0, {}, "just text\n", "\n"},
        {"header line ends the source", ".A\nx\n.B\n", 2, {{"A", "x\n"}, {"B", "\n"}}, "", "Processing... 2\r\n"},
        {"header line without line feed ends the source", ".A", 1, {{"A", "\n"}}, "", "\n"},
        {"header right after a header", ".A\n.B\nx\n", 2, {{"A", ".B\nx\n"}}, "", "\n"},
        {"header after a header and an empty line", ".A\n\n.B\nx\n", 2, {{"A", "\n.B\nx\n"}}, "", "\n"},
        {"piece of a long line that starts with a full stop",
         ".A\n" + piece + ".B\ny\n",
         2,
         {{"A", piece + ".B\ny\n"}},
         "",
         "\n"},
        {"header longer than one read",
         ".NAME" + repeat(' ', 80) + "\nText\n",
         1,
         {{"NAME", repeat(' ', 5) + "\nText\n"}},
         "",
         "\n"},
        {"byte 0 in the text", std::string(".A\na\0b\n", 7), 1, {{"A", std::string("a\0b\n", 4)}}, "", "\n"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(build(c.source), build_done) << c.what << "\n" << output;
        EXPECT_EQ(help(), expected_help(c.reserved, c.topics, c.pretext)) << c.what;
        EXPECT_EQ(output, c.progress) << c.what;
    }
}

TEST_F(Passes, EmptySourceGivesTheTerminatorAlone)
{
    for (std::string source : {std::string(), std::string("\x1A.A\nx\n"), std::string("\r\r")}) {
        ASSERT_EQ(build(source), build_done);
        EXPECT_EQ(help(), std::string(24, '\0'));
        EXPECT_EQ(output, "\n");
    }
}

TEST_F(Passes, PiecesOfLongLinesTakeTheirOwnNumbers)
{
    std::string source = repeat('x', 100) + "\n~bad\n" + repeat('y', 79) + "\n";
    EXPECT_EQ(build(source), build_faulty);
    EXPECT_EQ(output,
              "Line Length Error:  79 Chars    Line #1      Topic ''\r\n"
              "Syntax Error Line 3     No Ending '~' In Keyword\n"
              "Line Length Error:  79 Chars    Line #4      Topic ''\r\n");
    EXPECT_EQ(check_line_number(), 5u); // the line feed left alone is line 5
}

TEST_F(Passes, CountersGoBeyondSixteenBits)
{
    std::string source;
    for (int i = 0; i < 70000; ++i)
        source += ".T" + std::to_string(i) + "\nx\n";
    ASSERT_EQ(build(source), build_done);
    std::string file = help();
    const std::size_t header = 70001 * 24;
    ASSERT_GT(file.size(), header);
    EXPECT_EQ(std::string(file.c_str() + 69999 * 24), "T69999");
    EXPECT_EQ(file.substr(70000 * 24, 24), std::string(24, '\0'));
    uint32_t first = 0;
    for (int b = 3; b >= 0; --b)
        first = first << 8 | static_cast<unsigned char>(file[20 + b]);
    EXPECT_EQ(first, header);
    EXPECT_NE(output.find("Processing... 70000\r\n"), std::string::npos);

    EXPECT_EQ(build(source + "~bad\n"), build_faulty);
    EXPECT_EQ(output, "Syntax Error Line 140001  No Ending '~' In Keyword\n");
}

TEST_F(Passes, FaultsLeaveAnExistingHelpFileUntouched)
{
    write_file(help_path, "the good old help file");
    EXPECT_EQ(build(read_file(fixtures + "faulty.src")), build_faulty);
    EXPECT_EQ(help(), "the good old help file");
    EXPECT_EQ(build(". no name\ntext\n"), build_faulty);
    EXPECT_EQ(output, "Syntax Error Line 1     Missing Topic Name\n");
    EXPECT_EQ(help(), "the good old help file");
    EXPECT_EQ(files(), (std::vector<std::string>{"help.hlp", "help.src"}));
    // A clean build replaces it.
    EXPECT_EQ(build(read_file(fixtures + "markup_example.src")), build_done);
    EXPECT_EQ(help().substr(0, 5), "INDEX");
    EXPECT_EQ(files(), (std::vector<std::string>{"help.hlp", "help.src"}));
}

TEST_F(Passes, AllocationFailuresKeepTheOldFile)
{
    write_file(help_path, "old");
    // The encoder's slot table comes first, then one record per topic.
    const std::pair<int, const char *> cases[] = {
        {0, "Fatal Error Allocating Table Space\n"},
        {1, "Unable to Allocate Table Space\n"},
        {2, "Unable to Allocate Table Space\n"},
        {3, "Processing... 2\rUnable to Allocate Table Space\n"},
        {4, "Processing... 2\rProcessing... 3\rUnable to Allocate Table Space\n"}, // the terminator
    };
    for (const auto &[fail_after, message] : cases) {
        write_file(source_path, read_file(fixtures + "three_topics.src"));
        alloc_fail_after(fail_after);
        EXPECT_EQ(build_existing(help_path), build_failed) << fail_after;
        alloc_fail_after(-1);
        EXPECT_EQ(output, message) << fail_after;
        EXPECT_EQ(help(), "old");
        EXPECT_EQ(topic_index_newest(), nullptr);
        EXPECT_EQ(files(), (std::vector<std::string>{"help.hlp", "help.src"}));
    }
}

// With more than one thread the compile pass runs ahead of the check pass
// and its help file is kept only when the check agrees; every case must give
// the standard output and the help file of a build on one thread.
TEST_F(Passes, RunningAheadBuildsWhatOneThreadBuilds)
{
    // 79 bytes that show 41 characters: the line is read as two pieces, the
    // second a header line to the check pass and text to the compile pass.
    const std::string long_piece =
        "~KEYWORDKEYWORD1\"" + std::string(20, 'a') + "\"~ ~KEYWORDKEYWORD2\"" + std::string(20, 'b') + "\"~";
    ASSERT_EQ(long_piece.size(), 79u);
    const std::pair<const char *, std::string> cases[] = {
        {"topics", ".INDEX\nSee ~ONE~.\n.ONE\nOne.\n.TWO two\nTwo.\n"},
        {"text before the first header", "loose\n.INDEX\nx\n"},
        {"carriage returns", ".INDEX\r\nx\r\n\r.ONE\r\ny\r\n"},
        {"code page 437 bytes", ".INDEX\nCaf\x82\n.ONE\ny\n.TWO\nz\n"},
        {"a Ctrl-Z before more headers", ".INDEX\nx\n\x1a.ONE\ny\n"},
        {"a long line cut before a '.'", ".INDEX\n" + long_piece + ".ONE\n"},
        {"a faulty line", ".INDEX\nx\n.ONE\n~BAD\n"},
        {"an empty source", ""},
    };
    for (const auto &[label, text] : cases) {
        std::string results[2], files[2];
        build_status statuses[2];
        for (int threads : {1, 2}) {
            fs::remove(help_path);
            compile_set_threads(threads, 0);
            statuses[threads - 1] = build(text);
            compile_set_threads(0, 0);
            results[threads - 1] = output;
            files[threads - 1] = fs::exists(help_path) ? help() : "(none)";
            EXPECT_EQ(topic_index_newest(), nullptr) << label;
        }
        EXPECT_EQ(statuses[1], statuses[0]) << label;
        EXPECT_EQ(results[1], results[0]) << label;
        EXPECT_TRUE(files[1] == files[0]) << label;
    }
}

TEST_F(Passes, UnwritableHelpFilesAreReported)
{
    const std::string source = read_file(fixtures + "two_topics.src");
    fs::path missing = dir / "no" / "such" / "dir.hlp";
    EXPECT_EQ(build(source, missing), build_failed);
    EXPECT_EQ(output, "Unable to Open File: " + missing.string() + "\n");

    EXPECT_EQ(build(source, ""), build_failed); // no name: nothing to create, nothing compiled
    EXPECT_EQ(output, "Unable to Open File: \n");

    fs::create_directory(dir / "a_dir");
    EXPECT_EQ(build(source, dir / "a_dir"), build_failed);
    EXPECT_EQ(output, "Unable to Open File: " + (dir / "a_dir").string() + "\n");

    if (std::FILE *probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
        EXPECT_EQ(build(source, "/dev/full"), build_failed);
        EXPECT_EQ(output, "Processing... 2\rError Writing File: /dev/full\n");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"a_dir", "help.src"}));

    // The source itself, by its name or through a link, is never written over.
    fs::create_symlink("help.src", dir / "link.src");
    for (const fs::path &same : {source_path, dir / "link.src"}) {
        EXPECT_EQ(build(source, same), build_failed);
        EXPECT_EQ(output, "Unable to Open File: " + same.string() + "\n");
        EXPECT_EQ(read_file(source_path), source);
        EXPECT_TRUE(fs::is_symlink(dir / "link.src"));
        EXPECT_EQ(files(), (std::vector<std::string>{"a_dir", "help.src", "link.src"}));
    }
}

TEST_F(Passes, SymbolicLinkKeepsPointingAtTheNewFile)
{
    write_file(dir / "real.hlp", "old");
    fs::create_symlink("real.hlp", dir / "link.hlp");
    ASSERT_EQ(build(read_file(fixtures + "two_topics.src"), dir / "link.hlp"), build_done);
    EXPECT_TRUE(fs::is_symlink(dir / "link.hlp"));
    EXPECT_EQ(read_file(dir / "real.hlp").size(), 90u);
}

TEST_F(Passes, NewFilesGetTheUsualPermissions)
{
    mode_t mask = umask(022);
    ASSERT_EQ(build(".A\nx\n"), build_done);
    EXPECT_EQ(fs::status(help_path).permissions(), fs::perms(0644));
    fs::permissions(help_path, fs::perms(0600));
    ASSERT_EQ(build(".A\ny\n"), build_done);
    EXPECT_EQ(fs::status(help_path).permissions(), fs::perms(0600)); // an existing file keeps its mode
    umask(mask);
}

// ---------------------------------------------------------------- the passes one by one

// The check pass counts every line read that starts with a full stop, pieces
// of long lines too, so the header it reserves is never too small.
TEST_F(Passes, CheckPassCountsHeaderLinesAndReportsFaults)
{
    const std::string piece = "~" + repeat('K', 20) + "~" + repeat('x', 57); // 79 characters, counted 57
    const struct {
        std::string source;
        check_status status;
        uint32_t topics;
    } cases[] = {
        {"", check_clean, 0},
        {"just text\n", check_clean, 0},
        {"pre\n.A\nx\n.B\n", check_clean, 2},
        {".A\n" + piece + ".B\ny\n", check_clean, 2}, // the compile pass records only A
        {".A\n.B\n", check_clean, 2},
        {"x\r\n.A\r\n\x1A.B\n", check_clean, 1},
        {". no name\ntext\n.B\n", check_faulty, 2},
        {"~bad\n.A\n", check_faulty, 1},
    };
    for (const auto &c : cases) {
        write_file(source_path, c.source);
        static source_file source;
        ASSERT_TRUE(source_open(&source, source_path.c_str()));
        check_reset();
        uint32_t topics = 12345;
        testing::internal::CaptureStdout();
        EXPECT_EQ(check_pass(&source, &topics), c.status) << c.source;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(topics, c.topics) << c.source;
        EXPECT_EQ(source_available(&source), 0u) << c.source;
        source_close(&source);
    }
}

// The check pass passes over plain lines without reading them closely: its
// faults, its count and its warnings must be those of reading every line
// through check_line and warn_line, lines at every limit included, and lines
// that a buffer refill cuts.
TEST_F(Passes, CheckPassTreatsPlainLinesAsEveryOtherLine)
{
    const std::string kinds[] = {
        repeat('x', 65) + "\n",
        repeat('x', 66) + "\n",       // one too many
        repeat('y', 64) + "~" + "\n", // a tilde just before the line feed
        "see ~A~ here\n",
        std::string("zero\0byte\n", 10),
        ".A\n",
        ".a  again\n", // a name defined twice
        "\n",
        repeat('w', 70) + "~K~" + repeat('w', 10) + "\n", // a long line the checker cuts
        repeat('v', 100) + "\n",
        "said \"hi\" there\n",
        " .not a header\n",
    };
    std::string text = ".INDEX\n";
    unsigned seed = 7;
    while (text.size() < 3 * source_buffer_size) { // lines cut by refills too
        seed = seed * 1103515245 + 12345;
        text += kinds[(seed >> 16) % std::size(kinds)];
        if ((seed >> 8) % 50 == 0)
            text += ".T" + std::to_string(seed % 1000) + "\n";
    }
    text += "no line feed at the end";
    write_file(source_path, text);

    auto run = [&](bool reference, uint32_t *topics, check_status *status) {
        static source_file source;
        EXPECT_TRUE(source_open(&source, source_path.c_str()));
        check_reset();
        testing::internal::CaptureStdout();
        if (!reference) {
            *status = check_pass(&source, topics);
        } else { // every line read and handed to both, one by one
            char line[markup_line_buffer];
            *topics = 0;
            *status = check_clean;
            warn_reset();
            int length;
            while ((length = source_read_line(&source, line)) > 0) {
                warn_line(line, static_cast<std::size_t>(length));
                if (line[0] == markup_header) {
                    trim_header_line(line);
                    ++*topics;
                }
                if (check_line(line) < 0)
                    *status = check_faulty;
            }
        }
        std::string faults = testing::internal::GetCapturedStdout();
        source_close(&source);
        char *report = nullptr;
        std::size_t size = 0;
        std::FILE *out = open_memstream(&report, &size);
        warn_report(out, "S", nullptr, nullptr);
        std::fclose(out);
        std::string warnings(report, size);
        std::free(report);
        return faults + warnings + std::to_string(check_line_number());
    };
    uint32_t topics, reference_topics;
    check_status status, reference_status;
    std::string fast = run(false, &topics, &status);
    std::string reference = run(true, &reference_topics, &reference_status);
    EXPECT_EQ(status, check_faulty);
    EXPECT_EQ(status, reference_status);
    EXPECT_EQ(topics, reference_topics);
    EXPECT_GT(fast.size(), 10000u);
    EXPECT_EQ(fast, reference);
}

// qsmake opens its source lazily: the encoding is chosen when a byte that is
// not ASCII is first read, and the decoder then takes over where the reading
// stands. Whatever the source, on one thread and on two, the build is the
// one of a source opened the usual way: the same status, messages, warnings
// (their line numbers too) and help file.
TEST_F(Passes, LazyOpeningBuildsWhatTheUsualOpeningBuilds)
{
    std::string ascii = ".INDEX\n"; // more than a buffer of ASCII lines, a tilde on each
    while (ascii.size() < source_buffer_size + 5000)
        ascii += "plain text, a ~INDEX~ link\n";
    // ASCII lines up to `end` bytes, the last one ending there: what follows
    // begins the second buffer the source is read in.
    auto ascii_to = [](std::size_t end) {
        std::string text = ".INDEX\n";
        while (text.size() + 40 < end)
            text += "plain text, a ~INDEX~ link\n";
        return text + std::string(end - text.size() - 1, 'p') + "\n";
    };
    const std::size_t second = source_buffer_size; // the first read fills the buffer
    const std::pair<const char *, std::string> cases[] = {
        {"ASCII", ascii + ".ONE\nx\n"},
        // Keywords of plain links are not counted: a clean line of 81 characters.
        {"an ellipsis at column 78 in the second buffer", ascii_to(second - 78) + "~" + std::string(20, 'K') + "~~" +
                                                              std::string(20, 'K') + "~~" + std::string(20, 'K') + "~" +
                                                              std::string(12, 'x') + "\xE2\x80\xA6\n"},
        {"quotation marks after a tilde in the first buffer",
         ascii_to(second - 12) + "~INDEX~ and \xE2\x80\x9Cquote\xE2\x80\x9D\n"},
        {"UTF-8 at once", ".INDEX\nCaf\xC3\xA9 \xE2\x86\x92 \xE2\x9C\x93 \xE6\xBC\xA2\n"},
        {"a byte-order mark", "\xEF\xBB\xBF.INDEX\nCaf\xC3\xA9\n"},
        {"UTF-8 far in", ascii + ".ONE\nCaf\xC3\xA9 \xE6\xBC\xA2 \xEF\xBB\xBF ~INDEX\xE2\x80\x9Cx\xE2\x80\x9D~\n"},
        {"after a tilde on the line", ascii + "a ~INDEX\"x\"~ \xE2\x80\x9Cq\xE2\x80\x9D\n"},
        {"an ellipsis at column 79", ascii + std::string(79, 'a') + "\xE2\x80\xA6\n"},
        {"code page 437 far in", ascii + ".ONE\nCaf\x82\n"},
        {"not UTF-8 far in", ascii + ".ONE\nCaf\xC3\n\xC3\xA9\n"},
        {"UTF-8 after a Ctrl-Z", ascii + "\x1A" + "Caf\xC3\xA9\n"},
        {"carriage returns, then UTF-8", ".INDEX\r\n" + ascii + "\r\nCaf\xC3\xA9\r\n"},
    };
    auto run = [&](bool lazy) {
        static source_file source;
        check_reset();
        fs::remove(help_path);
        EXPECT_TRUE(lazy ? source_open_lazy(&source, source_path.c_str()) : source_open(&source, source_path.c_str()));
        char *report = nullptr;
        std::size_t size = 0;
        build_options options;
        options.warnings = open_memstream(&report, &size);
        testing::internal::CaptureStdout();
        build_status status = build_help_file(&source, help_path.c_str(), &options);
        std::string printed = testing::internal::GetCapturedStdout();
        std::fclose(options.warnings);
        std::string warnings(report, size);
        std::free(report);
        source_close(&source);
        return std::to_string(status) + "\n" + printed + warnings + (fs::exists(help_path) ? help() : "(none)");
    };
    for (const auto &[label, text] : cases) {
        write_file(source_path, text);
        for (int threads : {1, 2}) {
            compile_set_threads(threads, 0);
            std::string usual = run(false), lazy = run(true);
            compile_set_threads(0, 0);
            EXPECT_TRUE(lazy == usual) << label << ", " << threads << " threads:\n"
                                       << lazy.substr(0, 400) << "\n----\n"
                                       << usual.substr(0, 400);
        }
    }
}

// Where the splitter cuts topics, whatever the most bytes a run may take:
// runs never exceed it, a run of no bytes (a full batch) changes nothing,
// and the topics' texts come out the same.
TEST_F(Passes, SplitterCutsTopicsAtHeaderLines)
{
    struct topic {
        bool named;       // false for text before the first header
        std::string name; // the cut header line
        std::string text;
        bool operator==(const topic &) const = default;
    };
    const struct {
        std::string source;
        std::vector<topic> topics;
    } cases[] = {
        {"", {}},
        {"\r\r", {}},
        {"x", {{false, "", "x"}}},
        {"pre\n.A\nx\n", {{false, "", "pre\n"}, {true, "A\n", "x\n"}}},
        {".KEYS  all the keys\ntext\n", {{true, "KEYS\n", "text\n"}}},
        {".A", {{true, "A\n", "\n"}}}, // a header line that ends the source
        {".", {{true, "", "\n"}}},
        {".A\nx\n.B\n", {{true, "A\n", "x\n"}, {true, "B\n", "\n"}}},
        {".A\n.B\nx\n", {{true, "A\n", ".B\nx\n"}}}, // the first text byte is no line start
        {".A\n\n.B\nx\n", {{true, "A\n", "\n.B\nx\n"}}},
        {"x\n.A\n\n.B\ny\n", {{false, "", "x\n"}, {true, "A\n", "\n.B\ny\n"}}},
        {"..\n.\n..", {{true, ".\n", ".\n"}, {true, ".\n", "\n"}}},
        {".A\r\nab\r\n.b c\r\nd", {{true, "A\n", "ab\n"}, {true, "b\n", "d"}}},
        {".NAME" + repeat(' ', 80) + "\nText\n", {{true, "NAME\n", repeat(' ', 5) + "\nText\n"}}},
        {std::string(".A\na\0b\n.B\nlast line\nno line feed", 32),
         {{true, "A\n", std::string("a\0b\n", 4)}, {true, "B\n", "last line\nno line feed"}}},
    };
    for (const auto &c : cases) {
        write_file(source_path, c.source);
        for (std::size_t most : {SIZE_MAX, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
            static source_file source;
            ASSERT_TRUE(source_open(&source, source_path.c_str()));
            topic_splitter split;
            split_start(&split, &source);
            std::vector<topic> topics;
            split_topic head;
            while (split_next_topic(&split, &head)) {
                ASSERT_TRUE(split.in_topic);
                topics.push_back({head.named, head.name, std::string(1, static_cast<char>(head.first_byte))});
                split_run run;
                // Every run after a run of no bytes, which ends the topic just as well.
                while (split_next_run(&split, 0, &run) && split_next_run(&split, most, &run)) {
                    EXPECT_GE(run.length, 1u);
                    EXPECT_LE(run.length, most);
                    topics.back().text.append(reinterpret_cast<const char *>(run.bytes), run.length);
                }
                ASSERT_FALSE(split.in_topic);
            }
            EXPECT_TRUE(split.ended);
            EXPECT_FALSE(split_next_topic(&split, &head));
            EXPECT_TRUE(topics == c.topics) << c.source << ", at most " << most;
            source_close(&source);
        }
    }
}

// ---------------------------------------------------------------- threads

// At least as many records as the compile pass can record: a full stop at
// the start of the source or after a line end (a dropped CR included).
// What the reader gives for a source: code page 437 bytes, a UTF-8 source
// decoded into them (one byte a character, a stand-in or '?' where code page
// 437 lacks the character or takes its byte for something else), every
// other source byte for byte.
static std::vector<std::pair<uint32_t, uint32_t>> unmapped_seen; // line, code point

TEST_F(Passes, ReaderDecodesUtf8SourcesIntoCodePage437)
{
    const std::string big(source_buffer_size - 1, 'a'); // a character cut by the end of the first read
    const int own = -1;
    const struct {
        std::string source;
        int forced; // a source_encoding, or own: as detected
        source_encoding encoding;
        std::string read;
        std::vector<std::pair<uint32_t, uint32_t>> unmapped;
    } cases[] = {
        {".A\r\nplain ~ASCII~ \"x\"\n", own, source_bytes, ".A\nplain ~ASCII~ \"x\"\n", {}},
        {"Caf\xC3\xA9 \xC3\x84 \xC2\xB0\xC2\xBD \xCF\x80 \xE2\x95\x94\xE2\x96\x88",
         own,
         source_utf8,
         "Caf\x82 \x8E \xF8\xAB \xE3 \xC9\xDB",
         {}},
        {"\xEF\xBB\xBF.A\nx\xEF\xBB\xBF", own, source_utf8, ".A\nx?", {{2, 0xFEFF}}}, // a mark only at the start
        {"\xEF\xBB\xBFplain\n", own, source_utf8, "plain\n", {}},
        {"\xEF\xBB\xBFplain\n", source_bytes, source_bytes, "\xEF\xBB\xBFplain\n", {}},
        {"DOS \x82t\x82\n", own, source_bytes, "DOS \x82t\x82\n", {}},           // not UTF-8: bytes
        {"\xC3\xA9 then \xE9\n", own, source_bytes, "\xC3\xA9 then \xE9\n", {}}, // one bad byte: all bytes
        {"\xC3\xA9 then \xE9\n", source_utf8, source_utf8, "\x82 then \xE9\n", {}},
        {"\xC0\xAF overlong \xED\xA0\x80 surrogate", own, source_bytes, "\xC0\xAF overlong \xED\xA0\x80 surrogate", {}},
        {"cut \xC3", own, source_bytes, "cut \xC3", {}},
        {"\xC3\xA9\x1A\xFF after Ctrl-Z", own, source_utf8, "\x82", {}},
        {"a\xE2\x80\x93"
         "b\xE2\x80\x94"
         "c \xE2\x80\x98q\xE2\x80\x99 \xE2\x80\x9Cq\xE2\x80\x9D x\xE2\x80\xA6\n"
         "\xE2\x80\xA6y ~\xE2\x80\x9Cz\xE2\x80\x9D~ \xE2\x80\x9C\n\xC2\xA0\xE2\x80\x83\xE2\x80\xAF\n",
         own,
         source_utf8,
         "a-b-c 'q' \"q\" x...\n\xFA..y ~'z'~ '\n\xFF \xFF\n",
         {}},
        {"\xE2\x86\x92\xE2\x99\xAA\xE2\x97\x8B\xE2\x97\x99\xE2\x86\x90\xE2\x98\xBA\xE2\x8C\x82\xE2\x99\x82\n"
         "\xE2\x82\xAC \xF0\x9F\x98\x80\r\n",
         own,
         source_utf8,
         "\x10\x0E"
         "o\x08\x1B\x01\x7F?\n? ?\n",
         {{1, 0x2642}, {2, 0x20AC}, {2, 0x1F600}}},
        // A full stop never begins a line or a 79-character piece of one.
        {std::string(77, 'x') + "\xE2\x80\xA6" + std::string(77, 'y') + "\xE2\x80\xA6\n",
         own,
         source_utf8,
         std::string(77, 'x') + "..\xFA" + std::string(77, 'y') + ".\xFA.\n",
         {}},
        {big + "\xC3\xA9\n\xE2\x82\xAC", own, source_utf8, big + "\x82\n?", {{2, 0x20AC}}},
        {big + "\xC3", source_utf8, source_utf8, big + "\xC3", {}},
    };
    for (const auto &c : cases) {
        write_file(source_path, c.source);
        static source_file source;
        ASSERT_TRUE(source_open(&source, source_path.c_str()));
        if (c.forced != own)
            source_set_encoding(&source, static_cast<source_encoding>(c.forced));
        EXPECT_EQ(source.encoding, c.encoding) << c.source;
        for (int pass = 0; pass < 2; ++pass) { // the same again after a rewind
            unmapped_seen.clear();
            source.unmapped = [](uint32_t line, uint32_t code_point) { unmapped_seen.push_back({line, code_point}); };
            std::string read;
            for (int b; (b = source_getc(&source)) != -1;)
                read.push_back(static_cast<char>(b));
            EXPECT_EQ(read, c.read) << c.source << ", pass " << pass;
            EXPECT_EQ(unmapped_seen, c.unmapped) << c.source;
            ASSERT_TRUE(source_rewind(&source));
        }
        source_close(&source);
    }
}

// Detection reads the whole file in pieces: a character cut by a piece's
// end, and bytes far into the file, still count.
TEST_F(Passes, EncodingIsDetectedAcrossTheWholeFile)
{
    const std::size_t mb = 1024 * 1024;
    const std::pair<std::string, source_encoding> cases[] = {
        {std::string(4 * mb - 1, 'a') + "\xC3\xA9", source_utf8},
        {std::string(4 * mb - 2, 'a') + "\xE2\x82\xAC\n", source_utf8},
        {std::string(9 * mb, 'a') + "\xE9", source_bytes},
        {std::string(5 * mb, 'a') + "\xC3\xA9" + std::string(5 * mb, 'b') + "\xC3", source_bytes},
        {std::string(5 * mb, 'a') + "\x1A\xC3\xA9", source_bytes},
        {std::string(5 * mb, 'a') + "\xC3\xA9\x1A\xE9", source_utf8},
    };
    for (const auto &[text, encoding] : cases) {
        write_file(source_path, text);
        static source_file source;
        ASSERT_TRUE(source_open(&source, source_path.c_str()));
        EXPECT_EQ(source.encoding, encoding) << text.size() << " bytes ending " << text.substr(text.size() - 4);
        source_close(&source);
    }
}

static uint32_t header_lines(const fs::path &source_path)
{
    std::ifstream in(source_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '.' && (i == 0 || bytes[i - 1] == '\n' || bytes[i - 1] == '\r'))
            ++count;
    return count;
}

// The compile pass alone, as build_help_file runs it after a clean check: the
// source from its first byte into help, positioned after `reserved` records
// (by default one per header line) and the terminator. Any bytes will do as
// a source here, faulty or not.
struct compiled {
    build_status status;
    std::string help;   // the whole file
    std::string output; // everything printed
};

static compiled compile_with(const fs::path &source_path, int threads, std::size_t batch_bytes,
                             const char *help_path = nullptr, uint32_t reserved = UINT32_MAX)
{
    if (reserved == UINT32_MAX)
        reserved = header_lines(source_path);
    static source_file source;
    compiled result{build_failed, "", ""};
    EXPECT_TRUE(source_open(&source, source_path.c_str()));
    std::FILE *help = help_path ? std::fopen(help_path, "wb") : std::tmpfile();
    EXPECT_NE(help, nullptr);
    if (!help)
        return result;
    std::fseek(help, static_cast<long>(reserved + 1) * topic_record_size, SEEK_SET);
    compile_set_threads(threads, batch_bytes);
    testing::internal::CaptureStdout();
    result.status = compile_pass(&source, help, "help.hlp");
    result.output = testing::internal::GetCapturedStdout();
    compile_set_threads(0, 0);
    if (!help_path) {
        std::rewind(help);
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, help)) > 0)
            result.help.append(buffer, got);
    }
    std::fclose(help);
    source_close(&source);
    topic_index_clear();
    return result;
}

// Help sources of every shape the compile pass cuts: text before the first
// header, headers right after headers, a header as the last line, CR LF and
// lone CRs, a Ctrl-Z, lines and header lines longer than one read (pieces
// that start with a full stop), byte 0 and bytes above 127, topics long
// enough to fill the table, empty and tiny topics, no final line feed.
static std::string generated_source(uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&](uint32_t below) { return state = state * 1103515245u + 12345u, (state >> 8) % below; };
    auto chance = [&](uint32_t percent) { return next(100) < percent; };
    std::string source;
    const uint32_t shape = seed % 8;
    if (shape == 0 || chance(10))
        source += "Text before the first header.\n";
    const int topics = shape == 1 ? 1 + static_cast<int>(next(3)) : 1 + static_cast<int>(next(60));
    for (int topic = 0; topic < topics; ++topic) {
        source += '.';
        source += static_cast<char>('A' + next(26));
        source += std::to_string(topic);
        if (chance(20))
            source += "  a comment";
        if (chance(4))
            source += std::string(70 + next(30), 'N'); // longer than one read
        source += chance(15) ? "\r\n" : "\n";
        if (chance(5))
            continue;                   // a header right after a header, or the last line
        if (shape == 2 && chance(30)) { // long enough to fill the table to 4094
            std::size_t length = 5000 + next(40000);
            for (std::size_t i = 0; i < length; ++i) {
                char c = static_cast<char>(next(256));
                source += c == '\x1A' ? 'z' : c;
            }
            source += "\n";
            continue;
        }
        int lines = static_cast<int>(next(shape == 3 ? 400 : 30));
        for (int line = 0; line < lines; ++line) {
            std::string text;
            int words = static_cast<int>(next(chance(5) ? 40 : 12));
            for (int w = 0; w < words; ++w) {
                static const char *const vocabulary[] = {"the", "topic",          "~LINK~", "help",      "window",
                                                         "a",   "~KEY\"shown\"~", "zz",     "\xE9t\xE9", "end."};
                text += vocabulary[next(10)];
                text += ' ';
            }
            if (chance(3)) {
                text += '\0';
                text += "after zero";
            }
            if (chance(3))
                text += '\r';
            if (chance(4))
                source += '.'; // a full stop at the start of a text line or of a piece
            source += text;
            source += chance(10) ? "\r\n" : "\n";
        }
    }
    if (chance(10) && !source.empty())
        source.pop_back(); // no line feed at the end
    if (shape == 4 && chance(50))
        source.insert(source.begin() + next(static_cast<uint32_t>(source.size()) + 1), '\x1A');
    return source;
}

class CompileThreads : public Passes {};

TEST_F(CompileThreads, SameFileAndOutputAsTheStreamingPass)
{
    std::vector<std::string> sources = {"",
                                        "\r\r",
                                        ".",
                                        ".\n",
                                        "x",
                                        "\n",
                                        ".A",
                                        ".A\n",
                                        ".A\nx",
                                        "..\n.\n..",
                                        "\n.A\nx\n.B\n",
                                        read_file(fixtures + "three_topics.src"),
                                        read_file(fixtures + "two_topics.src"),
                                        read_file(QS_SOURCE_DIR "/docs/quillscope.src")};
    for (uint32_t seed = 0; seed < 120; ++seed)
        sources.push_back(generated_source(seed));
    const std::size_t batch_sizes[] = {1, 2, 7, 100, 1000, 4096, 65536, 0};
    for (std::size_t s = 0; s < sources.size(); ++s) {
        write_file(source_path, sources[s]);
        compiled streaming = compile_with(source_path, compile_streaming, 0);
        ASSERT_EQ(streaming.status, build_done) << "source " << s;
        for (std::size_t batch_bytes : batch_sizes) {
            for (int threads : {1, 2, 3}) {
                compiled shared = compile_with(source_path, threads, batch_bytes);
                ASSERT_EQ(shared.status, build_done) << "source " << s;
                ASSERT_EQ(shared.output, streaming.output) << "source " << s << ", batches of " << batch_bytes;
                ASSERT_TRUE(shared.help == streaming.help)
                    << "source " << s << ", batches of " << batch_bytes << ", " << threads << " threads";
            }
        }
    }
}

TEST_F(CompileThreads, ManyTinyTopicsAndOneHugeTopic)
{
    std::string many;
    for (int i = 0; i < 70000; ++i)
        many += ".T" + std::to_string(i) + "\nx\n";
    std::string huge = ".SMALL\nsmall\n.HUGE\n";
    for (int i = 0; i < 200000; ++i)
        huge += "Line " + std::to_string(i * 7919 % 100003) + " of the huge topic.\n";
    huge += ".AFTER\nafter\n";
    for (const std::string &source : {many, huge}) {
        write_file(source_path, source);
        compiled streaming = compile_with(source_path, compile_streaming, 0);
        for (std::size_t batch_bytes : {std::size_t{0}, std::size_t{3000}}) {
            compiled shared = compile_with(source_path, 2, batch_bytes);
            EXPECT_EQ(shared.status, build_done);
            EXPECT_EQ(shared.output, streaming.output);
            EXPECT_TRUE(shared.help == streaming.help) << source.size() << " bytes, batches of " << batch_bytes;
        }
    }
}

TEST_F(CompileThreads, FailuresAreReportedAsByTheStreamingPass)
{
    write_file(source_path, generated_source(5));
    // The encoder's table, then one record per topic and the terminator.
    for (int fail_after = 0; fail_after < 12; ++fail_after) {
        alloc_fail_after(fail_after);
        compiled streaming = compile_with(source_path, compile_streaming, 0);
        alloc_fail_after(fail_after);
        compiled shared = compile_with(source_path, 2, 100);
        alloc_fail_after(-1);
        EXPECT_EQ(streaming.status, build_failed) << fail_after;
        EXPECT_EQ(shared.status, build_failed) << fail_after;
        EXPECT_EQ(shared.output, streaming.output) << fail_after;
        EXPECT_EQ(topic_index_newest(), nullptr);
    }
    if (std::FILE *probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
        for (uint32_t seed : {1u, 3u, 5u}) {
            write_file(source_path, generated_source(seed));
            compiled streaming = compile_with(source_path, compile_streaming, 0, "/dev/full");
            compiled shared = compile_with(source_path, 2, 1000, "/dev/full");
            EXPECT_EQ(streaming.status, build_failed);
            EXPECT_EQ(shared.status, build_failed);
            EXPECT_EQ(shared.output, streaming.output);
        }
    }
}

// ---------------------------------------------------------------- the program

TEST_F(Passes, ProgramPrintsTheWorkedExamplesToTheByte)
{
    for (const char *example : {"three_topics", "faulty"}) {
        fs::copy_file(fixtures + example + ".src", dir / (std::string(example) + ".src"));
        run_result r = run("cd " + dir.string() + " && " + qsmake + " " + example + ".src HELP.HLP");
        EXPECT_EQ(r.output, read_file(fixtures + example + ".out")) << example;
        bool faulty = std::string(example) == "faulty";
        EXPECT_EQ(r.status, faulty ? 1 : 0) << example;
        EXPECT_EQ(fs::exists(dir / "HELP.HLP"), !faulty) << example;
        fs::remove(dir / "HELP.HLP");
    }
}

TEST_F(Passes, ProgramBuildsTheTwoTopicFile)
{
    run_result r = run(qsmake + " " + fixtures + "two_topics.src " + help_path.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Building... " + help_path.string() + "\nProcessing... 2\r\n\nEnd Build...\n");
    EXPECT_EQ(help().size(), 90u);
    EXPECT_EQ(help().substr(72, 9), "\x06\x10\x62\x10\x00\x0A\xFF\xF0\x00"s);
}

TEST_F(Passes, ProgramFatalConditions)
{
    std::string missing = (dir / "missing.src").string();
    const std::pair<std::string, run_result> cases[] = {
        {qsmake, {"USAGE: QSMAKE <INFILE> <OUTFILE>\n", 1}},
        {qsmake + " only_one", {"USAGE: QSMAKE <INFILE> <OUTFILE>\n", 1}},
        {qsmake + " " + missing + " out.hlp", {"Building... out.hlp\nUnable to Open File: " + missing + "\n", 1}},
        {qsmake + " " + dir.string() + " out.hlp",
         {"Building... out.hlp\nUnable to Open File: " + dir.string() + "\n", 1}},
        // A source that cannot be read twice (a pipe) is refused, not half compiled.
        {"printf '.A\\nx\\n' | " + qsmake + " /dev/stdin " + help_path.string(),
         {"Building... " + help_path.string() + "\nError Reading File: /dev/stdin\n", 1}},
    };
    for (const auto &[command, expected] : cases) {
        run_result r = run(command);
        EXPECT_EQ(r.output, expected.output) << command;
        EXPECT_EQ(r.status, expected.status) << command;
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(Passes, ProgramWriteErrorsKeepTheOldFile)
{
    std::string source;
    for (int i = 0; i < 3000; ++i)
        source += ".T" + std::to_string(i) + "\nSome text of topic " + std::to_string(i * 7919) + ".\n";
    write_file(source_path, source);
    write_file(help_path, "old");
    std::string command = qsmake + " " + source_path.string() + " " + help_path.string();
    // 64 blocks of 512 bytes: the help file outgrows the limit.
    run_result r = run("trap '' XFSZ; ulimit -f 64; exec " + command);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Error Writing File: " + help_path.string() + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("End Build"), std::string::npos);
    EXPECT_EQ(help(), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"help.hlp", "help.src"}));
    // Killed by the signal instead: still no temporary file.
    r = run("ulimit -f 64; exec " + command + " >/dev/null");
    EXPECT_EQ(r.status, 128 + SIGXFSZ);
    EXPECT_EQ(help(), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"help.hlp", "help.src"}));
}

// ---------------------------------------------------------------- the guide

// The link keywords of one stored line, cut as the viewer cuts them.
static std::vector<std::string> link_keywords(const std::string &line, bool *shown_text_form, bool *plain_form)
{
    std::vector<std::string> keywords;
    std::size_t at = 0;
    for (;;) {
        std::size_t tilde = line.find('~', at);
        if (tilde == std::string::npos)
            return keywords;
        std::size_t quote = line.find('"', tilde + 1);
        if (quote != std::string::npos) {
            std::size_t keyword_end = line.find_first_of(" \t\"", tilde + 1);
            keywords.push_back(line.substr(tilde + 1, keyword_end - tilde - 1));
            std::size_t closing = line.find('"', quote + 1);
            at = line.find('~', closing == std::string::npos ? line.size() : closing + 1);
            *shown_text_form = true;
        } else {
            at = line.find('~', tilde + 1);
            keywords.push_back(line.substr(tilde + 1, at - tilde - 1));
            *plain_form = true;
        }
        if (at == std::string::npos)
            return keywords;
        ++at;
    }
}

TEST_F(Passes, GuideIsCleanAndEveryLinkFindsItsTopic)
{
    const std::string guide = read_file(QS_SOURCE_DIR "/docs/quillscope.src");
    ASSERT_EQ(build(guide), build_done) << output;

    std::map<std::string, std::vector<std::string>> topics; // name: text lines
    std::string current;
    std::istringstream in(guide);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '.') {
            current = line.substr(1, line.find_first_of(" \t") - 1);
            for (char &c : current)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            topics[current];
        } else {
            topics[current].push_back(line);
        }
    }
    EXPECT_TRUE(topics.count("INDEX"));
    EXPECT_TRUE(topics.count("_DEFAULT"));
    bool shown_text_form = false, plain_form = false;
    for (const auto &[name, lines] : topics) {
        EXPECT_LE(lines.size(), 144u) << name;
        std::size_t size = 0;
        for (const std::string &line : lines) {
            size += line.size() + 1;
            for (std::string keyword : link_keywords(line, &shown_text_form, &plain_form)) {
                for (char &c : keyword)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                EXPECT_TRUE(topics.count(keyword)) << name << " links to missing " << keyword;
            }
        }
        EXPECT_LT(size, 10000u) << name;
    }
    EXPECT_TRUE(shown_text_form);
    EXPECT_TRUE(plain_form);
}

// A source that gained topics between the passes would have its records
// written over the first stream; the compile pass refuses it instead.
TEST(CompileGuard, MoreTopicsThanTheHeaderHoldsAreRefused)
{
    fs::path dir = fs::temp_directory_path() / ("qs_grown_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path source = dir / "grown.src";
    std::ofstream(source, std::ios::binary) << ".A\na\n.B\nb\n.C\nc\n";
    for (int threads : {compile_streaming, 1, 2}) {
        compiled fits = compile_with(source, threads, 0, nullptr, 3);
        EXPECT_EQ(fits.status, build_done);
        compiled grown = compile_with(source, threads, 0, nullptr, 2);
        EXPECT_EQ(grown.status, build_failed) << threads;
        EXPECT_NE(grown.output.find("Error Reading File: "), std::string::npos) << grown.output;
    }
    fs::remove_all(dir);
}
