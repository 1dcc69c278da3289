// qsdump html: the file names it gives topics, the pages' text against what
// print shows in both looks, the terminal look against the pages it has
// always written, the readable look's layout of a topic, escaping and
// glyphs, where links lead, and the ways writing a site fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/help_file_writer.h"
#include "tests/program_runner.h"
#include "tools/dump.h"
#include "tools/dump_html.h"
#include "tools/html_readable.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

// Builds a help file from topics and returns its bytes for dump_html, which works on memory. The
// file stays behind as dir/fixture.hlp; the failure test uses it as the file in the way of a
// directory.
bytes help_bytes(const fs::path &dir, const std::vector<topic_text> &topics)
{
    fs::path path = dir / "fixture.hlp";
    EXPECT_TRUE(write_help_file(path.string(), topics));
    std::string content = read_file(path);
    return bytes(content.begin(), content.end());
}

// Stored names as they stand, lower-case letters too (the writer raises them).
void set_record_name(bytes *file, int record, const std::string &name)
{
    std::size_t at = static_cast<std::size_t>(record) * topic_record_size;
    // The whole name field is zeroed first, so that a shorter name leaves no tail of the old one.
    // The new name must fit in topic_name_size bytes, since the copy does not check it.
    std::fill(file->begin() + static_cast<std::ptrdiff_t>(at),
              file->begin() + static_cast<std::ptrdiff_t>(at + topic_name_size), 0);
    std::copy(name.begin(), name.end(), file->begin() + static_cast<std::ptrdiff_t>(at));
}

std::string unescape(std::string text)
{
    // "&amp;" comes last: undone first, it would turn "&amp;lt;", which shows as "&lt;", into a
    // plain "<". Each replacement shortens the text, so the inner loop ends.
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto &[entity, character] : entities)
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::strlen(entity), character);
    return text;
}

// A page's fixed-width blocks, each as the text a reader sees: a browser
// drops a line feed right after the opening tag.
std::vector<std::string> page_blocks(const std::string &html)
{
    // "[^]" matches line feeds too, which "." does not, and the lazy "*?" stops at the nearest
    // closing tag, so that two blocks are not taken as one. Tags are removed before unescaping;
    // the other way round, an escaped "<x>" in the text would be dropped as a tag.
    static const std::regex block("<pre>\n?([^]*?)</pre>"), tag("<[^>]*>");
    std::vector<std::string> blocks;
    for (std::sregex_iterator it(html.begin(), html.end(), block), end; it != end; ++it)
        blocks.push_back(unescape(std::regex_replace((*it)[1].str(), tag, "")));
    return blocks;
}

// Targets come back in page order and still escaped. A whole page also gives its stylesheet and
// header links, so callers that want the topic's own links pass the page from "<main>" on.
std::vector<std::string> hrefs(const std::string &html)
{
    static const std::regex href("href=\"([^\"]*)\"");
    std::vector<std::string> found;
    for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

// The part of a page between <main> and </main> as a reader sees it, tags
// left out.
std::string main_text(const std::string &html)
{
    // Block tags become a blank, because words in neighbouring paragraphs have nothing else that
    // surely separates them. Inline tags vanish without one, so that a word that is partly a link
    // stays one word. The extra blanks do no harm, as callers compare through words().
    static const std::regex block("</?(p|pre|h[1-6]|br|ul|li|nav|div)\\b[^>]*>"), tag("<[^>]*>");
    std::size_t begin = html.find("<main>"), end = html.find("</main>");
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return unescape(std::regex_replace(std::regex_replace(html.substr(begin, end - begin), block, " "), tag, ""));
}

// Splits at any whitespace, so two texts compare equal when they differ only in wrapping,
// indentation or blank lines. That is what the readable look changes when it lets paragraphs flow.
std::vector<std::string> words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string word; in >> word;)
        found.push_back(word);
    return found;
}

