// qsimport: Markdown fragments and the help source lines they become, the
// limits every converted line keeps, topics split into parts, and the
// program's command line. Converted fixtures and the README must compile
// with qsmake --strict.
#include "program_runner.h"
#include "tools/import_layout.h"
#include "tools/markdown_import.h"

#include <gtest/gtest.h>
#include <md4c.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qs;

namespace {

const std::string qsimport = std::string(QS_BINARY_DIR) + "/qsimport";
const std::string qsmake = std::string(QS_BINARY_DIR) + "/qsmake";
const std::filesystem::path fixtures = std::filesystem::path(QS_SOURCE_DIR) / "tests/fixtures/markdown";

std::string convert(const std::vector<import_file> &files)
{
    std::string source;
    EXPECT_TRUE(import_markdown(files, &source));
    return source;
}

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
    for (std::size_t i = 0; i + want.size() <= all.size(); ++i)
        if (std::equal(want.begin(), want.end(), all.begin() + static_cast<long>(i)))
            return true;
    return false;
}

std::size_t characters(const std::string &line)
{
    std::size_t n = 0;
    for (unsigned char c : line)
        n += (c & 0xC0) != 0x80;
    return n;
}

struct fragment_case {
    const char *what;
    const char *markdown;
    const char *expected; // consecutive lines of the source
};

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
    {"raw HTML: entities decoded, script left out, <pre> keeps its lines",
     "<div>one &amp; two</div>\n\n<script>\nx = 1;\n</script>\n\n<pre>\na\n  b\n</pre>\n", "one & two\n\n  a\n    b\n"},
    {"an HTML table is laid out as a table, its cells apart",
     "<table><tr><th>A</th><th>B</th></tr><tr><td><code>F_OK</code></td><td>x</td></tr></table>\n",
     "  A     B\n  ────  ─\n  F_OK  x\n"},
    {"an <a id> anchor resolves like a heading's", "# T\n\n[go](#here)\n\n## U\n\ntext <a id=\"here\"></a> more\n",
     "~U\"go\"~\n"},
    {"repeated headings' anchors: -1 and _2", "# A\n## Ex\n## Ex\n## Ex\n# B\n[one](#ex-1) [two](#ex_2)\n",
     "~EX_2\"one\"~ ~EX_3\"two\"~\n"},
};

} // namespace

TEST(MarkdownImport, FragmentsBecomeSourceLines)
{
    for (const fragment_case &c : fragment_cases) {
        std::string source = convert({{"doc.md", c.markdown}});
        EXPECT_TRUE(has_lines(source, c.expected)) << c.what << "\n--- got:\n" << source;
    }
}

TEST(MarkdownImport, NamesAreUniqueAndFitTheLimits)
{
    std::string source = convert({{"doc.md",
                                   "# Index\n# Index\n# _default\n# a~b\"c d\n"
                                   "# A very long heading that goes on\n# Café\n#\n"}});
    std::vector<std::string> headers;
    for (const std::string &line : lines_of(source))
        if (line[0] == '.')
            headers.push_back(line);
    EXPECT_EQ(headers, (std::vector<std::string>{".INDEX", ".INDEX_2", ".INDEX_3", ".DEFAULT", ".A_B_C_D",
                                                 ".A_VERY_LONG_HEADIN", ".CAFE", ".UNTITLED"}));
}

TEST(MarkdownImport, LinksBetweenFilesGoToTheirTopics)
{
    std::string source = convert({{"docs/a.md", "# A\n[Other](b.md), [deep](./b.md#far-away), [up](../x.md)\n"},
                                  {"docs/b.md", "Intro of b.\n# B\n## Far away\n"}});
    EXPECT_TRUE(has_lines(source, "~B_2\"Other\"~, ~FAR_AWAY\"deep\"~, up <../x.md>")) << source;
    // The second file's text before its first heading is a topic of its own
    // (where a link to the file goes), listed in the one INDEX.
    // Its heading keeps its own name; the file's topic is numbered.
    EXPECT_TRUE(has_lines(source, ".B_2\nb.md\n════\n\nIntro of b.")) << source;
    EXPECT_TRUE(has_lines(source, "~B_2\"b.md\"~\n  ~B\"B\"~\n    ~FAR_AWAY\"Far away\"~")) << source;
}

