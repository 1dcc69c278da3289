// Unicode help files: the line checker's rules in columns and its character
// faults, case by case; the source read in pieces of 79 columns; qsmake
// --unicode into a marked file; qsdump reading it back, to the byte.
#include "compiler/checker.h"
#include "compiler/checker_internal.h"
#include "compiler/driver.h"
#include "compiler/driver_internal.h"
#include "compiler/source.h"
#include "format/topic_cut.h"
#include "format/topic_index.h"
#include "format/unicode_text.h"
#include "help_file_writer.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace qs;
namespace fs = std::filesystem;

static const std::string qsmake = QS_BINARY_DIR "/qsmake";
static const std::string qsdump = QS_BINARY_DIR "/qsdump";

static std::string times(const std::string &text, int n)
{
    std::string all;
    for (int i = 0; i < n; ++i)
        all += text;
    return all;
}

static std::string length_error(int columns, int line = 1)
{
    char text[100];
    std::snprintf(text, sizeof text, "Line Length Error:  %02d Chars    Line #%-4d   Topic ''\r\n", columns, line);
    return text;
}

static std::string syntax_error(const std::string &text) { return "Syntax Error Line 1     " + text + "\n"; }

// ---------------------------------------------------------------- check_line

struct unicode_line_case {
    const char *what;
    std::string line;
    int result;
    std::string output;
};

