// qsview on a help source: which files read as sources, and the build in
// memory (the help file the engine opens, the faults as qsmake words them,
// the warnings, the reading options, nothing written to disk).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "format/markup.h"
#include "format/unicode_text.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"
#include "viewer/source_view.h"

using namespace qs;

namespace {

class SourceViewTest : public LibraryTest {
protected:
    std::string file(const char *name, const std::string &bytes)
    {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The names in the test's directory.
    std::string listing()
    {
        std::string names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_))
            names += entry.path().filename().string() + " ";
        return names;
    }
};

// The text of topic name in the help file open in the engine.
std::string text_of(const char *name)
{
    auto offset = topic_find(name);
    if (!offset)
        return "(no topic)";
    // Room for a topic of either kind of help file (a Unicode one's text is
    // expanded into the larger buffer).
    static uint8_t text[unicode_text_buffer > markup_text_buffer ? unicode_text_buffer : markup_text_buffer];
    if (help_load_topic(text, *offset) != help_result::ok)
        return "(unreadable)";
    return reinterpret_cast<const char *>(text);
}

const char faulty_source[] =
    ".START\n"
    "This line is fine.\n"
    "See ~TOPIC TWO~ for more.\n"
    "See ~SECOND\"the second topic~ now.\n"
    ".AVERYLONGTOPICNAME19\n"
    "A line that is much too long for the help window, because it goes on and on.\n"
    ".SECOND\n"
    "Back to ~START~.\n";

} // namespace

TEST_F(SourceViewTest, ASourceIsAFullStopThenALineFeedBeforeAnyZeroByte)
{
    struct {
        const char *name;
        std::string bytes;
        bool source;
    } cases[] = {
        {"a source", ".INDEX\nWelcome.\n", true},
        {"CR LF line ends", ".INDEX\r\nWelcome.\r\n", true},
        {"after a byte-order mark", "\xEF\xBB\xBF.INDEX\nWelcome.\n", true},
        {"a header line with a comment", ".INDEX   first topic\n", true},
        {"a first line longer than a read", "." + std::string(10000, 'x') + "\ntext\n", true},
        {"an empty file", "", false},
        {"a full stop alone", ".", false},
        {"no line feed at all", ".INDEX", false},
        {"a zero byte before the line feed", std::string(".X\0\0\n", 5), false},
        {"text before the first header", "Welcome.\n.INDEX\n", false},
        {"a byte-order mark alone", "\xEF\xBB\xBF", false},
        {"half a byte-order mark", "\xEF\xBB.INDEX\n", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(source_view_is_source(file("f", c.bytes).c_str()), c.source) << c.name;

    // A help file: its first record's name padded with zero bytes, even when
    // the name begins with a full stop.
    std::string help = (dir_ / "help.hlp").string();
    ASSERT_TRUE(write_help_file(help, {{".DOT", "text\n"}}));
    EXPECT_FALSE(source_view_is_source(help.c_str()));
    ASSERT_TRUE(write_help_file(help, {{"INDEX", ".text\n"}}));
    EXPECT_FALSE(source_view_is_source(help.c_str()));

    // What cannot be read as a regular file is opened as a help file is.
    EXPECT_FALSE(source_view_is_source(dir_.c_str()));
    EXPECT_FALSE(source_view_is_source((dir_ / "missing").c_str()));
    std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(source_view_is_source(fifo.c_str())) << "and no wait for a writer";
}

TEST_F(SourceViewTest, ACleanSourceIsCompiledInMemoryForTheEngine)
{
    std::string source = file("guide.src", ".INDEX\nWelcome.\n~USING~\n.USING\nThe arrow keys.\n");
    std::string before = listing();
    source_help help;
    std::string faults;
    ASSERT_EQ(source_view_build(source.c_str(), &help, nullptr, &faults), source_build::built);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(listing(), before) << "nothing written beside the source";
    ASSERT_EQ(help_open(help.path, 0, nullptr), help_result::ok);
    EXPECT_EQ(text_of("index"), "Welcome.\n~USING~\n");
    EXPECT_EQ(text_of("USING"), "The arrow keys.\n");

    // A second build is a new memory file; the engine keeps reading the first.
    source_help second;
    ASSERT_EQ(source_view_build(source.c_str(), &second, nullptr, nullptr), source_build::built);
    EXPECT_NE(std::string(second.path), help.path);
    EXPECT_EQ(text_of("USING"), "The arrow keys.\n");
    help_close();
    source_help_close(&help);
    source_help_close(&second);
    EXPECT_EQ(help.descriptor, -1);
}

TEST_F(SourceViewTest, FaultsReadAsQsmakeListsThemAndNoHelpIsLeft)
{
    std::string source = file("faulty.src", faulty_source);
    const std::string listed =
        "Syntax Error Line 3     No Spaces Allowed In Keyword\n"
        "Syntax Error Line 4     No Ending '\"' In String Constant\n"
        "Syntax Error Line 5     Keyword Too Long\n"
        "Line Length Error:  76 Chars    Line #6      Topic 'START'\r\n";
    source_help help;
    std::string faults;
    // Kept aside: standard output and error are left alone, and a second build numbers
    // its lines from 1 again.
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(source_view_build(source.c_str(), &help, nullptr, &faults), source_build::faulty);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(faults, listed);
        EXPECT_EQ(help.descriptor, -1);
    }
    // Printed: on standard output, as qsmake prints them.
    testing::internal::CaptureStdout();
    EXPECT_EQ(source_view_build(source.c_str(), &help, nullptr, nullptr), source_build::faulty);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), listed);

    std::string missing = (dir_ / "missing.src").string();
    EXPECT_EQ(source_view_build(missing.c_str(), &help, nullptr, &faults), source_build::failed);
    EXPECT_EQ(faults, "Unable to Open File: " + missing + "\n");
}