// Every stored line: at most 65 characters shown, 78 drawn, every link
// whole on its line.
TEST(MarkdownImport, EveryLineKeepsTheLimits)
{
    std::string markdown = "# T\n";
    for (int i = 0; i < 12; ++i)
        markdown += "[link number " + std::to_string(i) + "](#t) ";
    markdown += "\n\n" + std::string(150, 'w') + "\n\n" + std::string(70, 'e') + "\n\n";
    for (int i = 0; i < 30; ++i)
        markdown += "... \xC3\xA9 ";
    markdown += "\n\n- - - - - - - - - - - - - - - - > > > > > > deep " + std::string(80, 'z') + "\n";
    for (int i = 0; i < 8; ++i)
        markdown += " [deep link text number " + std::to_string(i) + "](#t)";
    markdown +=
        "\n\n|" + std::string(40, 'c') + "|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|\n|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|\n";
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
            std::size_t open = line.find('"', i), close = line.find('"', open + 1), end = line.find('~', close);
            ASSERT_NE(end, std::string::npos) << "a link cut across lines: " << line;
            shown += line.substr(open + 1, close - open - 1);
            i = end + 1;
        }
        EXPECT_LE(characters(line), 78u) << line;
        EXPECT_LE(characters(shown), 65u) << line;
    }
}

TEST(MarkdownImport, LongTopicsBecomeLinkedParts)
{
    std::string markdown = "# Long\n\n";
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
        EXPECT_LE(++lines, 144u);
    }
}

// The fixtures, every fragment above and the README convert into sources
// that qsmake --strict takes without a fault or a warning.
TEST(MarkdownImport, ConvertedSourcesCompileStrictly)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qsimport_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> sources;
    for (const fragment_case &c : fragment_cases)
        sources.push_back(convert({{"doc.md", c.markdown}}));
    std::vector<import_file> files;
    for (const char *name : {"constructs.md", "links.md", "other.md"})
        files.push_back({(fixtures / name).string(), read_file(fixtures / name)});
    sources.push_back(convert(files));
    sources.push_back(convert({{"README.md", read_file(std::filesystem::path(QS_SOURCE_DIR) / "README.md")}}));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::filesystem::path src = dir / ("case" + std::to_string(i) + ".src");
        write_file(src, sources[i]);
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
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.args << ": " << r.output;
    }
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
    ASSERT_EQ(imported.status, 0) << imported.output;
    run_result built = run(qsmake + " --unicode -q --strict " + src + " " + help + " 2>&1");
    EXPECT_EQ(built.status, 0) << built.output << "\n--- source:\n" << read_file(src);
    EXPECT_EQ(built.output, "Building... " + help + "\n\nEnd Build...\n");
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
        while (!bytes.empty() && bytes.back() == ' ') // the topic keeps no trailing blanks
            bytes.pop_back();
        out.push_back(bytes);
    }
    return out;
}

layout_pieces words(const std::string &text)
{
    layout_pieces out;
    layout_add_words(out, layout_ascii(text.c_str()), 0);
    return out;
}

std::string rule(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\u2500";
    return out;
}

std::vector<layout_text> table(const std::vector<std::vector<layout_pieces>> &rows,
                               const std::vector<layout_align> &aligns = {})
{
    std::size_t header = 0;
    return layout_table(rows, aligns, U"", U"", &header);
}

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
    const std::string a65(65, 'a'), a64(64, 'a'), x63(63, 'x'), x62(62, 'x');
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
        {"a cell wider than its column wraps within it; the narrow column keeps its width",
         table({cells({"ab", "h"}), cells({"x", std::string(40, 'w') + " " + std::string(30, 'v')})}),
         {"  ab  h", "  \u2500\u2500  " + rule(59), "  x   " + std::string(40, 'w'), "      " + std::string(30, 'v')}},
        {"a web address too long for its column is broken with the cut mark",
         table({cells({"a", "b"}), cells({"x", "https://" + std::string(60, 'u')})}),
         {"  a  b", "  \u2500  " + rule(60), "  x  https://" + std::string(51, 'u') + "\u00BB",
          "     " + std::string(9, 'u')}},
        {"columns that cannot stand side by side become Header: value lines",
         table({cells(std::vector<std::string>(22, "c")), cells(std::vector<std::string>(22, "d")),
                cells(std::vector<std::string>(22, "e"))}),
         [] {
             std::vector<std::string> lines(22, "  c: d");
             lines.push_back("");
             lines.insert(lines.end(), 22, "  c: e");
             return lines;
         }()},
        {"right and centred cells are padded before",
         table({cells({"left", "right", "centre"}), cells({"a", "b", "c"})},
               {layout_align::left, layout_align::right, layout_align::center}),
         {"  left  right  centre",
          "  \u2500\u2500\u2500\u2500  \u2500\u2500\u2500\u2500\u2500  "
          "\u2500\u2500\u2500\u2500\u2500\u2500",
          "  a         b    c"}},
        {"a code line is folded after a blank in the last third of the piece",
         layout_code(layout_ascii((std::string(50, 'p') + " " + std::string(20, 'q')).c_str()), U"", U""),
         {"  " + std::string(50, 'p') + " \u00BB", "  " + std::string(20, 'q')}},
        {"a web address longer than a line is broken with the cut mark after its last character",
         layout_wrap(words("see https://" + std::string(100, 'z')), U"", U""),
         {"see", "https://" + std::string(56, 'z') + "\u00BB", std::string(44, 'z')}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8_lines(c.got), c.expected) << c.what;
}

