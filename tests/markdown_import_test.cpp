// qsimport: Markdown fragments and the help source lines they become, the
// limits every converted line keeps, topics split into parts, and the
// program's command line. Converted fixtures and the README must compile
// with qsmake --strict.
#include "program_runner.h"
#include "tools/import_layout.h"
#include "tools/markdown_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qs;

namespace {

// Command lines are made by joining these paths as plain text, with no quoting, so the build,
// source and temporary directories must have no blanks in their names.
const std::string qsimport = std::string(QS_BINARY_DIR) + "/qsimport";
const std::string qsmake = std::string(QS_BINARY_DIR) + "/qsmake";
const std::filesystem::path fixtures = std::filesystem::path(QS_SOURCE_DIR) / "tests/fixtures/markdown";

// All the files go through one import, so links among them can find each other's topics. A failed
// import is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value;
// the caller then goes on with whatever source came back.
std::string convert(const std::vector<import_file> &files)
{
    std::string source;
    EXPECT_TRUE(import_markdown(files, &source));
    return source;
}

// getline gives no extra empty line after a final newline but keeps the empty lines inside:
// "a\n\nb\n" gives three lines. Expected text can therefore end in a newline without asking for a
// blank line after it.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True when expected's lines stand one after another somewhere in source.
bool has_lines(const std::string &source, const std::string &expected)
{
    std::vector<std::string> all = lines_of(source), want = lines_of(expected);
    // The sum on the left avoids subtracting unsigned sizes: when more lines are wanted than there
    // are, the loop does not run and the answer is false. Whole lines are compared, so an expected
    // "x" does not match a line "xy".
    for (std::size_t i = 0; i + want.size() <= all.size(); ++i)
        if (std::equal(want.begin(), want.end(), all.begin() + static_cast<long>(i)))
            return true;
    return false;
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx: "é" is C3
// A9 and counts as one. It measures characters, not columns, so a double-width character would
// also count as one.
std::size_t characters(const std::string &line)
{
    std::size_t n = 0;
    for (unsigned char c : line)
        n += (c & 0xC0) != 0x80;
    return n;
}

// One Markdown fragment and a run of lines its source must contain. The rest of the source, such
// as the generated INDEX, is not compared.
struct fragment_case {
    const char *what;
    const char *markdown;
    const char *expected; // consecutive lines of the source
};

// ConvertedSourcesCompileStrictly walks this table too, so a fragment added here must also give a
// source that qsmake --strict accepts. Some cases sit right at a limit: "A paragraph ... long
// enough" is exactly 65 characters, so "to" moves to the next line; the link text "a link text
// that is much" is 24 characters and " longer" would make it 31, past thirty, so the rest follows
// the link as plain text.
const fragment_case fragment_cases[] = {
    {"text before the first heading opens INDEX under the title", "Intro.\n\n# Title\n",
     ".INDEX\nTitle\n═════\n\nIntro.\n"},
    {"headings 1 to 3 open topics that begin with them", "# One\n## Two\n### Three\nx\n",
     ".ONE\nOne\n═══\n.TWO\nTwo\n───\n.THREE\nThree\n─────\n\nx\n"},
    {"a deeper heading is an underlined line of its topic", "# T\n#### Deep one\ntext\n",
     ".T\nT\n═\n\nDeep one\n--------\n\ntext\n"},
    {"INDEX lists every topic, indented by level", "# A\n## B\n### C\n# D\n",
     "Contents\n────────\n~A\"A\"~\n  ~B\"B\"~\n    ~C\"C\"~\n~D\"D\"~\n"},
    {"text is wrapped at 65 characters, emphasis marks dropped, inline code kept",
     "A *paragraph* with **strong** words and `inline code` that is long enough to be wrapped.\n",
     "A paragraph with strong words and inline code that is long enough\nto be wrapped.\n"},
    {"lists keep their marks, numbers and indentation", "3. three\n4. four\n   - sub item\n\n+ plus\n",
     "3. three\n4. four\n   - sub item\n\n+ plus\n"},
    {"block quotes stand behind a bar", "> quoted\n> > nested\n", "│ quoted\n│\n│ │ nested\n"},
    {"code keeps its lines; tabs become spaces; a full stop line stays text", "```\n\tx\n.dot\n```\n",
     "      x\n  .dot\n"},
    {"a tilde outside a link becomes its stand-in", "Home is ~/ and `a~b`.\n", "Home is ≈/ and a≈b.\n"},
    {"a wrapped line that would begin with a full stop begins with a blank", "# T\n\n.profile is read first.\n",
     "T\n═\n\n .profile is read first.\n"},
    {"tables are aligned, the header underlined", "| Name | Size |\n|:--|--:|\n| a | 1 |\n| bbb | 22 |\n",
     "  Name  Size\n  ────  ────\n  a        1\n  bbb     22\n"},
    {"images give their alt text", "![A logo](logo.png) here\n", "A logo here\n"},
    {"links to headings, by anchor and by reference",
     "# First part\nSee [here](#second-part) and [there][r].\n\n[r]: #first-part\n# Second part\n",
     "See ~SECOND_PART\"here\"~ and ~FIRST_PART\"there\"~.\n"},
    {"a link's double quotes become apostrophes; the rest of a long text follows it",
     "# T\n[the \"q\" one](#t) and [a link text that is much longer than thirty](#t)\n",
     "~T\"the 'q' one\"~ and ~T\"a link text that is much\"~ longer than thirty\n"},
    {"external links show their address in angle brackets, autolinks once",
     "[web](https://example.com/a) and https://x.org and [file](LICENSE)\n",
     "web <https://example.com/a> and https://x.org and file <LICENSE>\n"},
    {"a link to a missing anchor keeps its text", "[gone](#nowhere) text\n", "gone text\n"},
    {"front matter is left out", "---\ntitle: x\n---\n# Real\n", ".INDEX\nReal\n════\n"},
};

} // namespace

TEST(MarkdownImport, FragmentsBecomeSourceLines)
{
    for (const fragment_case &c : fragment_cases) {
        std::string source = convert({{"doc.md", c.markdown}});
        EXPECT_TRUE(has_lines(source, c.expected)) << c.what << "\n--- got:\n" << source;
    }
}

// The first .INDEX is the generated contents topic, so the two "Index" headings become INDEX_2 and
// INDEX_3. "_default" loses its underscore and so does not become _DEFAULT, the topic the viewer
// shows in place of one it cannot find. The tilde, the quote and the blank each become an
// underscore, the long name is cut to 18 characters, "é" becomes E, and an empty heading still
// gets a name.
TEST(MarkdownImport, NamesAreUniqueAndFitTheLimits)
{
    std::string source = convert({{"doc.md",
                                   "# Index\n# Index\n# _default\n# a~b\"c d\n"
                                   "# A very long heading that goes on\n# Café\n#\n"}});
    std::vector<std::string> headers;
    // Reading line[0] is defined for an empty line as well: std::string gives the null character
    // there, which is no full stop.
    for (const std::string &line : lines_of(source))
        if (line[0] == '.')
            headers.push_back(line);
    EXPECT_EQ(headers, (std::vector<std::string>{".INDEX", ".INDEX_2", ".INDEX_3", ".DEFAULT", ".A_B_C_D",
                                                 ".A_VERY_LONG_HEADIN", ".CAFE", ".UNTITLED"}));
}

TEST(MarkdownImport, LinksBetweenFilesGoToTheirTopics)
{
    // Link paths are taken relative to the file they stand in: "b.md" and "./b.md" inside
    // docs/a.md both mean docs/b.md. "../x.md" is not among the imported files, so it keeps its
    // address in angle brackets as an external link does.
    std::string source = convert({{"docs/a.md", "# A\n[Other](b.md), [deep](./b.md#far-away), [up](../x.md)\n"},
                                  {"docs/b.md", "Intro of b.\n# B\n## Far away\n"}});
    EXPECT_TRUE(has_lines(source, "~B\"Other\"~, ~FAR_AWAY\"deep\"~, up <../x.md>")) << source;
    // The second file's text before its first heading is a topic of its own
    // (where a link to the file goes), listed in the one INDEX.
    EXPECT_TRUE(has_lines(source, ".B\nb.md\n════\n\nIntro of b.")) << source;
    // The text before the first heading has already taken the name B, so the heading "# B" becomes
    // B_2. It is listed one step below its file's topic, and "Far away" one step below that.
    EXPECT_TRUE(has_lines(source, "~B\"b.md\"~\n  ~B_2\"B\"~\n    ~FAR_AWAY\"Far away\"~")) << source;
}

// Every stored line: at most 65 characters shown, 78 drawn, every link
// whole on its line.
TEST(MarkdownImport, EveryLineKeepsTheLimits)
{
    std::string markdown = "# T\n";
    // Twelve links in a single paragraph cannot fit on one line, so the wrapping has to break
    // between links and not inside one.
    for (int i = 0; i < 12; ++i)
        markdown += "[link number " + std::to_string(i) + "](#t) ";
    // Both words are longer than 65 characters, so no blank offers a place to break and they have
    // to be cut.
    markdown += "\n\n" + std::string(150, 'w') + "\n\n" + std::string(70, 'e') + "\n\n";
    // Here wrapping may bring a word of full stops to the start of a line, where it must not pass
    // for a topic header. The two-byte "é" makes byte counts and character counts differ.
    for (int i = 0; i < 30; ++i)
        markdown += "... \xC3\xA9 ";
    // The nested list and quote marks become a prefix that uses up width on each line, so the 80
    // letters must be cut to less than a full line.
    markdown += "\n\n- - - - - - - - - - - - - - - - > > > > > > deep " + std::string(80, 'z') + "\n";
    // No blank line comes before these links, so by Markdown's lazy continuation they belong to
    // the deeply nested paragraph and must wrap in the little room left there.
    for (int i = 0; i < 8; ++i)
        markdown += " [deep link text number " + std::to_string(i) + "](#t)";
    // Seventeen columns need 2 + 40 characters for the first and 3 for each of the sixteen others,
    // 90 in all, so the table cannot be laid out whole.
    markdown +=
        "\n\n|" + std::string(40, 'c') + "|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|\n|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|\n";
    // Lines that begin with a full stop are taken for topic headers and not measured.
    for (const std::string &line : lines_of(convert({{"doc.md", markdown}}))) {
        if (line[0] == '.')
            continue;
        // What the viewer shows: each link as its shown text.
        std::string shown;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] != '~') {
                shown += line[i++];
                continue;
            }
            // The closing tilde is searched for only after the closing quote, since the text
            // between the quotes may hold a tilde itself.
            std::size_t open = line.find('"', i), close = line.find('"', open + 1), end = line.find('~', close);
            ASSERT_NE(end, std::string::npos) << "a link cut across lines: " << line;
            shown += line.substr(open + 1, close - open - 1);
            i = end + 1;
        }
        // The stored line and the shown line have separate limits because link marks take room
        // only in the source. ~T"link number 0"~ is stored as 18 characters and shows 13, so four
        // of them with blanks between are 75 stored and 55 shown.
        EXPECT_LE(characters(line), 78u) << line;
        EXPECT_LE(characters(shown), 65u) << line;
    }
}