TEST_F(SourceViewTest, WarningsGoWhereTheyAreSent)
{
    std::string source = file("warned.src", ".INDEX\nSee ~NOWHERE~.\n");
    std::FILE *warnings = std::tmpfile();
    ASSERT_NE(warnings, nullptr);
    source_help help;
    std::string faults;
    ASSERT_EQ(source_view_build(source.c_str(), &help, warnings, &faults), source_build::built);
    EXPECT_EQ(faults, "") << "warnings are no faults";
    std::rewind(warnings);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, warnings), nullptr);
    EXPECT_EQ(std::string(line).rfind(source + ":2: warning: link to", 0), 0u) << line;
    std::fclose(warnings);
    source_help_close(&help);
}

TEST_F(SourceViewTest, QsmakesReadingOptionsAreTakenAndKept)
{
    EXPECT_FALSE(source_view_option("--watch"));
    EXPECT_FALSE(source_view_option("--utf"));
    EXPECT_FALSE(source_view_option("--unicodes"));
    // "é" in UTF-8: by default (valid UTF-8) its code page 437 byte; read as
    // code page 437 bytes, its two bytes; forced UTF-8 again, one byte; into
    // a Unicode help file, its UTF-8.
    std::string source = file("accent.src", ".INDEX\ncaf\xC3\xA9\n");
    struct {
        const char *option;
        const char *text;
    } cases[] = {{nullptr, "caf\x82\n"},
                 {"--cp437", "caf\xC3\xA9\n"},
                 {"--utf8", "caf\x82\n"},
                 {"--unicode", "caf\xC3\xA9\n"}}; // a Unicode help file keeps the UTF-8
    for (const auto &c : cases) {
        if (c.option) {
            ASSERT_TRUE(source_view_option(c.option));
        }
        source_help help;
        ASSERT_EQ(source_view_build(source.c_str(), &help, nullptr, nullptr), source_build::built);
        ASSERT_EQ(help_open(help.path, 0, nullptr), help_result::ok);
        EXPECT_EQ(text_of("INDEX"), c.text) << (c.option ? c.option : "default");
        help_close();
        source_help_close(&help);
    }
}

TEST_F(SourceViewTest, AHelpFileIsCopiedIntoMemoryAndStaysReadable)
{
    std::string path = (dir_ / "copied.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", "first version\n"}}));
    source_help help;
    ASSERT_EQ(source_view_copy(path.c_str(), &help, nullptr), source_build::built);
    ASSERT_EQ(help_open(help.path, 0, nullptr), help_result::ok);
    // The file is replaced, even damaged: the copy the engine reads is not.
    std::ofstream(path, std::ios::binary) << "short";
    EXPECT_EQ(text_of("INDEX"), "first version\n");
    help_close();
    source_help_close(&help);

    std::string faults;
    std::string missing = (dir_ / "missing.hlp").string();
    EXPECT_EQ(source_view_copy(missing.c_str(), &help, &faults), source_build::failed);
    EXPECT_EQ(faults, "Unable to Open File: " + missing + "\n");
    EXPECT_EQ(source_view_copy(dir_.c_str(), &help, &faults), source_build::failed) << "a directory";
    EXPECT_EQ(help.descriptor, -1);
}