// ---- Documents kept whole ----
// Each fixture converted, compiled and printed back as the viewer shows it:
// every word the Markdown renders is there, in order, and every link to a
// heading opens the part that holds it.
namespace {

const std::string qsdump = std::string(QS_BINARY_DIR) + "/qsdump";

bool word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::vector<std::string> words_of(const std::string &text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (word_char(c)) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// What a reader of the Markdown reads, as groups of words: one word a group,
// or a whole table, whose words may come in any order.
struct word_group {
    std::vector<std::string> words;
    bool table;
};

struct rendered_text {
    std::vector<word_group> groups;
    std::string text, html;
    bool in_html = false;

    void flush(bool table)
    {
        std::vector<std::string> words = words_of(text);
        text.clear();
        if (table)
            groups.push_back({words, true});
        else
            for (const std::string &w : words)
                groups.push_back({{w}, false});
    }
    // The text of raw HTML: tags left out, and the text of script and style.
    void flush_html()
    {
        std::string out, skip;
        for (std::size_t i = 0; i < html.size();) {
            if (html[i] == '&' && html.find(';', i) < i + 10) { // a character reference: no letters of a word
                i = html.find(';', i) + 1;
                out += ' ';
                continue;
            }
            if (html[i] != '<') {
                if (skip.empty())
                    out += html[i];
                ++i;
                continue;
            }
            std::size_t end = html.find('>', i);
            std::string tag = html.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? html.size() : end + 1;
            if (tag == "script" || tag == "style")
                skip = tag;
            else if (!skip.empty() && tag == "/" + skip)
                skip.clear();
            out += ' ';
        }
        html.clear();
        text += out;
    }
};

std::vector<word_group> rendered_words(const std::string &markdown)
{
    MD_PARSER parser = {};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS;
    parser.enter_block = [](MD_BLOCKTYPE type, void *, void *data) {
        auto *r = static_cast<rendered_text *>(data);
        if (type == MD_BLOCK_TABLE)
            r->flush(false);
        r->in_html = type == MD_BLOCK_HTML;
        r->text += ' ';
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void *, void *data) {
        auto *r = static_cast<rendered_text *>(data);
        if (type == MD_BLOCK_HTML) {
            r->flush_html();
            r->in_html = false;
        }
        r->text += ' ';
        if (type == MD_BLOCK_TABLE)
            r->flush(true);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR *p, MD_SIZE n, void *data) {
        auto *r = static_cast<rendered_text *>(data);
        if (r->in_html)
            r->html.append(p, n);
        else if (type == MD_TEXT_ENTITY || type == MD_TEXT_HTML)
            r->text += ' ';
        else
            r->text.append(p, n);
        return 0;
    };
    rendered_text r;
    EXPECT_EQ(md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &r), 0);
    r.flush(false);
    return r.groups;
}

// The help file built from source (with qsmake --strict), each topic as the
// viewer shows it, in the order of the file.
std::string printed(const std::string &source, const std::filesystem::path &dir, bool unicode = false)
{
    write_file(dir / "doc.src", source);
    run_result built = run(qsmake + " -q --strict " + (unicode ? "--unicode " : "") + (dir / "doc.src").string() + " " +
                           (dir / "doc.hlp").string() + " 2>&1");
    EXPECT_EQ(built.status, 0) << built.output;
    std::string names;
    for (const std::string &line : lines_of(run(qsdump + " list " + (dir / "doc.hlp").string()).output))
        if (line.find(" OFFSET ") == std::string::npos && line.rfind("Unicode help file", 0) != 0) // the header lines
            names += " " + line.substr(0, line.find(' '));
    return run(qsdump + " print " + (dir / "doc.hlp").string() + names).output;
}

// Every word of groups in text, in order (a table's words in any order
// within it). A piece of a folded code line or of a broken web address ends
// with the cut mark: it is joined to the next line again first.
void expect_words_kept(const std::vector<word_group> &groups, std::string text, const std::string &what)
{
    for (std::size_t at; (at = text.find("\u00BB\n")) != std::string::npos;) {
        std::size_t end = at + 3;
        while (end < text.size() && (text[end] == ' ' || text.compare(end, 3, "\u2502") == 0))
            end += text[end] == ' ' ? 1 : 3;
        text.erase(at, end - at);
    }
    std::vector<std::string> shown = words_of(text);
    std::size_t pos = 0;
    for (const word_group &g : groups) {
        std::size_t last = pos;
        std::vector<bool> used(shown.size(), false);
        for (const std::string &w : g.words) {
            std::size_t i = pos;
            while (i < shown.size() && (shown[i] != w || used[i]))
                ++i;
            if (i == shown.size()) {
                std::string context;
                for (std::size_t k = pos; k < shown.size() && k < pos + 8; ++k)
                    context += shown[k] + " ";
                ADD_FAILURE() << what << ": the word \"" << w << "\" is lost (next shown: " << context << ")";
                return;
            }
            used[i] = true;
            last = std::max(last, i + 1);
            if (!g.table)
                break;
        }
        pos = last;
    }
}

struct help_part {
    std::string name;
    std::vector<std::string> lines;
};

std::vector<help_part> parts_of(const std::string &source)
{
    std::vector<help_part> parts;
    for (const std::string &line : lines_of(source)) {
        if (!line.empty() && line[0] == '.')
            parts.push_back({line.substr(1), {}});
        else if (!parts.empty())
            parts.back().lines.push_back(line);
    }
    return parts;
}

// Each link whose shown text is a heading's text opens a part where that
// heading stands (its text over a rule). Returns how many were checked.
int expect_links_open_their_heading(const std::string &source, const std::string &what)
{
    std::vector<help_part> parts = parts_of(source);
    auto is_rule = [](const std::string &line) {
        return line.find("\u2500") != std::string::npos || line.find("\u2550") != std::string::npos ||
               (!line.empty() && line.find_first_not_of(" -") == std::string::npos && line.find('-') != line.npos);
    };
    std::set<std::string> headings;
    for (const help_part &p : parts)
        for (std::size_t i = 0; i + 1 < p.lines.size(); ++i)
            if (is_rule(p.lines[i + 1]) && !p.lines[i].empty() && p.lines[i].find('~') == std::string::npos)
                headings.insert(p.lines[i]);
    int checked = 0;
    for (const help_part &p : parts)
        for (const std::string &line : p.lines)
            for (std::size_t at = line.find('~'); at != std::string::npos; at = line.find('~', at + 1)) {
                std::size_t open = line.find('"', at), close = line.find('"', open + 1), end = line.find('~', close);
                std::string keyword = line.substr(at + 1, open - at - 1),
                            shown = line.substr(open + 1, close - open - 1);
                at = end;
                if (!headings.count(shown))
                    continue;
                ++checked;
                bool found = false;
                for (const help_part &q : parts)
                    if (q.name == keyword)
                        for (std::size_t i = 0; i + 1 < q.lines.size(); ++i)
                            found = found || (q.lines[i] == shown && is_rule(q.lines[i + 1]));
                EXPECT_TRUE(found) << what << ": ~" << keyword << "\"" << shown << "\"~ opens a part without it";
            }
    return checked;
}

} // namespace