TEST(MarkdownImport, LongTopicsBecomeLinkedParts)
{
    std::string markdown = "# Long\n\n";
    // Each paragraph gives a text line and a blank one, about 400 lines in all. At no more than
    // 144 lines a part that takes at least three parts, so LONG_2 is a middle part with links both
    // ways.
    for (int i = 0; i < 200; ++i)
        markdown += "Paragraph " + std::to_string(i) + " has a few words.\n\n";
    std::string source = convert({{"doc.md", markdown}});
    EXPECT_TRUE(has_lines(source, "~LONG_2\"Next part\"~\n.LONG_2\nLong, part 2\n")) << source;
    EXPECT_TRUE(has_lines(source, "~LONG\"Previous part\"~  ~LONG_3\"Next part\"~\n.LONG_3")) << source;
    std::size_t lines = 0;
    for (const std::string &line : lines_of(source)) {
        if (line[0] == '.') {
            lines = 0;
            continue;
        }
        // The count starts again at each header, so the limit covers everything stored in a part:
        // its title, its blank lines and its row of links.
        EXPECT_LE(++lines, 144u);
    }
}

// The fixtures, every fragment above and the README convert into sources
// that qsmake --strict takes without a fault or a warning.
TEST(MarkdownImport, ConvertedSourcesCompileStrictly)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qsimport_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> sources;
    for (const fragment_case &c : fragment_cases)
        sources.push_back(convert({{"doc.md", c.markdown}}));
    // The fixtures are converted as one set, unlike the fragments, so that links from one file to
    // another become topic links and are compiled as such.
    std::vector<import_file> files;
    for (const char *name : {"constructs.md", "links.md", "other.md"})
        files.push_back({(fixtures / name).string(), read_file(fixtures / name)});
    sources.push_back(convert(files));
    sources.push_back(convert({{"README.md", read_file(std::filesystem::path(QS_SOURCE_DIR) / "README.md")}}));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::filesystem::path src = dir / ("case" + std::to_string(i) + ".src");
        write_file(src, sources[i]);
        // Standard error is joined to the output so that qsmake's complaints appear in the failure
        // message. Each round writes the same out.hlp, as only the exit status is checked.
        run_result built = run(qsmake + " -q --strict " + src.string() + " " + (dir / "out.hlp").string() + " 2>&1");
        EXPECT_EQ(built.status, 0) << built.output << "\n--- source:\n" << sources[i];
    }
    std::filesystem::remove_all(dir);
}