static std::vector<unicode_line_case> unicode_line_cases()
{
    const std::string zhe = "\xD0\x96";           // Cyrillic Zhe: ambiguous, one column, two bytes
    const std::string sun = "\xE6\x97\xA5";       // CJK ideograph: wide, two columns
    const std::string acute = "\xCC\x81";         // combining acute accent: no column
    const std::string dot_below = "\xCC\xA3";     // combining dot below
    const std::string circumflex = "\xCC\x82";    // combining circumflex
    const std::string emoji = "\xF0\x9F\x98\x80"; // wide, four bytes
    const std::string e_acute = "e" + acute;
    return {
        // 65 and 66 columns in each width class.
        {"65 narrow", std::string(65, 'x') + "\n", 1, ""},
        {"66 narrow", std::string(66, 'x') + "\n", -1, length_error(66)},
        {"65 ambiguous (130 bytes)", times(zhe, 65) + "\n", 1, ""},
        {"66 ambiguous", times(zhe, 66) + "\n", -1, length_error(66)},
        {"65 columns of wide characters", times(sun, 32) + "x\n", 1, ""},
        {"66 columns of wide characters", times(sun, 33) + "\n", -1, length_error(66)},
        {"65 columns of emoji and one narrow", times(emoji, 32) + "x\n", 1, ""},
        {"65 decomposed characters", times(e_acute, 65) + "\n", 1, ""},
        {"66 decomposed characters", times(e_acute, 66) + "\n", -1, length_error(66)},
        {"two marks on a character", "e" + acute + dot_below + " x\n", 1, ""},
        {"third mark on a character", "e" + acute + dot_below + circumflex + "\n", -1,
         syntax_error("Third Zero-Width Character U+0302 On One Character")},
        {"marks count per character", "e" + acute + dot_below + "e" + acute + dot_below + "\n", 1, ""},
        {"mark at the start of a line", acute + "e\n", -1,
         syntax_error("Zero-Width Character U+0301 Without A Character Before It")},
        {"mark on a blank is drawn", " " + acute + "\n", 1, ""},
        // Each forbidden control, and the line feed and a blank that are not.
        {"tab", "a\tb\n", -1, syntax_error("Control Character U+0009")},
        {"C0 control",
         "a\x01"
         "b\n",
         -1, syntax_error("Control Character U+0001")},
        {"escape", "\x1B[31m\n", -1, syntax_error("Control Character U+001B")},
        {"delete", "a\x7F\n", -1, syntax_error("Control Character U+007F")},
        {"C1 control NEL", "a\xC2\x85\n", -1, syntax_error("Control Character U+0085")},
        {"C1 control CSI",
         "a\xC2\x9B"
         "1m\n",
         -1, syntax_error("Control Character U+009B")},
        {"right-to-left override",
         "a\xE2\x80\xAE"
         "b\n",
         -1, syntax_error("Bidirectional Control U+202E")},
        {"right-to-left mark", "a\xE2\x80\x8F\n", -1, syntax_error("Bidirectional Control U+200F")},
        {"first strong isolate",
         "a\xE2\x81\xA8"
         "b\n",
         -1, syntax_error("Bidirectional Control U+2068")},
        {"Arabic letter mark", "a\xD8\x9C\n", -1, syntax_error("Bidirectional Control U+061C")},
        {"one message per kind", "a\x01\x02\x03\n", -1, syntax_error("Control Character U+0001")},
        // Bytes that are not UTF-8.
        {"lone continuation byte",
         "a\x80"
         "b\n",
         -1, syntax_error("Invalid UTF-8")},
        {"cut sequence",
         "a\xE6\x97"
         "b\n",
         -1, syntax_error("Invalid UTF-8")},
        {"overlong form", "\xC0\xAF\n", -1, syntax_error("Invalid UTF-8")},
        {"surrogate", "\xED\xA0\x80\n", -1, syntax_error("Invalid UTF-8")},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\n", -1, syntax_error("Invalid UTF-8")},
        {"code page 437 byte", "caf\x82\n", -1, syntax_error("Invalid UTF-8")},
        // A link's shown text holds 30 columns.
        {"shown text of 30 ambiguous", "~K\"" + times(zhe, 30) + "\"~\n", 1, ""},
        {"shown text of 31 ambiguous", "~K\"" + times(zhe, 31) + "\"~\n", -1, syntax_error("String Constant Too Long")},
        {"shown text of 30 columns of wide", "~K\"" + times(sun, 15) + "\"~\n", 1, ""},
        {"shown text of 32 columns of wide", "~K\"" + times(sun, 16) + "\"~\n", -1,
         syntax_error("String Constant Too Long")},
        {"shown text of 30 decomposed", "~K\"" + times(e_acute, 30) + "\"~\n", 1, ""},
        // Counted length with links: the shown text counts in columns.
        {"link text in a full line", times(sun, 25) + "~KEY\"" + times(sun, 7) + "x\"~\n", 1, ""},
        {"link text over a full line", times(sun, 26) + "~KEY\"" + times(sun, 7) + "\"~\n", -1, length_error(66)},
        // Names and keywords are counted in bytes: a name field holds 19.
        {"keyword of 20 bytes", "~" + times(zhe, 10) + "~\n", 1, ""},
        {"keyword of 22 bytes", "~" + times(zhe, 11) + "~\n", -1, syntax_error("Keyword Too Long")},
        {"header of 18 bytes", "." + times(zhe, 9) + "\n", 1, ""},
        {"header of 20 bytes", "." + times(zhe, 10) + "\n", -1, syntax_error("Keyword Too Long")},
        {"header with a control",
         ".A\x01"
         "B\n",
         -1, syntax_error("Control Character U+0001")},
    };
}

TEST(UnicodeCheckLine, CasesPrintExactlyTheirMessages)
{
    for (const unicode_line_case &c : unicode_line_cases()) {
        check_reset();
        check_set_unicode(true);
        testing::internal::CaptureStdout();
        int result = check_line(c.line.c_str());
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(output, c.output) << c.what;
    }
    check_reset();
}

TEST(UnicodeCheckLine, CodePage437RulesAreUnchangedAfterAReset)
{
    // The same bytes by the rules of a code page 437 source: bytes counted,
    // no character faults.
    check_reset();
    check_set_unicode(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_line((times("\xD0\x96", 33) + "\n").c_str()), 1);
    check_reset();
    EXPECT_EQ(check_line((times("\xD0\x96", 33) + "\n").c_str()), -1);
    EXPECT_EQ(check_line("a\tb\x80\n"), 1);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, length_error(66, 1));
}

// ---------------------------------------------------------------- the programs