TEST(MarkdownImportWhole, EveryWordOfEveryFixtureIsShownInOrder)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qsimport_words_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto &entry : std::filesystem::directory_iterator(fixtures)) {
        std::string markdown = read_file(entry.path());
        // A document in a script code page 437 lacks goes to a Unicode help file.
        bool unicode = entry.path().filename() == "russian.md";
        layout_set_unicode(unicode);
        std::string source = convert({{entry.path().filename().string(), markdown}});
        layout_set_unicode(false);
        expect_words_kept(rendered_words(markdown), printed(source, dir, unicode), entry.path().filename().string());
    }
    std::filesystem::remove_all(dir);
}

TEST(MarkdownImportWhole, LinksOpenThePartHoldingTheirHeading)
{
    int checked = 0;
    for (const char *name : {"api.md", "html_tables.md", "wide_tables.md", "links.md"})
        checked += expect_links_open_their_heading(convert({{name, read_file(fixtures / name)}}), name);
    EXPECT_GT(checked, 30);

    // The split topic: its first part lists every level-4 heading; the
    // links of its text to a heading and to a repeated heading's anchor
    // ("-2" and "_3") go to the part holding it.
    std::string source = convert({{"api.md", read_file(fixtures / "api.md")}});
    std::vector<help_part> parts = parts_of(source);
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[1].name, "REFERENCE");
    EXPECT_EQ(parts[2].name, "REFERENCE_2");
    std::string first;
    for (const std::string &line : parts[1].lines)
        first += line + "\n";
    for (const char *listed :
         {"  ~REFERENCE\"fn_one\"~", "  ~REFERENCE_2\"fn_seven\"~", "~REFERENCE_4\"fn_twentyeight\"~"})
        EXPECT_NE(first.find(listed), std::string::npos) << listed << "\n" << first;
    EXPECT_TRUE(has_lines(source,
                          "Functions by name: ~REFERENCE\"fn_five\"~, ~REFERENCE_4\"fn_twentyeight\"~ and\n"
                          "the ~REFERENCE\"second example\"~ and ~REFERENCE\"third\"~."))
        << first;
}

