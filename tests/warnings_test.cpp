// qsmake's warnings: a table of clean sources and the warnings each gives,
// line numbers included, as the check pass feeds them; then the program's
// options, statuses and what -q and --strict leave alone.
#include "compiler/checker.h"
#include "compiler/driver_internal.h"
#include "compiler/hints.h"
#include "compiler/source.h"
#include "compiler/warnings.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qs;
namespace fs = std::filesystem;
using namespace std::string_literals;

// Checks qsmake's warnings at two levels. The first tests call the check pass inside this process
// and compare the report built from what that pass collected. The later ones run the built program
// through a shell and compare standard output, standard error, exit status and the help file. Both
// levels write their sources into the fixture's scratch directory, made anew for a test and
// removed after it. Inside the process the order is fixed: reset the checker, run the pass, then
// ask for the report. The last test needs neither files nor the program, since it asks directly
// whether two names are close.
static const std::string qsmake = QS_BINARY_DIR "/qsmake";

// Joins n copies of s, and gives an empty string when n is 0 or less. The cases use it to land
// exactly on a limit, such as 144 lines or 9999 bytes.
static std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

class Warnings : public testing::Test {
protected:
    // Holds the files a test writes: S and T for the check pass, and the sources, topics file,
    // h.hlp and err for the program.
    fs::path dir;
    void SetUp() override
    {
        dir = scratch_directory("qs_warnings_test");
        // A fatal failure here keeps the test body from running, so no test writes its files
        // relative to an empty path.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The check pass over source_text, then the warnings as qsmake prints
    // them for the source named S (and the host topics file named T).
    std::string warnings_of(const std::string &source_text, const char *host_topics = nullptr, int *count = nullptr)
    {
        write_file(dir / "S", source_text);
        // One object serves the calls of every test in this process, so each call must close it
        // before the next one opens it again.
        static source_file source;
        EXPECT_TRUE(source_open(&source, (dir / "S").c_str()));
        // The checker keeps its state between calls. Without this reset, topics and links of the
        // previous table row would show up in the next row's warnings.
        check_reset();
        uint32_t topics;
        // The pass prints its faults on standard output. Capturing them keeps the test log quiet
        // and lets a failure of the status check below show them.
        testing::internal::CaptureStdout();
        check_status status = check_pass(&source, &topics);
        std::string faults = testing::internal::GetCapturedStdout();
        // Sources given to this helper must pass without a fault, because it looks at warnings
        // only. Sources with faults belong in the tests that run the program.
        EXPECT_EQ(status, check_clean) << faults;
        source_close(&source);
        // Stays null when the caller names no host topics, which leaves the report without the
        // part about them.
        std::FILE *host = nullptr;
        if (host_topics) {
            write_file(dir / "T", host_topics);
            host = std::fopen((dir / "T").c_str(), "r");
        }
        char *text = nullptr;
        std::size_t size = 0;
        // The stream grows a buffer that it allocates itself. The pointer and the size are
        // dependable only after a flush or close, so they are read after the fclose below, and the
        // buffer must be freed here.
        std::FILE *out = open_memstream(&text, &size);
        // The report is not handed the source, which is closed by now: it works from what the pass
        // left behind. "S" and "T" are only the names to print before the line numbers, so the
        // expected texts do not depend on the scratch path.
        int n = warn_report(out, "S", host, "T");
        std::fclose(out);
        if (host)
            std::fclose(host);
        // Built from the size rather than up to the first zero byte, so the comparison covers the
        // whole report.
        std::string result(text, size);
        std::free(text);
        if (count)
            *count = n;
        return result;
    }
};

TEST_F(Warnings, CleanSourcesGiveTheirWarnings)
{
    const std::string index = ".INDEX\nx\n";
    const std::string lines_144 = repeat("line\n", 144);
    // 69 characters, 62 of them counted: 142 of them and a last line make 9999 bytes.
    const std::string wide = "~INDEX~" + std::string(62, 'w') + "\n";
    // With its line feed a wide line takes 70 bytes, so 142 of them take 9940. The last line adds
    // 58 + 1 = 59, which makes 9999, the most that gives no warning.
    const std::string bytes_9999 = repeat(wide, 142) + std::string(58, 'z') + "\n";
    const std::string bytes_10000 = repeat(wide, 142) + std::string(59, 'z') + "\n";
    // 79 characters, 65 counted: checked as a piece and a line feed alone.
    const std::string line_79 = "~INDEX~~INDEX~" + std::string(65, 'l') + "\n";
    // Shared by the cases that define neither INDEX nor _DEFAULT. It has no line number, since a
    // missing topic stands on no line.
    const std::string no_index = "S: warning: no topic INDEX: qsview started without a topic shows \"No Help Text\"\n";
    // Each row is compared with the whole report, so an extra warning fails it as surely as a
    // missing one. Many rows come in pairs on both sides of a limit: a header of 7 + 72 = 79
    // characters passes and one of 80 is warned about; two empty lines before the first header
    // give nothing, while a single one makes that header plain text. The zero byte row needs its s
    // suffix, as a plain literal would end at the first zero; its two zero bytes in one topic give
    // one warning, at the first.
    const struct {
        const char *what;
        std::string source;
        std::string warnings;
    } cases[] = {
        {"guide-like source", ".INDEX  first\nSee ~b \"bee\"~ and ~B~.\n.B\n~INDEX\"back\"~\n", ""},
        {"link before its topic", ".INDEX\n~LATER~\n.later\nx\n", ""},
        {"links to undefined topics",
         ".INDEX\nSee ~NOPE~.\nSee ~NADA \"nothing\"~ and ~INDEX~.\n~Long" + std::string(14, 'g') + "~\n",
         "S:2: warning: link to 'NOPE', a topic the source does not define\n"
         "S:3: warning: link to 'NADA', a topic the source does not define\n"
         "S:4: warning: link to 'Longgggggggggggggg', a topic the source does not define\n"},
        {"_DEFAULT catches them", ".INDEX\n~NOPE~ ~~\n._DEFAULT\nx\n",
         "S:2: warning: link to 'NOPE', a topic the source does not define: the reader gets _DEFAULT\n"
         "S:2: warning: empty link: it names no topic: the reader gets _DEFAULT\n"},
        {"a name defined twice, in another case", index + ".Keys\na\n.INDEX2\nb\n.KEYS\nc\n.keys\nd\n",
         "S:7: warning: topic 'KEYS' is defined again (first at line 3): the viewer finds only the last one\n"
         "S:9: warning: topic 'keys' is defined again (first at line 3): the viewer finds only the last one\n"},
        {"no INDEX", ".A\nx\n", no_index},
        {"no INDEX, with _DEFAULT", "._DEFAULT\nx\n",
         "S: warning: no topic INDEX: qsview started without a topic shows _DEFAULT\n"},
        {"an empty source", "", no_index},
        {"144 lines", ".INDEX\n" + lines_144, ""},
        {"145 lines, the last without line feed", index + ".BIG\n" + lines_144 + "end",
         "S:3: warning: topic 'BIG' has 145 lines: the viewer refuses a topic of more than 144 (Number of Pages "
         "Exceeded)\n"},
        {"9999 bytes", ".INDEX\n" + bytes_9999, ""},
        {"10000 bytes", index + ".BIG\n" + bytes_10000,
         "S:3: warning: topic 'BIG' holds 10000 bytes of text: the viewer shows only the first 9999\n"},
        {"text before the first header", "A preface.\n.INDEX\nx\n",
         "S:1: warning: text before the first topic header: no topic shows it\n"},
        {"empty lines before the first header", "\n\n.INDEX\nx\n", ""},
        {"a header right after a header", ".INDEX\n.B\nx\n~B~\n",
         "S:2: warning: header line of 'B' is stored as text of the topic above: a header line right after a "
         "header line, or after one empty line, begins no topic\n"
         "S:4: warning: link to 'B', a topic the source does not define\n"},
        {"a header after a header and one empty line", ".INDEX\n\n.B comment\nx\n",
         "S:3: warning: header line of 'B' is stored as text of the topic above: a header line right after a "
         "header line, or after one empty line, begins no topic\n"},
        {"a header after one empty line at the start", "\n.INDEX\nx\n",
         "S:2: warning: header line of 'INDEX' is stored as text before the first topic: a header line right "
         "after a header line, or after one empty line, begins no topic\n"
         "S:2: warning: text before the first topic header: no topic shows it\n" +
             no_index},
        {"UTF-8 characters code page 437 lacks",
         ".INDEX\r\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"
         "5\r\n~INDEX~ \xF0\x9F\x98\x80\r\n",
         "S:2: warning: U+20AC has no code page 437 character: stored as '?' (--unicode keeps it)\n"
         "S:3: warning: U+1F600 has no code page 437 character: stored as '?' (--unicode keeps it)\n"},
        // 65 characters and a shown text of 30 in 85 and 50 bytes: UTF-8 counts characters.
        {"UTF-8 lines counted in characters",
         ".INDEX\n" + repeat("\xC3\xA9", 20) + std::string(45, 'e') + "\n~INDEX \"" + repeat("\xC3\xBC", 20) +
             std::string(10, 'u') + "\"~\n",
         ""},
        {"a header line of 79 characters", ".INDEX " + std::string(72, 'c') + "\nx\n", ""},
        {"a header line of 80 characters", ".INDEX " + std::string(73, 'c') + "\nx\n",
         "S:1: warning: header line of 'INDEX' is longer than 79 characters: its rest is stored as the topic's "
         "first line\n"},
        {"lines of 78 and 79 characters, numbered as the source's lines",
         ".INDEX\n" + line_79.substr(0, 78) + "\n" + line_79 + "~NOPE~\n",
         "S:3: warning: line of 79 characters: the viewer draws only the first 78\n"
         "S:4: warning: link to 'NOPE', a topic the source does not define\n"},
        {"CR LF line ends", ".INDEX\r\n\r\n~NOPE~\r\n",
         "S:3: warning: link to 'NOPE', a topic the source does not define\n"},
        {"a plain link followed by a quote", ".INDEX\nSee ~INDEX~ and ~INDEX\"this\"~.\n~INDEX \"fine\"~ \"quoted\"\n",
         "S:2: warning: plain link 'INDEX' is followed by a double quote on its line: the viewer shows the "
         "quoted text as this link\n"},
        {"a zero byte", ".INDEX\na\0b\nc\0d\n"s,
         "S:2: warning: zero byte in topic 'INDEX': the viewer ends the topic there\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(warnings_of(c.source), c.warnings) << c.what;
}

// The program's own guide serves as a large real sample. Editing it can break this test, for it
// must both pass the checker without a fault and give no warning.
TEST_F(Warnings, GuideGivesNone) { EXPECT_EQ(warnings_of(read_file(QS_SOURCE_DIR "/docs/quillscope.src")), ""); }

TEST_F(Warnings, HostTopicsTheSourceLacks)
{
    int count = 0;
    const std::string topics = "index\n  keys \r\n\nMISSING\n" + std::string(19, 'L');
    std::string out = warnings_of(".INDEX\nx\n.Keys\ny\n~NOPE~\n", topics.c_str(), &count);
    EXPECT_EQ(out,
              "S:5: warning: link to 'NOPE', a topic the source does not define\n"
              "T:4: warning: topic 'MISSING' is not defined in S\n"
              "T:5: warning: topic 'LLLLLLLLLLLLLLLLLLL' is not defined in S\n");
    // The returned count covers both kinds: one dangling link in the source and two names from the
    // host topics file.
    EXPECT_EQ(count, 3);
}

// ---------------------------------------------------------------- the program

struct program_result {
    // The tables fill this struct by position, so the order output, error text, status must stay
    // as it is: swapping the two strings would still compile.
    std::string out, err;
    int status;
};

// Runs qsmake with arguments in dir, standard error caught in a file.
static program_result run_qsmake(const fs::path &dir, const std::string &arguments)
{
    // The command goes through a shell, so arguments is split at its blanks into separate options
    // and names. The cd comes first, so that relative names and the err file land in dir; err is
    // emptied and written again at each run.
    run_result r = run("cd " + dir.string() + " && " + qsmake + " " + arguments + " 2>err");
    return {r.output, read_file(dir / "err"), r.status};
}

TEST_F(Warnings, ProgramOptionsAndStatuses)
{
    write_file(dir / "warned.src", ".INDEX\n~NOPE~\n.B\nx\n");
    write_file(dir / "topics", "B\nC\n");
    const std::string warning = "warned.src:2: warning: link to 'NOPE', a topic the source does not define\n";
    // The progress line ends in CR LF while the others end in a line feed alone, and the
    // comparison is exact.
    const std::string built = "Building... h.hlp\nProcessing... 2\r\n\nEnd Build...\n";
    // The same text without the progress line. A build refused by --strict prints it too, even
    // without -q.
    const std::string quiet = "Building... h.hlp\n\nEnd Build...\n";
    const std::string written = "warned.src: 0 faults, 1 warning; h.hlp written\n";
    const std::string not_written = "warned.src: 0 faults, 1 warning; h.hlp not written\n";
    write_file(dir / "clean.src", ".INDEX\n~B~\n.B\nx\n");
    // The rows pin down how options and names mix: options may stand between or after the names,
    // "--" ends them, and a third name is ignored. A call with fewer than two names and no option
    // gets the short usage line on standard output with status 1, unlike the wrong calls with an
    // option at the end of this test.
    const struct {
        std::string arguments;
        program_result expected;
        bool help_file; // h.hlp was written
    } cases[] = {
        // Warnings change nothing on standard output, the help file or the status.
        {"warned.src h.hlp", {built, warning + written, 0}, true},
        {"warned.src h.hlp ignored", {built, warning + written, 0}, true},
        {"-q warned.src h.hlp", {quiet, warning + written, 0}, true},
        {"warned.src --quiet h.hlp --topics topics",
         {quiet,
          warning + "topics:2: warning: topic 'C' is not defined in warned.src\n" +
              "warned.src: 0 faults, 2 warnings; h.hlp written\n",
          0},
         true},
        {"--strict warned.src h.hlp", {"Building... h.hlp\n\nEnd Build...\n", warning + not_written, 1}, false},
        {"-q --strict -- warned.src h.hlp", {quiet, warning + not_written, 1}, false},
        // A clean build: the summary alone, which quiet leaves out.
        {"clean.src h.hlp", {built, "clean.src: 0 faults, 0 warnings; h.hlp written\n", 0}, true},
        {"-q clean.src h.hlp", {quiet, "", 0}, true},
        {"--topics=missing warned.src h.hlp", {"", "qsmake: missing: No such file or directory\n", 1}, false},
        {"", {"USAGE: QSMAKE <INFILE> <OUTFILE>\n", "", 1}, false},
        {"warned.src", {"USAGE: QSMAKE <INFILE> <OUTFILE>\n", "", 1}, false},
        {"--version", {"qsmake (QuillScope) 1.2.0\n", "", 0}, false},
    };
    for (const auto &c : cases) {
        fs::remove(dir / "h.hlp");
        // A known old content shows whether the program touched the file. A refused or failed
        // build must leave "old" in place, and a successful one must replace it.
        write_file(dir / "h.hlp", "old");
        program_result r = run_qsmake(dir, c.arguments);
        EXPECT_EQ(r.out, c.expected.out) << c.arguments;
        EXPECT_EQ(r.err, c.expected.err) << c.arguments;
        EXPECT_EQ(r.status, c.expected.status) << c.arguments;
        EXPECT_EQ(read_file(dir / "h.hlp") != "old", c.help_file) << c.arguments;
    }
    // Usage on standard output for --help, on standard error for a wrong call.
    program_result help = run_qsmake(dir, "--help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: qsmake [OPTIONS] SOURCE HELPFILE\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // An unknown option, an option lacking its value, and a missing name after an option. All give
    // status 2 and leave standard output empty.
    for (const char *wrong : {"-x warned.src h.hlp", "--topics", "-q warned.src"}) {
        program_result r = run_qsmake(dir, wrong);
        EXPECT_EQ(r.status, 2) << wrong;
        EXPECT_EQ(r.out, "") << wrong;
        // The whole help text must appear somewhere on standard error. It is searched for rather
        // than compared, which leaves room for a message about the particular mistake.
        EXPECT_NE(r.err.find(help.out), std::string::npos) << wrong << r.err;
    }
}

// ------------------------------------------------- the mistakes a newcomer makes

// Each mistake keeps its fixed messages on standard output and gets its note
// or warning on standard error, at the line an editor shows.
TEST_F(Warnings, SourceMistakesGiveNotesAtTheEditorsLine)
{
    const std::string head = "Building... h.hlp\n";
    const std::string end = "\nEnd Build...\n";
    const std::string long_line = std::string(90, 'x') + "\n";
    // Standard output is compared whole, standard error only by the listed fragments, so a
    // fragment may stop before the end of a message. Two fragments can also belong to one note, as
    // in the quotation case. The two lone tilde cases differ in the length of what follows:
    // "/.config here." has 14 characters and fits a name of 18, so only the missing '~' is a
    // fault, while the longer text gives a second fault and a second note.
    const struct {
        const char *what;
        std::string source;
        std::string out;                // standard output, whole
        std::vector<std::string> notes; // each found on standard error, in this order
    } cases[] = {
        {"a tab",
         ".INDEX\n\tindented\n",
         head + end,
         {"s.src:2: warning: tab: the viewer shows it as the character \xE2\x97\x8B"}},
        {"a tilde in text",
         ".INDEX\nSettings live in ~/.config here.\n",
         head + "Syntax Error Line 2     No Ending '~' In Keyword\n" + end,
         {"s.src:2: note: a '~' always opens or closes a link, and no '~' after this one closes it: a tilde cannot "
          "stand in text"}},
        {"a tilde before a long text",
         ".INDEX\nWait ~5 minutes and try it again, please.\n",
         head + "Syntax Error Line 2     No Ending '~' In Keyword\nSyntax Error Line 2     Keyword Too Long\n" + end,
         {"s.src:2: note: a '~' always opens",
          "s.src:2: note: the text after the lone '~' was read as a link's "
          "topic name: 36 characters, where a topic name has at most 18"}},
        {"a plain link, then a quotation",
         ".INDEX\nSee ~KEYS~ or \"help\" there.\n.KEYS\nx\n",
         head + "Syntax Error Line 2     No Ending '~' In Keyword\n" + end,
         {"s.src:2: note: the plain link ~KEYS~ has its closing '~', but the '\"' after it on the line is read as "
          "the start of its shown text",
          "write ~KEYS\"KEYS\"~ instead"}},
        {"a plain link, then one quote",
         ".INDEX\nSee ~KEYS~, 5\" wide.\n.KEYS\nx\n",
         head + "Syntax Error Line 2     No Begining '\"' In String Constant\n" + end,
         {"s.src:2: note: the '\"' after the plain link ~KEYS~ is read as the start of its shown text"}},
        {"a shown text of 31",
         ".INDEX\n~INDEX\"" + std::string(31, 's') + "\"~\n",
         head + "Syntax Error Line 2     String Constant Too Long\n" + end,
         {"s.src:2: note: a link's shown text has at most 30 characters; this one has 31"}},
        {"a link's name of 21",
         ".INDEX\n~" + std::string(21, 'N') + "~\n",
         head + "Syntax Error Line 2     Keyword Too Long\n" + end,
         {"s.src:2: note: a link names a topic, and a topic name has at most 18 characters; 21 stand"}},
        {"a name of 19",
         ".INDEX\nx\n." + std::string(19, 'N') + "\n",
         head + "Syntax Error Line 3     Keyword Too Long\n" + end,
         {"s.src:3: note: a line that begins with '.' begins a topic, and a topic name has at most 18 characters "
          "(this one has 19)"}},
        {"a blank in a link's name",
         ".INDEX\nSee ~TOPIC TWO~.\n",
         head + "Syntax Error Line 2     No Spaces Allowed In Keyword\n" + end,
         {"s.src:2: note: a link's topic name holds no blanks"}},
        {"a line of 66",
         ".INDEX\n" + std::string(66, 'x') + "\n",
         head + "Line Length Error:  66 Chars    Line #2      Topic 'INDEX'\r\n" + end,
         {"s.src:2: note: the viewer shows at most 65 characters of a text line"}},
        // The faults after a line read in two pieces are numbered one higher
        // than the editor's lines; the notes and a warning say so.
        {"faults after a long line",
         ".INDEX\n" + long_line + "Use ~KEYS.\n",
         head + "Line Length Error:  79 Chars    Line #2      Topic 'INDEX'\r\n" +
             "Syntax Error Line 4     No Ending '~' In Keyword\n" + end,
         {"s.src:2: note: the viewer shows at most 65",
          "s.src:2: warning: this line of 90 characters is checked as 2 lines of at most 79, so the fault "
          "messages number the lines after it 1 higher than an editor does",
          "s.src:3: note: a '~' always opens"}},
        {"a dangling link",
         ".INDEX\nSee ~UNOD~ and ~Keybaord~.\n.UNDO\nx\n.KEYBOARD\ny\n",
         head + end,
         {"s.src:2: warning: link to 'UNOD', a topic the source does not define; did you mean 'UNDO'?",
          "s.src:2: warning: link to 'Keybaord', a topic the source does not define; did you mean 'KEYBOARD'?"}},
    };
    for (const auto &c : cases) {
        write_file(dir / "s.src", c.source);
        // With -q the progress line is gone, so a source without faults prints just head and end,
        // and the faults stand between the two.
        program_result r = run_qsmake(dir, "-q s.src h.hlp");
        EXPECT_EQ(r.out, c.out) << c.what;
        // Where the search for the next fragment starts. Moving it past each match enforces the
        // order of the fragments and keeps one piece of text from satisfying two of them.
        std::size_t at = 0;
        for (const std::string &note : c.notes) {
            std::size_t found = r.err.find(note, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << note << "\n" << r.err;
            // A fragment that was not found leaves the position alone, so the later ones are still
            // looked for and reported on their own.
            at = found == std::string::npos ? at : found + note.size();
        }
        // One note a fault; the summary last.
        int faults = 0, notes = 0, warnings = 0;
        // Steps from line start to line start, relying on the output ending in a line feed, which
        // brings p to the size and ends the loop. The lengths 13 and 18 are those of the two
        // prefixes, so a line counts only if it begins with one of them.
        for (std::size_t p = 0; p < r.out.size(); p = r.out.find('\n', p) + 1)
            faults += r.out.compare(p, 13, "Syntax Error ") == 0 || r.out.compare(p, 18, "Line Length Error:") == 0;
        for (std::size_t p = 0; p < r.err.size(); p = r.err.find('\n', p) + 1) {
            // A line counts when the next marker comes before the line's end. If no marker is
            // left, find gives npos, which is never less than a position, and nothing is added.
            notes += r.err.find(": note: ", p) < r.err.find('\n', p);
            warnings += r.err.find(": warning: ", p) < r.err.find('\n', p);
        }
        // The counts come from two different streams, so this ties them together: a fault without
        // its note, or a note without a fault, fails even where the fragments all match. The long
        // line case has 2 faults, 2 notes and 1 warning.
        EXPECT_EQ(notes, faults) << c.what << "\n" << r.err;
        // Built from the counted lines, not from the table, so the program's own totals are
        // checked against what it printed. It also covers the singular, used for exactly 1, and
        // the rule that a single fault keeps the help file from being written, while warnings
        // alone do not.
        std::string summary = "s.src: " + std::to_string(faults) + (faults == 1 ? " fault, " : " faults, ") +
                              std::to_string(warnings) + (warnings == 1 ? " warning; " : " warnings; ") + "h.hlp " +
                              (faults ? "not written\n" : "written\n");
        // The size is tested first because the subtraction would wrap around for a text shorter
        // than the summary. The comparison then covers just the tail.
        EXPECT_TRUE(r.err.size() >= summary.size() &&
                    r.err.compare(r.err.size() - summary.size(), summary.size(), summary) == 0)
            << c.what << "\n"
            << r.err;
        EXPECT_EQ(r.status, faults ? 1 : 0) << c.what;
    }
    // A long line with no fault after it shifts no message: no warning about
    // it. (79 characters, 65 of them counted: a piece and a line feed alone.)
    write_file(dir / "s.src", ".INDEX\n~NOPE\n~INDEX~~INDEX~" + std::string(65, 'l') + "\n");
    EXPECT_EQ(run_qsmake(dir, "-q s.src h.hlp").err.find("checked as"), std::string::npos);
    // --strict refuses a tab as any warning.
    write_file(dir / "s.src", ".INDEX\n\tindented\n");
    EXPECT_EQ(run_qsmake(dir, "-q --strict s.src h.hlp").status, 1);
}

// With the host's topics named, a topic nothing reaches is a warning, and a
// text line that begins with '.' is found so; blank and '#' lines name no topic.
TEST_F(Warnings, TopicsNothingReaches)
{
    write_file(dir / "s.src",
               ".INDEX\nSee ~A~.\n.A\n~C~\n.B\nalone\n.C\nc\n.KEYS\nk\n.Note that this begins a topic.\n"
               "more text\n.D\nd\n._DEFAULT\n~D~\n");
    write_file(dir / "topics", "# the names the program shows\n\nkeys\n  # indented comment\n");
    const std::string unreached =
        "s.src:5: warning: topic 'B' is reached from no link, nor from INDEX, _DEFAULT or "
        "the host's topics\n"
        "s.src:11: warning: topic 'NOTE' is reached from no link, nor from INDEX, "
        "_DEFAULT or the host's topics: a text line that begins with '.' begins a topic "
        "(words after the name are a comment)\n";
    program_result r = run_qsmake(dir, "-q --topics topics s.src h.hlp");
    EXPECT_EQ(r.err, unreached + "s.src: 0 faults, 2 warnings; h.hlp written\n");
    // Without the host's topics no such warning: a host may show any topic by name.
    EXPECT_EQ(run_qsmake(dir, "-q s.src h.hlp").err, "");
}

// Fixes which misspellings earn a "did you mean". Swapped neighbours (UNOD), a missing letter
// (INDX) and an extra one (SAVEING) are close. PRINT and PRINTER, two letters apart, still are;
// SEARCH and SEARCHING, three apart, are not. The number of edits alone does not decide: A and B
// differ by one letter, as KEY and KEYS do, yet only the latter pair is close.
TEST(Hints, NamesCloseEnoughToBeMeant)
{
    const struct {
        const char *word, *name;
        bool close;
    } cases[] = {
        {"UNOD", "UNDO", true},
        {"INDX", "INDEX", true},
        {"KEYBAORD", "KEYBOARD", true},
        {"SAVEING", "SAVING", true},
        {"EDITNG", "EDITING", true},
        {"A", "B", false},
        {"AB", "BA", true},
        {"FILE", "EDIT", false},
        {"UNDO", "REDOS", false},
        {"SEARCH", "SEARCHING", false},
        {"PRINT", "PRINTER", true},
        {"KEY", "KEYS", true},
    };
    for (const auto &c : cases) {
        // Passed because the function takes a place for the distance; the test judges the yes or
        // no answer only.
        int distance = 0;
        EXPECT_EQ(hint_names_close(c.word, c.name, &distance), c.close) << c.word << " " << c.name;
    }
}