namespace {

struct built {
    run_result result;
    std::string warnings; // standard error
    std::string help;     // the help file's bytes ("" when none)
};

class UnicodeFiles : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = scratch_directory("qs_unicode_test");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    // qsmake with options on the source text, into dir/NAME.hlp.
    built make(const std::string &options, const std::string &source_text, const std::string &name = "help")
    {
        fs::path source = dir / (name + ".src"), help = dir / (name + ".hlp");
        write_file(source, source_text);
        return make_file(options, source, name);
    }
    built make_file(const std::string &options, const fs::path &source, const std::string &name = "help")
    {
        fs::path help = dir / (name + ".hlp"), err = dir / (name + ".err");
        fs::remove(help);
        built b;
        b.result =
            run(qsmake + " " + options + " '" + source.string() + "' '" + help.string() + "' 2>'" + err.string() + "'");
        b.warnings = read_file(err);
        b.help = fs::exists(help) ? read_file(help) : "";
        return b;
    }
    run_result dump(const std::string &command, const std::string &name = "help")
    {
        return run(qsdump + " " + command + " '" + (dir / (name + ".hlp")).string() + "' 2>&1");
    }
};

// The kind a help file's terminator record gives (the first record whose
// name begins with a zero byte).
text_kind kind_of(const std::string &help)
{
    for (std::size_t at = 0; at + topic_record_size <= help.size(); at += topic_record_size)
        if (help[at] == 0)
            return text_kind_of(reinterpret_cast<const unsigned char *>(help.data()) + at + topic_name_size);
    return text_kind::cp437;
}

} // namespace

TEST_F(UnicodeFiles, ExampleInSeveralScriptsCompilesCleanAndComesBackByteForByte)
{
    // Russian, Greek, Polish and Japanese, decomposed accents, a 65-column
    // line of wide characters, a topic with a Cyrillic name.
    built first = make_file("--unicode -q --strict", QS_SOURCE_DIR "/examples/unicode.src", "first");
    EXPECT_EQ(first.result.status, 0) << first.result.output;
    EXPECT_EQ(first.result.output, "Building... " + (dir / "first.hlp").string() + "\n\nEnd Build...\n");
    EXPECT_EQ(first.warnings, "");
    ASSERT_FALSE(first.help.empty());
    EXPECT_EQ(kind_of(first.help), text_kind::unicode);

    run_result source = dump("source", "first");
    ASSERT_EQ(source.status, 0) << source.output;
    write_file(dir / "again.src", source.output);
    built again = make_file("--unicode -q", dir / "again.src", "again");
    EXPECT_EQ(again.result.status, 0);
    EXPECT_TRUE(again.help == first.help) << "qsdump source, then qsmake --unicode, gives the same file";

    run_result check = dump("check", "first");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.output, "Unicode help file (UTF-8 text)\n");
    run_result print = dump("print", "first");
    EXPECT_EQ(print.status, 2) << "print needs a topic";
    print = run(qsdump + " print '" + (dir / "first.hlp").string() + "' СПРАВКА japanese");
    EXPECT_EQ(print.status, 0);
    EXPECT_NE(print.output.find("Тема с русским именем: СПРАВКА находит её"), std::string::npos) << print.output;
    EXPECT_NE(print.output.find("全角文字は二列を取ります。この行は六十五列ちょうどの長さです。x\n"),
              std::string::npos);
    // Only a-z are compared without regard to case; other letters as written.
    EXPECT_EQ(run(qsdump + " print '" + (dir / "first.hlp").string() + "' справка 2>&1").output,
              "qsdump: no topic справка\n");
}

TEST_F(UnicodeFiles, GuideCompiledAsUnicodeComesBackByteForByte)
{
    built first = make_file("--unicode -q", QS_SOURCE_DIR "/docs/quillscope.src", "guide");
    ASSERT_EQ(first.result.status, 0) << first.result.output;
    EXPECT_EQ(kind_of(first.help), text_kind::unicode);
    run_result source = dump("source", "guide");
    ASSERT_EQ(source.status, 0) << source.output.substr(0, 400);
    write_file(dir / "again.src", source.output);
    built again = make_file("--unicode -q", dir / "again.src", "again");
    EXPECT_TRUE(again.help == first.help);
    // The same guide as a code page 437 file differs only in the mark.
    built cp437 = make_file("-q", QS_SOURCE_DIR "/docs/quillscope.src", "cp437");
    ASSERT_EQ(cp437.help.size(), first.help.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < first.help.size(); ++i)
        differ += first.help[i] != cp437.help[i];
    EXPECT_EQ(differ, 4u);
    EXPECT_EQ(kind_of(cp437.help), text_kind::cp437);
}