TEST(MarkdownImportWhole, SplitsFallBetweenBlocks)
{
    // Every code block of the fixture (seven lines that name their
    // function) stands whole in one part.
    std::string source = convert({{"api.md", read_file(fixtures / "api.md")}});
    std::map<std::string, std::set<std::string>> parts_of_block;
    for (const help_part &p : parts_of(source))
        for (const std::string &line : p.lines)
            if (line.rfind("  int count_", 0) == 0)
                parts_of_block[line.substr(12, line.find('_', 12) - 12)].insert(p.name);
    EXPECT_EQ(parts_of_block.size(), 28u);
    for (const auto &block : parts_of_block)
        EXPECT_EQ(block.second.size(), 1u) << "the code of fn_" << block.first << " is cut";

    // A table longer than a part is cut between its rows, not before it;
    // each later part begins with its header row.
    std::string table = "# T\n\n| K | V |\n|---|---|\n";
    for (int i = 0; i < 400; ++i)
        table += "| k" + std::to_string(i) + " | value " + std::to_string(i) + " |\n";
    std::vector<help_part> table_parts = parts_of(convert({{"t.md", table}}));
    ASSERT_EQ(table_parts.size(), 5u); // INDEX and four parts
    for (std::size_t k = 1; k < table_parts.size(); ++k) {
        if (k + 1 < table_parts.size()) {
            EXPECT_GT(table_parts[k].lines.size(), 100u) << table_parts[k].name;
        }
        if (k > 1) {
            EXPECT_EQ(table_parts[k].lines[2], "  K     V") << table_parts[k].name;
        }
    }

    // A page that begins inside a row of two lines shows the header row and
    // that row again whole: heading, rule, blank, header, rule, then rows
    // from line 5, the sixth on lines 15 and 16 across the page's end.
    std::string tall = "# Tall\n\n| K | V |\n|---|---|\n";
    for (int i = 0; i < 8; ++i)
        tall += "| k" + std::to_string(i) + " | " + std::string(55, 'a' + i) + " " + std::string(55, 'a' + i) + " " +
                std::to_string(i) + " |\n";
    std::vector<help_part> tall_parts = parts_of(convert({{"t.md", tall}}));
    ASSERT_EQ(tall_parts.size(), 2u);
    const std::vector<std::string> &tall_lines = tall_parts[1].lines;
    ASSERT_GT(tall_lines.size(), 21u);
    EXPECT_EQ(tall_lines[15].substr(0, 6), "  k5  ");
    EXPECT_EQ(tall_lines[16], tall_lines[3]); // the header row
    EXPECT_EQ(tall_lines[17], tall_lines[4]); // its rule
    EXPECT_EQ(tall_lines[18], tall_lines[15]);
    EXPECT_EQ(tall_lines[19].substr(tall_lines[19].size() - 2), " 5");

    // A page that a table runs onto begins with its header row.
    for (const help_part &p : parts_of(convert({{"t.md", read_file(fixtures / "wide_tables.md")}}))) {
        if (p.name != "A_LONG_TABLE")
            continue;
        ASSERT_GT(p.lines.size(), 32u);
        for (std::size_t page = 16; page < p.lines.size(); page += 16)
            EXPECT_EQ(p.lines[page], "  Key       Action") << "page " << page / 16 + 1;
    }
}