TEST(MarkdownImport, CommandLine)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qsimport_cli_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string md = (fixtures / "other.md").string(), out = (dir / "out.src").string();
    // A wrong command line ends with 2 and a file that cannot be read with 1. The last case writes
    // the file that is read after the loop, so it must stay in the table.
    struct {
        std::string args;
        int status;
        const char *output; // in standard output and error together
    } cases[] = {
        {"--help", 0, "Usage: qsimport"},
        {"--version", 0, "qsimport (QuillScope)"},
        {"", 2, "no Markdown file named"},
        {"--bogus " + md, 2, "unknown option --bogus"},
        {md + " -o", 2, "-o needs a file name"},
        {(dir / "missing.md").string(), 1, "missing.md: No such file or directory"},
        {md, 0, ".FAR_AWAY"},
        {"-o " + out + " " + md, 0, ""},
    };
    for (const auto &c : cases) {
        run_result r = run(qsimport + " " + c.args + " 2>&1");
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.output;
        // An empty expected text is found in any output, so for the -o case this line checks
        // nothing; the comparison after the loop does.
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.args << ": " << r.output;
    }
    // Writing with -o and writing to standard output must give the same bytes.
    EXPECT_EQ(read_file(out), run(qsimport + " " + md).output);
    std::filesystem::remove_all(dir);
}