TEST_F(UnicodeFiles, SourceIsReadInPiecesOfSeventyNineColumns)
{
    std::string source = ".INDEX " + times("\xD0\xB6", 70) + "\n" // a comment of 71 columns, 141 bytes
                         + times("\xE6\x97\xA5", 50) + "\n"       // 100 columns: pieces of 39 and 11 wide characters
                         + "~bad\n" + std::string(79, 'x') + "\xCC\x81y\n"; // the mark stays with its character
    built b = make("--unicode -q", source);
    EXPECT_EQ(b.result.status, 1);
    EXPECT_EQ(b.result.output, "Building... " + (dir / "help.hlp").string() +
                                   "\n"
                                   "Line Length Error:  78 Chars    Line #2      Topic 'INDEX'\r\n"
                                   "Syntax Error Line 4     No Ending '~' In Keyword\n"
                                   "Line Length Error:  79 Chars    Line #5      Topic 'INDEX'\r\n"
                                   "\nEnd Build...\n");
    EXPECT_EQ(b.help, "");
}

TEST_F(UnicodeFiles, HeaderCommentIsMeasuredInColumns)
{
    // 75 columns after the '.', 145 bytes: one line read, the name alone kept.
    std::string source = ".INDEX " + times("\xD0\xB6", 68) + "\ntext\n";
    built b = make("--unicode -q --strict", source);
    EXPECT_EQ(b.result.status, 0) << b.result.output << b.warnings;
    EXPECT_EQ(b.help.substr(0, 6), std::string("INDEX\0", 6));
    run_result print = dump("print --raw", "help");
    EXPECT_EQ(run(qsdump + " print --raw '" + (dir / "help.hlp").string() + "' INDEX").output, "text\n");
}

TEST_F(UnicodeFiles, WarningsForDisputedWidthsAndLongLines)
{
    std::string source =
        ".INDEX\n"
        "heart \xE2\x9D\xA4\xEF\xB8\x8F\n"                      // U+2764 U+FE0F
        "family \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\n" // woman, joiner, girl
        "thumb \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\n" +            // thumbs up, skin tone
        // 79 columns stored, 52 counted
        times("~INDEX\"" + times("\xE6\x97\xA5", 5) + "\"~", 3) +
        std::string(22, 'x') + "\n" + "plain \xE6\x97\xA5 text\n";
    built b = make("--unicode -q", source);
    EXPECT_EQ(b.result.status, 0) << b.result.output;
    std::string src = (dir / "help.src").string();
    EXPECT_EQ(b.warnings,
              src +
                  ":2: warning: U+FE0F (variation selector): terminals disagree on the width of the sequence it is "
                  "part of\n" +
                  src +
                  ":3: warning: U+200D (zero-width joiner): terminals disagree on the width of the sequence it "
                  "is part of\n" +
                  src +
                  ":4: warning: U+1F3FD (emoji skin tone): terminals disagree on the width of the sequence it "
                  "is part of\n" +
                  src + ":5: warning: line of 79 columns: the viewer draws only the first 78\n");
    built strict = make("--unicode -q --strict", source);
    EXPECT_EQ(strict.result.status, 1);
    EXPECT_EQ(strict.help, "");
}

TEST_F(UnicodeFiles, CarriageReturnsAndByteOrderMarkReadAsWithoutThem)
{
    std::string plain = ".INDEX\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ~NEXT~\n.NEXT\n\xE6\x97\xA5\n";
    std::string crlf;
    for (char c : plain)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    built a = make("--unicode -q", plain, "plain");
    built b = make("--unicode -q", "\xEF\xBB\xBF" + crlf, "crlf");
    ASSERT_EQ(a.result.status, 0);
    ASSERT_EQ(b.result.status, 0) << b.result.output;
    EXPECT_TRUE(a.help == b.help);
    EXPECT_EQ(b.warnings, "");
}

