// Unicode help files: the line checker's rules in columns and its character
// faults, case by case; the source read in pieces of 79 columns; qsmake
// --unicode into a marked file; qsdump reading it back, to the byte.
#include "compiler/checker.h"
#include "compiler/checker_internal.h"
#include "compiler/driver.h"
#include "compiler/source.h"
#include "format/topic_index.h"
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