// A Russian document with Greek, Japanese, wide table cells and a wide code
// block: laid out in columns for a Unicode help file, every character kept.
TEST(MarkdownImport, UnicodeLayoutCompilesStrictlyAsAUnicodeFile)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qsimport_unicode_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string md = (fixtures / "russian.md").string();
    std::string src = (dir / "russian.src").string(), help = (dir / "russian.hlp").string();
    run_result imported = run(qsimport + " --unicode -o " + src + " " + md + " 2>&1");
    // ASSERT leaves the test here, because without the imported source every later step would fail
    // too.
    ASSERT_EQ(imported.status, 0) << imported.output;
    run_result built = run(qsmake + " --unicode -q --strict " + src + " " + help + " 2>&1");
    EXPECT_EQ(built.status, 0) << built.output << "\n--- source:\n" << read_file(src);
    // The whole output is compared, so a single warning line would fail the test even with exit
    // status 0.
    EXPECT_EQ(built.output, "Building... " + help + "\n\nEnd Build...\n");
    // The wide code line looked for below fills the width exactly: an indent of 2, 31 characters
    // of two columns each, and the cut mark make 2 + 62 + 1 = 65.
    std::string source = read_file(src);
    for (const char *kept : {"ниже\u2026 Справка", "\u20AC и \u2714 тоже", "矢印キーでリンクを選びます"})
        EXPECT_NE(source.find(kept), std::string::npos) << kept;
    // A wide line is folded within 65 columns, between characters.
    EXPECT_NE(source.find("  日本語のヘルプは全角文字で書かれていますので一行が長くなります\u00BB\n"),
              std::string::npos);
    // Without the option the same document is laid out as before, for a code
    // page 437 file: the ellipsis as three full stops.
    std::string plain = run(qsimport + " " + md).output;
    EXPECT_NE(plain.find("ниже... Справка"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(MarkdownImport, HeadingRuleIsAsWideAsTheViewerShowsTheHeading)
{
    // A link shows its text, a tilde in it included (format/link_scan.h).
    std::string source = convert({{"doc.md", "# A\n## [x~y](#a) z\n"}});
    // The heading is stored as ~A"x~y"~ z, ten characters, but shows as "x~y z", so the rule under
    // it is five long. In the topic's name both the tilde and the blank become underscores.
    EXPECT_TRUE(has_lines(source, ".X_Y_Z\n~A\"x~y\"~ z\n─────\n")) << source;
}

// The layout alone, without the parser: where a line, a code line and a
// table meet the 65 columns of the text area.
namespace {

std::vector<std::string> utf8_lines(const std::vector<layout_text> &lines)
{
    std::vector<std::string> out;
    for (const layout_text &line : lines) {
        std::string bytes;
        layout_append_utf8(bytes, line);
        // The test for empty must come first, since back() on an empty string is undefined; a line
        // of blanks alone ends up empty.
        while (!bytes.empty() && bytes.back() == ' ') // the topic keeps no trailing blanks
            bytes.pop_back();
        out.push_back(bytes);
    }
    return out;
}

// The text must be ASCII and free of null characters, as it is handed over as a C string.
layout_pieces words(const std::string &text)
{
    layout_pieces out;
    layout_add_words(out, layout_ascii(text.c_str()), 0);
    return out;
}

// Makes one table row, with each text broken into words on its own.
std::vector<layout_pieces> cells(const std::vector<std::string> &texts)
{
    std::vector<layout_pieces> out;
    for (const std::string &text : texts)
        out.push_back(words(text));
    return out;
}

} // namespace

TEST(MarkdownImportLayout, LinesFoldAndCutAtTheTextWidth)
{
    // The lengths sit on either side of the limits: 65 and 64 for plain text, 63 and 62 for code,
    // whose two-blank indent leaves 63 columns.
    const std::string a65(65, 'a'), a64(64, 'a'), x63(63, 'x'), x62(62, 'x');
    // A folded code line gives one column to the cut mark: 2 + 62 + 1 = 65, and "xy" goes to the
    // next line. Twenty-two columns of one letter, each with two blanks before it, need 66, one
    // too many. In the last case "c" is centred in the six columns of "centre" with two blanks
    // before it; the three after it are dropped by utf8_lines.
    const struct {
        const char *what;
        std::vector<layout_text> got;
        std::vector<std::string> expected;
    } cases[] = {
        {"a word of 65 fills a line", layout_wrap(words(a65), U"", U""), {a65}},
        {"one more column breaks at the blank", layout_wrap(words(a64 + " b"), U"", U""), {a64, "b"}},
        {"a word too long for any line is cut", layout_wrap(words(a65 + "a"), U"", U""), {a65, "a"}},
        {"the prefix counts: the list mark, then its blanks",
         layout_wrap(words(std::string(63, 'm') + " n"), U"- ", U"  "),
         {"- " + std::string(63, 'm'), "  n"}},
        {"a code line of 63 fits beside the indent", layout_code(layout_ascii(x63.c_str()), U"", U""), {"  " + x63}},
        {"a code line of 64 folds with the cut mark",
         layout_code(layout_ascii((x63 + "y").c_str()), U"", U""),
         {"  " + x62 + "\u00BB", "  xy"}},
        {"a column wider than the room is cut; the narrow one keeps its width",
         layout_table({cells({"ab", "h"}), cells({"x", std::string(80, 'w')})}, {}, U"", U""),
         {"  ab  h",
          "  \u2500\u2500  " +
              [] {
                  // The rule character takes three bytes in UTF-8, so std::string's repeat
                  // constructor cannot build the row. Its length is what the narrow column leaves:
                  // 65 less 2 for the indent, 2 for "ab" and 2 for the gap is 59, and the cut cell
                  // below fills it with 58 letters and the mark.
                  std::string rule;
                  for (int i = 0; i < 59; ++i)
                      rule += "\u2500";
                  return rule;
              }(),
          "  x   " + std::string(58, 'w') + "\u00BB"}},
        {"columns that find no room are left out; each row ends with the cut mark",
         layout_table({cells(std::vector<std::string>(22, "c")), cells(std::vector<std::string>(22, "d"))}, {}, U"",
                      U""),
         {"  c  c  c  c  c  c  c  c  c  c  c  c\u00BB",
          "  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500",
          "  d  d  d  d  d  d  d  d  d  d  d  d\u00BB"}},
        {"right and centred cells are padded before",
         layout_table({cells({"left", "right", "centre"}), cells({"a", "b", "c"})},
                      {layout_align::left, layout_align::right, layout_align::center}, U"", U""),
         {"  left  right  centre",
          "  \u2500\u2500\u2500\u2500  \u2500\u2500\u2500\u2500\u2500  "
          "\u2500\u2500\u2500\u2500\u2500\u2500",
          "  a         b    c"}},
    };
    // Whole lists are compared, so a line too many or too few fails as well as a wrong one.
    for (const auto &c : cases)
        EXPECT_EQ(utf8_lines(c.got), c.expected) << c.what;
}