std::string title_of(const std::string &html)
{
    std::size_t begin = html.find("<title>"), end = html.find("</title>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // 7 is the length of "<title>". The result is unescaped, so callers compare it with plain
    // text.
    return unescape(html.substr(begin + 7, end - begin - 7));
}

// Every link of every page names a file of the site, or is a web address;
// no page runs a script.
// Returns the pages.
std::set<std::string> expect_links_resolve(const fs::path &site)
{
    // Collects the .html files only; the stylesheet is checked for its name but not returned.
    // Callers compare the size of this set with the number of pages they expect, so a stray page
    // is found as well as a missing one.
    std::set<std::string> pages;
    for (const auto &entry : fs::directory_iterator(site)) {
        std::string name = entry.path().filename().string();
        EXPECT_NE(name[0], '.') << "a file left beside the pages: " << name;
        if (entry.path().extension() != ".html")
            continue;
        pages.insert(name);
        std::string html = read_file(entry.path());
        EXPECT_EQ(html.find("<script"), std::string::npos) << name;
        // rfind with position 0 can match only at the start, so this is a prefix test. Other
        // targets are looked up as files directly inside the site, which is why a link with a
        // fragment or a subdirectory would need a change here.
        for (const std::string &target : hrefs(html))
            EXPECT_TRUE(target.rfind("https://", 0) == 0 || target.rfind("http://", 0) == 0 ||
                        fs::is_regular_file(site / target))
                << name << " links to " << target;
    }
    EXPECT_TRUE(pages.count(html_index_name));
    return pages;
}

// Runs write with a stream of its own; returns its status, with what it
// wrote in *text.
int capture(const std::function<int(std::FILE *)> &write, std::string *text)
{
    char *buffer = nullptr;
    std::size_t length = 0;
    // open_memstream settles the buffer and its length when the stream is flushed or closed, so
    // fclose must come before the text is copied. The buffer is then the caller's to free.
    std::FILE *stream = open_memstream(&buffer, &length);
    int status = write(stream);
    std::fclose(stream);
    text->assign(buffer, length);
    std::free(buffer);
    return status;
}

// Gives the text that print shows for one topic, as UTF-8. The HTML tests take it as the reference
// for a page's words, so a change to print moves both sides of those comparisons. Messages go to
// the real standard error and are not part of the result.
std::string print_utf8(const bytes &file, const std::string &topic)
{
    const char *names[] = {topic.c_str()};
    std::string printed;
    auto print = [&](std::FILE *out) {
        return dump_print(file.data(), file.size(), names, 1, false, true, out, stderr);
    };
    EXPECT_EQ(capture(print, &printed), 0);
    return printed;
}

// Gives a test its own scratch directory, removed afterwards with everything in it. The site path
// inside it is only named here, not created, because dump_html has to create it and one test
// checks that a failed run does not.
class DumpHtml : public testing::Test {
protected:
    fs::path dir;
    fs::path site;

    void SetUp() override
    {
        dir = scratch_directory("qs_dump_html_test");
        ASSERT_FALSE(dir.empty());
        site = dir / "site";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The status, with what went to standard error in *message.
    int write_site(const bytes &file, std::string *message = nullptr, const fs::path &into = {},
                   html_style style = html_style::readable)
    {
        std::string text;
        // An empty path stands for the fixture's own site, since a default argument cannot name a
        // member. "fixture", passed below, is the name the readable look falls back on for its
        // title when a file has no INDEX.
        const fs::path &dir_given = into.empty() ? site : into;
        auto write = [&](std::FILE *err) {
            return dump_html(file.data(), file.size(), dir_given.c_str(), err, style, "fixture");
        };
        int status = capture(write, &text);
        if (message)
            *message = text;
        return status;
    }
};

} // namespace

TEST(HtmlFileName, HostileNamesGetSafeDistinctNames)
{
    // A stored name is lower-cased and loses the characters that are not safe in a file name. When
    // that could make two names meet, the hex of all the stored bytes follows: "A/B" gives "ab"
    // and 41 2f 42, so it stays apart from "AB", which is plain ab.html. A name with no safe
    // character left becomes "topic". CON and LPT1 are device names on Windows and get an
    // underscore, while CONSOLE needs none.
    struct {
        const char *name, *file;
    } cases[] = {
        {"KEYS", "keys.html"},
        {"_DEFAULT", "_default.html"},
        {"SAVE-AS2", "save-as2.html"},
        {"INDEX", "index.html"},
        // Stored lower-case letters: readers of a case-blind file system see three names.
        {"Keys", "keys.4b657973.html"},
        {"keys", "keys.6b657973.html"},
        {"index", "index.696e646578.html"},
        {"../X", "x.2e2e2f58.html"},
        {"A/B", "ab.412f42.html"},
        {"A_B", "a_b.html"},
        {"AB", "ab.html"},
        {"CON", "con_.434f4e.html"},
        {"LPT1", "lpt1_.4c505431.html"},
        {"CONSOLE", "console.html"},
        {".", "topic.2e.html"},
        {"..", "topic.2e2e.html"},
        {"\x82\xA0", "topic.82a0.html"},
        {"A B%20?#&", "ab20.4120422532303f2326.html"},
    };
    // A dot may stand only before the hex part, which is whole pairs of lower-case digits, and
    // before the extension. No path separator, leading dot or ".." can pass.
    const std::regex safe("[a-z0-9_-]+(\\.([0-9a-f]{2})+)?\\.html");
    std::set<std::string> files;
    for (const auto &c : cases) {
        std::string file = html_file_name(c.name);
        EXPECT_EQ(file, c.file) << c.name;
        EXPECT_TRUE(std::regex_match(file, safe)) << file;
        // The insert fails on a file name already given to an earlier row, which checks that the
        // whole table is free of collisions.
        EXPECT_TRUE(files.insert(file).second) << file;
    }
}

// Names drawn from a small alphabet meet often; no two may share a file, and
// none may take the stylesheet's or the "No Help Available" page's.
TEST(HtmlFileName, NoTwoNamesShareAFile)
{
    // The alphabet mixes both cases of two letters with safe punctuation, unsafe punctuation and a
    // byte above 127, so names that differ only in what the mapping drops come up often. The fixed
    // seed draws the same names on each run, so a failure can be repeated.
    const std::string alphabet = "aAbB_-./ \x80";
    std::mt19937 random(7);
    std::map<std::string, std::string> owner;
    for (int n = 0; n < 20000; ++n) {
        std::string name(1 + random() % 5, ' ');
        for (char &c : name)
            c = alphabet[random() % alphabet.size()];
        std::string file = html_file_name(name.c_str());
        EXPECT_NE(file, html_no_help_name);
        EXPECT_EQ(file.find(".."), std::string::npos) << file;
        // emplace leaves the first owner in place when the file is already known. Short random
        // names repeat, so meeting a known file is right as long as the same name owns it; a
        // different owner is a collision.
        auto [it, fresh] = owner.emplace(file, name);
        EXPECT_TRUE(fresh || it->second == name) << "'" << name << "' and '" << it->second << "' both get " << file;
    }
}

// For the guide, every topic's page holds what print shows, every link
// resolves, and each page is titled by its topic: in the terminal look a
// block of text per page of the viewer under the topic's name; in the
// readable look the same words in the same order on one page, titled by the
// topic's heading and then the guide's.
TEST_F(DumpHtml, GuidePagesShowWhatPrintShowsAndEveryLinkResolves)
{
    std::string guide = read_file(fs::path(QS_BINARY_DIR) / "quillscope.hlp");
    ASSERT_FALSE(guide.empty());
    bytes file(guide.begin(), guide.end());
    // The list comes from the qsdump program and not from the pages, so the topics to expect do
    // not depend on the code under test.
    run_result list = run(std::string(QS_BINARY_DIR) + "/qsdump list " + QS_BINARY_DIR + "/quillscope.hlp");
    for (html_style style : {html_style::terminal, html_style::readable}) {
        bool terminal = style == html_style::terminal;
        // Pages of the first look must not stay behind, or the page count at the end could hide
        // one that the second look failed to write.
        fs::remove_all(site);
        ASSERT_EQ(write_site(file, nullptr, {}, style), 0);
        std::set<std::string> pages = expect_links_resolve(site);
        EXPECT_FALSE(pages.count(html_no_help_name)) << "the guide has _DEFAULT";
        std::istringstream lines(list.output);
        std::string name;
        std::getline(lines, name); // the header row
        std::size_t topics = 0, size;
        int text_lines, page_count;
        std::string offset;
        // Reads one row of six columns. The two sizes go into the same variable because neither is
        // used; they are read to reach the line and page counts after them.
        while (lines >> name >> offset >> size >> size >> text_lines >> page_count) {
            ++topics;
            std::string html = read_file(site / html_file_name(name.c_str()));
            std::string printed = print_utf8(file, name);
            if (terminal) {
                std::vector<std::string> blocks = page_blocks(html);
                // One block per page the viewer turns. Joined without anything between them, the
                // blocks must equal print's text exactly, blank lines and indentation included.
                EXPECT_EQ(blocks.size(), static_cast<std::size_t>(page_count)) << name;
                std::string joined;
                for (const std::string &block : blocks)
                    joined += block;
                EXPECT_EQ(joined, printed) << name;
                EXPECT_EQ(title_of(html), name);
                continue;
            }
            // The readable look reflows paragraphs, so only the words and their order can be
            // compared with print.
            EXPECT_EQ(words(main_text(html)), words(printed)) << name;
            EXPECT_EQ(html.find("<hr>"), std::string::npos) << name << ": no page turns";
            // The heading is print's first line without its leading blanks. INDEX is titled by
            // that heading alone, because its heading is also the name of the site; the other
            // topics add the site's name after a dash.
            std::string heading = printed.substr(0, printed.find('\n'));
            heading.erase(0, heading.find_first_not_of(' '));
            std::string want = name == "INDEX" ? heading : heading + " \u2014 The QuillScope Guide";
            EXPECT_EQ(title_of(html), want) << name;
            EXPECT_NE(html.find("<header>\n<a class=\"site\" href=\"index.html\">The QuillScope Guide</a>"),
                      std::string::npos)
                << name;
        }
        // Guards against a list that could not be parsed: the loop would then run zero times and
        // check nothing. The next line requires as many pages as topics, so no topic lacks a page,
        // shares one or gets an extra one.
        EXPECT_GT(topics, 10u);
        EXPECT_EQ(pages.size(), topics);
    }
}

// The terminal look writes the pages it always has, byte for byte: the
// fixtures hold what it wrote for two small sources, one without INDEX.
TEST_F(DumpHtml, TerminalStyleWritesTheSamePagesAsBefore)
{
    for (const char *name : {"terminal", "terminal_no_index"}) {
        fs::path fixtures = fs::path(QS_SOURCE_DIR) / "tests" / "fixtures" / "html";
        fs::path help = dir / (std::string(name) + ".hlp");
        // The help file is built from its source by qsmake on each run, so a change in qsmake's
        // output can fail this test as well as one in the HTML writer.
        run_result built = run(std::string(QS_BINARY_DIR) + "/qsmake -q " +
                               (fixtures / (std::string(name) + ".src")).string() + " " + help.string() + " 2>&1");
        ASSERT_EQ(built.status, 0) << built.output;
        std::string content = read_file(help);
        fs::remove_all(site);
        ASSERT_EQ(write_site(bytes(content.begin(), content.end()), nullptr, {}, html_style::terminal), 0);
        std::set<std::string> written, wanted;
        for (const auto &entry : fs::directory_iterator(site))
            written.insert(entry.path().filename().string());
        for (const auto &entry : fs::directory_iterator(fixtures / name)) {
            std::string file = entry.path().filename().string();
            wanted.insert(file);
            EXPECT_EQ(read_file(site / file), read_file(entry.path())) << name << "/" << file;
        }
        // The loop above compares only files that the fixture has. Comparing the two sets of names
        // also catches a file written in excess.
        EXPECT_EQ(written, wanted) << name;
    }
}

TEST_F(DumpHtml, TextIsEscapedAndShownAsCodePage437Glyphs)
{
    // A link stands between tildes: the keyword, then the text to show in double quotes. The bytes
    // 0x10, 0xC4, 0x01 and 0x7F are glyphs in code page 437 and must come out as the Unicode
    // characters in the expected text below, also where ASCII has control characters.
    bytes file = help_bytes(
        dir, {{"INDEX", "a<b>&\"'\x10\xC4 ~KEYS\"<x> & 'y'\"~ \x01\x7F\n"}, {"A<B>&", "named\n"}, {"KEYS", "keys\n"}});
    const std::string shown =
        "a&lt;b&gt;&amp;&quot;&#39;\u25BA\u2500 <a href=\"keys.html\">"
        "&lt;x&gt; &amp; &#39;y&#39;</a> \u263A\u2302";
    ASSERT_EQ(write_site(file, nullptr, {}, html_style::terminal), 0);
    std::string index = read_file(site / "index.html");
    // The opening tag is followed by a line feed that a browser drops, so the text still begins on
    // the first line.
    EXPECT_NE(index.find("<pre>\n" + shown + "\n</pre>"), std::string::npos) << index;
    std::string odd = read_file(site / html_file_name("A<B>&"));
    EXPECT_NE(odd.find("<title>A&lt;B&gt;&amp;</title>"), std::string::npos) << odd;

    fs::remove_all(site);
    ASSERT_EQ(write_site(file), 0);
    index = read_file(site / "index.html");
    // The topic's one line is its heading in the readable look, with the link kept inside it. The
    // page's title has the same words without the link, since a title cannot hold tags.
    EXPECT_NE(index.find("<h1>" + shown + "</h1>"), std::string::npos) << index;
    EXPECT_EQ(title_of(index), "a<b>&\"'\u25BA\u2500 <x> & 'y' \u263A\u2302");
    odd = read_file(site / html_file_name("A<B>&"));
    // Another topic's title ends with the heading of INDEX, not with the name "fixture", which
    // serves files that have no INDEX.
    EXPECT_EQ(title_of(odd), "named \u2014 " + title_of(index));
}

// Where a link leads: its topic in any case, the later of two records of one
// name; without a topic, _DEFAULT or else the "No Help Available" page.
TEST_F(DumpHtml, LinksLeadWhereTheViewerGoes)
{
    // The keyword of the long link is 22 bytes and is cut to 19, which gives LONGER_THAN_NINETEE.
    // The 18-byte topic beside it would catch a cut one byte too short. The first KEYS holds
    // different words from the second, so the page's text shows which record won.
    std::vector<topic_text> topics = {{"INDEX", "~keys~ ~NOWHERE~\n~LONGER_THAN_NINETEEN_X\"long\"~\n"},
                                      {"KEYS", "hidden by the later KEYS\n"},
                                      {"KEYS", "the keys\n"},
                                      {"LONGER_THAN_NINETE", "eighteen\n"},
                                      {"LONGER_THAN_NINETEE", "nineteen\n"}};
    struct {
        bool with_default;
        const char *missing;
    } cases[] = {{true, "_default.html"}, {false, html_no_help_name}};
    for (const auto &c : cases) {
        // Without this, _default.html from the first case would still be there in the second and
        // be counted among its pages.
        fs::remove_all(site);
        std::vector<topic_text> these = topics;
        if (c.with_default)
            these.push_back({"_DEFAULT", "no such topic\n"});
        ASSERT_EQ(write_site(help_bytes(dir, these)), 0);
        std::set<std::string> pages = expect_links_resolve(site);
        std::string missing = c.missing;
        // The viewer keeps 19 bytes of a keyword.
        std::vector<std::string> want = {"keys.html", missing, "longer_than_ninetee.html"};
        std::string index = read_file(site / "index.html");
        // Cut at "<main>" to leave out the links of the page's head and header. The order matters:
        // a known topic, a missing one, then the cut keyword.
        EXPECT_EQ(hrefs(index.substr(index.find("<main>"))), want);
        EXPECT_EQ(words(main_text(read_file(site / "keys.html"))), words("the keys"));
        // The "No Help Available" page may exist only when there is no _DEFAULT to take its place.
        EXPECT_EQ(pages.count(html_no_help_name), c.with_default ? 0u : 1u);
        if (!c.with_default) {
            EXPECT_EQ(words(main_text(read_file(site / missing))), words("No Help Available"));
        }
    }
}

// The terminal look turns pages of 16 lines as the viewer does; the
// readable look shows a topic whole on one page. A file without INDEX gets a
// list of every topic, names in any case and odd bytes included.
TEST_F(DumpHtml, PagesOfSixteenLinesAndAListWithoutIndex)
{
    std::vector<topic_text> topics;
    // Counts on both sides of a page's end: 16 lines fill one page and 17 need a second, 32 fill
    // two and 33 need a third. The last lines of the topic text are numbered, so a block's first
    // line tells where the page was turned.
    for (int count : {1, 16, 17, 32, 33}) {
        std::string text;
        for (int line = 1; line <= count; ++line)
            text += "line " + std::to_string(line) + "\n";
        topics.push_back({"L" + std::to_string(count), text});
    }
    topics.push_back({"KEYS", "upper\n"});
    topics.push_back({"X", "odd\n"});
    bytes file = help_bytes(dir, topics);
    // The five L topics are records 0 to 4, so KEYS is record 5 and X is record 6. They are
    // renamed in the finished bytes because the writer would raise the lower-case letters.
    set_record_name(&file, 5, "Keys");
    set_record_name(&file, 6, "../X");
    struct {
        const char *name;
        int lines;
        std::size_t blocks;
    } cases[] = {{"L1", 1, 1}, {"L16", 16, 1}, {"L17", 17, 2}, {"L32", 32, 2}, {"L33", 33, 3}};
    std::vector<std::string> listed;
    // In the order of the records, which is the order the topic list must keep.
    for (const char *name : {"L1", "L16", "L17", "L32", "L33", "Keys", "../X"})
        listed.push_back(html_file_name(name));

    ASSERT_EQ(write_site(file, nullptr, {}, html_style::terminal), 0);
    for (const auto &c : cases) {
        std::vector<std::string> blocks = page_blocks(read_file(site / html_file_name(c.name)));
        ASSERT_EQ(blocks.size(), c.blocks) << c.name;
        EXPECT_EQ(blocks[0].substr(0, 7), "line 1\n") << c.name;
        if (c.blocks > 1) {
            EXPECT_EQ(blocks[1].substr(0, 8), "line 17\n") << c.name;
        }
    }
    std::set<std::string> pages = expect_links_resolve(site);
    // In the terminal look the whole page is searched, so the stylesheet's link comes first and
    // the seven topics follow.
    std::vector<std::string> want = {html_stylesheet_name};
    want.insert(want.end(), listed.begin(), listed.end());
    EXPECT_EQ(hrefs(read_file(site / "index.html")), want);
    // The sizes agree because both are 7 + 1: the list has the stylesheet beside the seven topics,
    // and the pages have the index instead.
    EXPECT_EQ(pages.size(), want.size());

    fs::remove_all(site);
    ASSERT_EQ(write_site(file), 0);
    for (const auto &c : cases) {
        std::string html = read_file(site / html_file_name(c.name));
        std::string text;
        for (int line = 1; line <= c.lines; ++line)
            text += "line " + std::to_string(line) + "\n";
        EXPECT_EQ(words(main_text(html)), words(text)) << c.name;
        EXPECT_EQ(html.find("<hr>"), std::string::npos) << c.name;
    }
    pages = expect_links_resolve(site);
    std::string index = read_file(site / "index.html");
    EXPECT_EQ(hrefs(index.substr(index.find("<main>"))), listed);
    // Without INDEX there is no heading to name the site by, so the title uses the name that
    // write_site passes.
    EXPECT_EQ(title_of(index), "Topics \u2014 fixture");
    EXPECT_EQ(pages.size(), want.size());
}

TEST_F(DumpHtml, FailuresGiveAMessageAndStatusOne)
{
    bytes good = help_bytes(dir, {{"INDEX", "text\n"}});
    // Keeps the first record alone, so the topic has neither a terminator record after it nor any
    // text.
    bytes unterminated(good.begin(), good.begin() + topic_record_size);
    bytes broken = good;
    std::fill_n(broken.begin() + topic_name_size, 4, 0xFF); // INDEX's offset, far past the end
    struct {
        const char *what;
        // A reference, so the byte vectors above must outlive the table.
        const bytes &file;
        fs::path dir;
        const char *message;
    } cases[] = {
        {"no terminator", unterminated, site, "header: no terminator record"},
        {"broken stream", broken, site, "INDEX: the code stream cannot be decoded"},
        {"parent missing", good, dir / "no" / "site", "cannot create"},
        {"a file in the way", good, dir / "fixture.hlp", "cannot create"},
    };
    for (const auto &c : cases) {
        std::string message;
        EXPECT_EQ(write_site(c.file, &message, c.dir), 1) << c.what;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        // For the first two rows this shows that the input is checked before the directory is
        // made: a broken help file must leave nothing on disk, not even an empty site.
        EXPECT_FALSE(fs::exists(site)) << c.what << ": nothing is written";
    }
}

TEST_F(DumpHtml, ExistingFilesAreReplacedAndOthersKept)
{
    // The directory exists beforehand, with one file that the site also writes and one that it
    // does not. The second must survive, so writing a site may not empty its directory first.
    fs::create_directory(site);
    write_file(site / "index.html", "old");
    write_file(site / "mine.txt", "kept");
    ASSERT_EQ(write_site(help_bytes(dir, {{"INDEX", "new\n"}})), 0);
    EXPECT_EQ(words(main_text(read_file(site / "index.html"))), words("new"));
    EXPECT_EQ(read_file(site / "mine.txt"), "kept");
    expect_links_resolve(site);
}

// A file that cannot be written whole (here past the file size limit, as on
// a full disk): a message, status 1, and no half-written file left.
TEST_F(DumpHtml, AWriteFailureLeavesNoHalfFile)
{
    std::string qsdump = std::string(QS_BINARY_DIR) + "/qsdump";
    std::string guide = std::string(QS_BINARY_DIR) + "/quillscope.hlp";
    // Going past the limit would normally kill qsdump with SIGXFSZ. The shell ignores that signal,
    // and the program it starts inherits this, so the write fails with an error that qsdump has to
    // report itself.
    run_result result = run("ulimit -f 1; trap '' XFSZ; " + qsdump + " html " + guide + " " + site.string() + " 2>&1");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("qsdump: cannot write " + site.string() + "/"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("File too large"), std::string::npos) << result.output;
    // A name that begins with a dot is a page still being written; after a failure none may be
    // left.
    for (const auto &entry : fs::directory_iterator(site))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

namespace {

// A line with links written [shown](href).
html_line line_of(const std::string &written)
{
    // Link positions are byte offsets into the text without its markup, the end being one past the
    // last byte. "[One](one.html) alone" becomes "One alone" with a link from 0 to 3 that leads to
    // one.html.
    html_line line;
    for (std::size_t at = 0; at < written.size();) {
        // find returns npos when it is told to start at npos, so one missing piece makes the later
        // ones missing too, and the rest of the line is taken as plain text. A target ends at the
        // first ")", so it cannot hold one itself.
        std::size_t open = written.find('[', at), middle = written.find("](", open), close = written.find(')', middle);
        if (open == std::string::npos || middle == std::string::npos || close == std::string::npos) {
            line.text += written.substr(at);
            break;
        }
        line.text += written.substr(at, open - at);
        std::size_t begin = line.text.size();
        line.text += written.substr(open + 1, middle - open - 1);
        line.links.push_back({begin, line.text.size(), written.substr(middle + 2, close - middle - 2)});
        at = close + 1;
    }
    return line;
}

// Turns lines in the short notation into laid-out HTML, without a help file or a site in between,
// so the layout tests see the rules of html_readable_topic alone.
html_topic lay_out(const std::vector<std::string> &written)
{
    std::vector<html_line> lines;
    for (const std::string &text : written)
        lines.push_back(line_of(text));
    return html_readable_topic(lines);
}

} // namespace

// How the readable look reads a topic laid out for the viewer's window.
TEST(HtmlReadable, LayoutOfATopic)
{
    // This line has 62 characters, long enough to count as wrapped by hand, so the next line flows
    // on from it. "Name: QuillScope" in the first case is short and keeps its break.
    const std::string wrapped1 = "An author wraps a paragraph by hand at about sixty columns, so";
    const std::string wrapped2 = "the browser may flow it again.";
    // The expected body is compared whole, so the line feeds between elements count too. A break
    // that may flow stays a bare line feed, and one that is kept is "<br>" with a line feed.
    struct {
        const char *what;
        // Lines as they stand in a topic, indentation included. In the case with columns, two
        // blanks are common to all the lines of the box and are taken off, so a line indented by
        // four keeps two of them, and the blank line inside does not end the box.
        std::vector<std::string> lines;
        const char *title;
        // Heading levels follow the order in which the kinds of underline first appear: the double
        // line gives h1, the single line h2 and the hyphens h3. "Part two" uses the single line
        // again and returns to h2. An underline with no heading above it is a rule.
        std::string body;
    } cases[] = {
        {"a heading, then lines wrapped by hand flow; short lines keep their breaks",
         {"  Heading  ", "", wrapped1, wrapped2, "", "Name: QuillScope", "Kind: help"},
         "Heading",
         "<h1>Heading</h1>\n<p>" + wrapped1 + "\n" + wrapped2 + "</p>\n<p>Name: QuillScope<br>\nKind: help</p>\n"},
        {"a first line that a paragraph goes on from is no heading, but titles the page",
         {wrapped1, wrapped2},
         "An author wraps a paragraph by hand at about sixty columns, so",
         "<p>" + wrapped1 + "\n" + wrapped2 + "</p>\n"},
        {"underlined headings, levels in the order the underlines appear; a rule alone",
         {"Title", "\u2550\u2550\u2550\u2550\u2550", "", "Part", "\u2500\u2500\u2500\u2500", "text", "", "Sub", "----",
          "", "Part two", "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500", "", "-----", "short line",
          "------------------------------"},
         "Title",
         "<h1>Title</h1>\n<h2>Part</h2>\n<p>text</p>\n<h3>Sub</h3>\n<h2>Part two</h2>\n<hr>\n<p>short line</p>\n"
         "<hr>\n"},
        {"list items, their continuation lines and nested items",
         {"T", "", "- first item that an author wrapped by hand at the end of its", "  line", " 2. nested item",
          "- ~ last", "text"},
         "T",
         "<h1>T</h1>\n<p class=\"item\"><span class=\"mark\">- </span>first item that an author wrapped by hand "
         "at the end of its\nline</p>\n<p class=\"item depth1\"><span class=\"mark\">2. </span>nested item</p>\n"
         "<p class=\"item\"><span class=\"mark\">- </span>~ last</p>\n<p>text</p>\n"},
        {"columns and indented examples stay as written, their shared indentation taken off; one box across "
         "blank lines",
         {"T", "", "Keys:", "  Esc     leave", "  Enter   follow", "", "    more of it", "Back"},
         "T",
         "<h1>T</h1>\n<p>Keys:</p>\n<pre>Esc     leave\nEnter   follow\n\n  more of it</pre>\n<p>Back</p>\n"},
        {"two blanks after a full stop are no columns; box characters are",
         {"T", "", "One.  Two.", "\u250C\u2500\u2510 box"},
         "T",
         "<h1>T</h1>\n<p>One.  Two.</p>\n<pre>\u250C\u2500\u2510 box</pre>\n"},
        {"lines that begin with links are a list of links, indented as written",
         {"T", "", "  [One](one.html)", "    [Two](two.html) and more", "      words", "  [Three](three.html)"},
         "T",
         "<h1>T</h1>\n<ul class=\"links\">\n<li><a href=\"one.html\">One</a></li>\n<li class=\"depth1\"><a "
         "href=\"two.html\">Two</a> and more\nwords</li>\n<li><a href=\"three.html\">Three</a></li>\n</ul>\n"},
        {"one line that begins with a link is a paragraph",
         {"T", "", "[One](one.html) alone"},
         "T",
         "<h1>T</h1>\n<p><a href=\"one.html\">One</a> alone</p>\n"},
        {"markup characters are escaped",
         {"<T&>", "", "\"a\" 'b'"},
         "<T&>",
         "<h1>&lt;T&amp;&gt;</h1>\n<p>&quot;a&quot; &#39;b&#39;</p>\n"},
        {"an empty topic", {"", ""}, "", ""},
    };
    for (const auto &c : cases) {
        html_topic topic = lay_out(c.lines);
        // The title is plain text, "<T&>" staying as it is, while the body is already HTML.
        // html_readable_page escapes the title when it builds the page, so escaping it here would
        // do it twice.
        EXPECT_EQ(topic.title, c.title) << c.what;
        EXPECT_EQ(topic.body, c.body) << c.what;
    }
}

// Web addresses become links, and one that qsimport cut with its marker at
// the end of a line is joined again first, as is a folded line of code.
TEST(HtmlReadable, WebAddressesAndFoldedLines)
{
    // The expected bodies show the marker as U+00BB where it is kept as text.
    const std::string mark = html_cut_address_mark;
    // Joining drops the marker and the indentation of the next line and puts no blank of its own
    // between the pieces: "wit" and "h" make "with", and "make ppp " keeps the blank that stood
    // before its marker. Length decides for code: the "make" line has 48 characters before the
    // marker and is joined, while the run.sh line with 23 is left as text. An address is joined on
    // a shorter line too.
    struct {
        const char *what;
        std::vector<std::string> lines;
        std::string body;
    } cases[] = {
        {"sentence punctuation and brackets around an address stay outside",
         {"T", "", "See https://example.org/a_(b). Or (http://x.org/y), <https://z.org/>."},
         "<p>See <a href=\"https://example.org/a_(b)\">https://example.org/a_(b)</a>. Or (<a "
         "href=\"http://x.org/y\">http://x.org/y</a>), &lt;<a href=\"https://z.org/\">https://z.org/</a>&gt;.</p>\n"},
        {"an address cut over three lines is one link, the rest of the last line follows",
         {"T", "", "Read <https://example.org/a/very/long" + mark, "  /path/that/goes" + mark,
          "  /on?x=1&y=2> for more."},
         "<p>Read &lt;<a href=\"https://example.org/a/very/long/path/that/goes/on?x=1&amp;y=2\">"
         "https://example.org/a/very/long/path/that/goes/on?x=1&amp;y=2</a>&gt; for more.</p>\n"},
        {"a cut address in an indented example",
         {"T", "", "  curl https://example.org/lo" + mark, "  ng -o x"},
         "<pre>curl <a href=\"https://example.org/long\">https://example.org/long</a> -o x</pre>\n"},
        {"a folded line of code is joined after the indentation the pieces share, at a blank or inside a word",
         {"T", "", "  ./run.sh     # build everything, compile the bundled guide wit" + mark, "  h qsmake, open it",
          "  make " + std::string(40, 'p') + " " + mark, "  qqq", "  next"},
         "<pre>./run.sh     # build everything, compile the bundled guide with qsmake, open it\nmake " +
             std::string(40, 'p') + " qqq\nnext</pre>\n"},
        {"a row of a table that ends with the marker keeps it, before a rule too",
         {"T", "", "  c  c  c  c  c  c  c  c  c  c  c  c  c  c" + mark,
          "  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500  \u2500"},
         "<pre>c  c  c  c  c  c  c  c  c  c  c  c  c  c\u00BB\n\u2500  \u2500  \u2500  \u2500  \u2500  \u2500  "
         "\u2500  \u2500  \u2500  \u2500</pre>\n"},
        {"the marker after a short line, or after a paragraph's line, is text",
         {"T", "", "  ./run.sh  # build wit" + mark, "  h qsmake", "", "https://" + mark, "x"},
         "<pre>./run.sh  # build wit\u00BB\nh qsmake</pre>\n<p>https://\u00BB<br>\nx</p>\n"},
        {"an address cut with the marker inside a line cannot be joined and is no link",
         {"T", "", "  x  https://example.org/lo" + mark + "  y", "     ng"},
         "<pre>x  https://example.org/lo\u00BB  y\n   ng</pre>\n"},
        {"an address that is a link's text already stays that link",
         {"T", "", "[https://example.org](page.html) and https://b.org"},
         "<p><a href=\"page.html\">https://example.org</a> and <a href=\"https://b.org\">https://b.org</a></p>\n"},
    };
    for (const auto &c : cases) {
        html_topic topic = lay_out(c.lines);
        // The rows leave out the heading, which is the same for all. They begin with "T" and a
        // blank line so that the line under test is not itself taken for the heading.
        EXPECT_EQ(topic.body, "<h1>T</h1>\n" + c.body) << c.what;
    }
}

// Previous part and Next part links on a part's last line lead from the
// page's header and its foot; the page's title is its heading and then the
// site's.
TEST(HtmlReadable, PartLinksAndTitles)
{
    // The blank line at the end does not count: the links stand on the last line that has text.
    // That line is taken out of the body, because the page shows the links in its own places.
    html_topic topic =
        lay_out({"Setup, part 2", "", "text", "", "[Previous part](setup.html)  [Next part](setup_3.html)", ""});
    EXPECT_EQ(topic.previous, "setup.html");
    EXPECT_EQ(topic.next, "setup_3.html");
    EXPECT_EQ(topic.body, "<h1>Setup, part 2</h1>\n<p>text</p>\n");
    std::string page = html_readable_page("Guide & more", "index.html", topic);
    EXPECT_NE(page.find("<title>Setup, part 2 \u2014 Guide &amp; more</title>"), std::string::npos) << page;
    // The same block must stand in two places, at the end of the header and just before the end of
    // main. The arrows are added by the page and are not in the topic's text.
    const std::string parts =
        "<nav class=\"parts\" aria-label=\"Parts\"><a rel=\"prev\" href=\"setup.html\">\u2190 "
        "Previous part</a><a rel=\"next\" href=\"setup_3.html\">Next part \u2192</a></nav>\n";
    EXPECT_NE(page.find("<header>\n<a class=\"site\" href=\"index.html\">Guide &amp; more</a>\n" + parts + "</header>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(parts + "</main>"), std::string::npos) << page;

    struct {
        std::vector<std::string> lines;
        // An empty string means that no such link was taken from the topic.
        const char *previous, *next;
    } cases[] = {
        {{"T", "", "[Next part](t_2.html)"}, "", "t_2.html"},
        {{"T", "", "[Previous part](t.html)"}, "t.html", ""},
        {{"T", "", "See [Next part](t_2.html)"}, "", ""},     // words beside it: text
        {{"T", "", "[Next part](t_2.html)", "more"}, "", ""}, // not the last line
        {{"T", "", "[Other](o.html) [Next part](t_2.html)"}, "", ""},
    };
    for (const auto &c : cases) {
        html_topic t = lay_out(c.lines);
        // lines[2] is the line with the links in all the rows, so it names the row when a check
        // fails.
        EXPECT_EQ(t.previous, c.previous) << c.lines[2];
        EXPECT_EQ(t.next, c.next) << c.lines[2];
        bool kept = t.body.find("Next part") != std::string::npos || t.body.find("Previous part") != std::string::npos;
        // The words must stay in the body exactly when no part link was taken. This catches both a
        // link that is lost and one that is shown twice.
        EXPECT_EQ(kept, *c.previous == 0 && *c.next == 0) << c.lines[2];
    }
    // The index page names the site once.
    html_topic index = lay_out({"Guide", "", "text"});
    // The heading and the site's name are both "Guide" here, so the title must not repeat it after
    // a dash.
    EXPECT_NE(html_readable_page("Guide", "index.html", index).find("<title>Guide</title>"), std::string::npos);
}