TEST_F(UnicodeFiles, WithoutTheOptionNothingChanges)
{
    // The same UTF-8 source without --unicode: a code page 437 file, its
    // characters stored as code page 437 bytes; no mark.
    std::string source = ".INDEX\ncaf\xC3\xA9 \xE2\x82\xAC\n";
    built b = make("-q", source);
    EXPECT_EQ(b.result.status, 0);
    EXPECT_EQ(kind_of(b.help), text_kind::cp437);
    EXPECT_EQ(b.warnings,
              (dir / "help.src").string() +
                  ":2: warning: U+20AC has no code page 437 character: stored as '?' (--unicode keeps it)\n");
    EXPECT_EQ(run(qsdump + " list '" + (dir / "help.hlp").string() + "'").output.find("Unicode"), std::string::npos);
}

// A Unicode file written by another program: qsdump check names what a
// Unicode source may not hold, with its topic and line, and measures lines
// in columns.
TEST_F(UnicodeFiles, CheckNamesFaultsOfAUnicodeFile)
{
    std::string path = (dir / "help.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", "fine \xD0\x96\n" + times("\xE6\x97\xA5", 40) + "\n"},
                                       {"BAD", "ok\nnot \x82 utf-8\n\xCC\x81 mark, tab\there\n"},
                                       {"A\x01", "x\n"}}));
    std::string help = read_file(path);
    std::size_t terminator = 3 * topic_record_size + topic_name_size;
    help.replace(terminator, 4, "UTF8");
    write_file(path, help);
    run_result check = dump("check");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output,
              "Unicode help file (UTF-8 text)\n"
              "INDEX: 1 line(s) over 78 columns, the first line 2: the viewer cuts them\n"
              "BAD: line 2: Invalid UTF-8\n"
              "BAD: line 3: Zero-Width Character U+0301 Without A Character Before It\n"
              "BAD: line 3: Control Character U+0009\n"
              "A\x01: name: Control Character U+0001\n");
    // The viewer draws 78 columns: 39 wide characters, cut between them.
    run_result print = run(qsdump + " print '" + path + "' index");
    EXPECT_EQ(print.output, "fine \xD0\x96\n" + times("\xE6\x97\xA5", 39) + "\n");
    // The same bytes without the mark: a code page 437 file, none of that.
    help.replace(terminator, 4, std::string(4, '\0'));
    write_file(path, help);
    check = dump("check");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output, "INDEX: 1 line(s) over 78 bytes, the first line 2: the viewer cuts them\n");
}

TEST_F(UnicodeFiles, ListAndWebPagesReadUnicodeText)
{
    std::string source = ".INDEX\nСм. ~ДАЛЕЕ\"дальше <тут>\"~\n.ДАЛЕЕ\n" + times("\xE6\x97\xA5", 30) + "\n";
    built b = make("--unicode -q", source);
    ASSERT_EQ(b.result.status, 0);
    run_result list = dump("list");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output.substr(0, 61), "Unicode help file (UTF-8 text)\nINDEX                      72 ");
    run_result print = run(qsdump + " print '" + (dir / "help.hlp").string() + "' ДАЛЕЕ INDEX");
    EXPECT_EQ(print.output, times("\xE6\x97\xA5", 30) + "\n\nСм. дальше <тут>\n");
    fs::path site = dir / "site";
    run_result html = run(qsdump + " html '" + (dir / "help.hlp").string() + "' '" + site.string() + "' 2>&1");
    ASSERT_EQ(html.status, 0) << html.output;
    std::string index = read_file(site / "index.html");
    EXPECT_NE(index.find("См. <a href=\"topic."), std::string::npos) << index;
    EXPECT_NE(index.find("\">дальше &lt;тут&gt;</a>"), std::string::npos) << index;
}

TEST_F(UnicodeFiles, LinksBeyondTheSeventyEighthByteAreStillRead)
{
    // 40 Cyrillic letters (80 bytes, 40 columns) before a link to a topic
    // the source does not define: the warning finds it.
    std::string source = ".INDEX\n" + times("\xD0\x96", 40) + " ~NOWHERE~\n";
    built b = make("--unicode -q", source);
    EXPECT_EQ(b.result.status, 0);
    EXPECT_EQ(b.warnings,
              (dir / "help.src").string() + ":2: warning: link to 'NOWHERE', a topic the source does not define\n");
}