TEST(MarkdownImportWhole, NamesOfPartsAndHeadings)
{
    // A long INDEX and a long topic keep NAME_2, ... for their parts; a
    // heading whose name a part needs is numbered on.
    std::string markdown = "Intro.\n\n";
    for (int i = 0; i < 170; ++i)
        markdown += "## Section " + std::to_string(i) + "\n";
    markdown += "# Long\n\n";
    for (int i = 0; i < 200; ++i)
        markdown += "Paragraph " + std::to_string(i) + ".\n\n";
    markdown += "# Long 2\n\n# Index\n";
    std::string source = convert({{"doc.md", markdown}});
    std::vector<std::string> names;
    for (const help_part &p : parts_of(source))
        names.push_back(p.name);
    for (const char *name : {"INDEX", "INDEX_2", "LONG", "LONG_2", "LONG_3", "LONG_2_2", "INDEX_3"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_TRUE(has_lines(source, "~LONG_2_2\"Long 2\"~")) << source;
    for (const std::string &name : names)
        EXPECT_TRUE(name == "LONG_2_2" || name.find("_2_2") == std::string::npos) << name;

    // The contents list indents from the file's shallowest heading.
    EXPECT_TRUE(has_lines(convert({{"d.md", "## A\n### B\n## C\n"}}), "~A\"A\"~\n  ~B\"B\"~\n~C\"C\"~"));
}

TEST(MarkdownImportWhole, CommandLineKeepsItsInputs)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qsimport_safe_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string md = (dir / "a.md").string(), original = read_file(fixtures / "other.md");
    write_file(md, original);
    std::filesystem::create_symlink(md, dir / "link.md");
    std::filesystem::create_hard_link(md, dir / "hard.md");
    for (const std::string &out : {md, (dir / "link.md").string(), (dir / "hard.md").string()}) {
        run_result r = run(qsimport + " -o " + out + " " + (dir / "other.md").string() + " " + md + " 2>&1");
        EXPECT_EQ(r.status, 1) << out << ": " << r.output;
        EXPECT_NE(r.output.find("is one of the files to convert"), std::string::npos) << r.output;
        EXPECT_EQ(read_file(md), original);
    }
    // "-" is standard input; a file that is not UTF-8 is read as Windows-1252 with a warning.
    run_result piped = run("printf '# From a pipe\\n' | " + qsimport + " -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(has_lines(piped.output, ".INDEX\nFrom a pipe")) << piped.output;
    write_file(dir / "latin.md", "# Title\n\nCaf\xE9 \x93quoted\x94 \x80 5\n");
    run_result latin = run(qsimport + " " + (dir / "latin.md").string() + " 2>&1");
    EXPECT_EQ(latin.status, 0);
    EXPECT_NE(latin.output.find("latin.md:3: warning: not UTF-8; the file is read as Windows-1252"), std::string::npos)
        << latin.output;
    EXPECT_TRUE(has_lines(latin.output, "Café “quoted” € 5")) << latin.output;
    // A failed write leaves the file of that name as it was and no file beside it.
    std::filesystem::create_directories(dir / "out");
    write_file(dir / "out/help.src", "old");
    EXPECT_EQ(run(qsimport + " -o " + (dir / "out/help.src").string() + " " + md).status, 0);
    EXPECT_NE(read_file(dir / "out/help.src"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 1);
    std::filesystem::remove_all(dir);
}