// The header lines counted on the file's bytes, for the compile pass run
// ahead, are the check pass's count: pieces of 79 columns, not bytes.
TEST_F(UnicodeFiles, HeaderCountOfTheFileIsTheCheckPassCount)
{
    const std::string cases[] = {
        // A '.' at byte 79 begins a piece of bytes, not one of columns.
        ".INDEX\n" + times("\xD0\xB6", 39) + "x.abc\n.NEXT\ntext\n",
        // A '.' at column 80 begins a piece of columns, not one of bytes.
        ".INDEX\n" + std::string(79, 'x') + ".abc\n",
        // A byte-order mark and carriage returns, and a wide line.
        "\xEF\xBB\xBF.INDEX\r\n" + times("\xE6\x97\xA5", 39) + "\r\n.A\r\n.B\n",
    };
    for (const std::string &text : cases) {
        write_file(dir / "count.src", text);
        static source_file source;
        ASSERT_TRUE(source_open_lazy(&source, (dir / "count.src").c_str()));
        source_set_encoding(&source, source_unicode);
        ASSERT_TRUE(source_scan(&source));
        long headers = source.headers;
        uint32_t topics = 0;
        check_reset();
        testing::internal::CaptureStdout();
        check_pass(&source, &topics);
        testing::internal::GetCapturedStdout();
        source_close(&source);
        EXPECT_EQ(headers, static_cast<long>(topics)) << text;
    }
    check_reset();
}

// The compile pass's cut of a Unicode source: a header line of 79 columns
// after its '.', never parted from a zero-width character, the same whether
// the bytes come whole or one character at a time (as buffers end).
static std::string cut_topics(const std::string &text, bool by_character)
{
    topic_cut cut;
    cut.unicode = true;
    std::string seen;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t n = text.size() - at;
        if (by_character)
            n = static_cast<std::size_t>(unicode_char_at(bytes + at, n).length);
        std::size_t taken;
        cut_event event = cut_take(&cut, bytes + at, n, SIZE_MAX, &taken);
        if (event == cut_event::topic)
            seen += "[" + std::string(cut.header, cut.header_length) + (cut_header_cut_short(&cut) ? "|short" : "") +
                    "]" + std::string(1, static_cast<char>(cut.first_byte));
        else if (event == cut_event::text)
            seen.append(text, at, taken);
        at += taken;
    }
    return seen;
}

TEST(UnicodeTopicCut, HeaderLineOfSeventyNineColumnsWholeOrCharacterByCharacter)
{
    const std::string mark = "\xCC\x81";
    struct cut_case {
        std::string source, expected;
    };
    // The header line's first 79 bytes are kept (a name has at most 18).
    auto kept = [](const std::string &header) { return header.substr(0, markup_line_read); };
    const std::string zhe78 = times("\xD0\x96", 78), zhe79 = times("\xD0\x96", 79);
    const cut_case cases[] = {
        // 78 columns and the line feed: the whole line is the header.
        {"." + zhe78 + "\nabc\n", "[" + kept(zhe78 + "\n") + "]abc\n"},
        {".NAME " + zhe78.substr(0, 2 * 70) + "\nabc\n", "[" + kept("NAME " + zhe78.substr(0, 140)) + "]abc\n"},
        // 79 columns: the line feed is the first text byte.
        {"." + zhe79 + "\nabc\n", "[" + kept(zhe79) + "|short]\nabc\n"},
        // 79 columns and a mark: the mark stays on the header line.
        {"." + std::string(79, 'x') + mark + "y\n", "[" + std::string(79, 'x') + "|short]y\n"},
        // A wide character that would pass column 79 begins the text.
        {"." + std::string(78, 'x') + "\xE6\x97\xA5z\n", "[" + std::string(78, 'x') + "|short]\xE6\x97\xA5z\n"},
    };
    for (const cut_case &c : cases) {
        EXPECT_EQ(cut_topics(c.source, false), c.expected);
        EXPECT_EQ(cut_topics(c.source, true), c.expected);
    }
}
