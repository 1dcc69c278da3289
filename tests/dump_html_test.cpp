// qsdump html: the file names it gives topics, the pages' text against what
// print shows, escaping and glyphs, where links lead, and the ways writing a
// site fails.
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

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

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
    std::fill(file->begin() + static_cast<std::ptrdiff_t>(at),
              file->begin() + static_cast<std::ptrdiff_t>(at + topic_name_size), 0);
    std::copy(name.begin(), name.end(), file->begin() + static_cast<std::ptrdiff_t>(at));
}

std::string unescape(std::string text)
{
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
    static const std::regex block("<pre>\n?([^]*?)</pre>"), tag("<[^>]*>");
    std::vector<std::string> blocks;
    for (std::sregex_iterator it(html.begin(), html.end(), block), end; it != end; ++it)
        blocks.push_back(unescape(std::regex_replace((*it)[1].str(), tag, "")));
    return blocks;
}

std::vector<std::string> hrefs(const std::string &html)
{
    static const std::regex href("href=\"([^\"]*)\"");
    std::vector<std::string> found;
    for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

// Every link of every page names a file of the site; no page runs a script.
// Returns the pages.
std::set<std::string> expect_links_resolve(const fs::path &site)
{
    std::set<std::string> pages;
    for (const auto &entry : fs::directory_iterator(site)) {
        std::string name = entry.path().filename().string();
        EXPECT_NE(name[0], '.') << "a file left beside the pages: " << name;
        if (entry.path().extension() != ".html")
            continue;
        pages.insert(name);
        std::string html = read_file(entry.path());
        EXPECT_EQ(html.find("<script"), std::string::npos) << name;
        for (const std::string &target : hrefs(html))
            EXPECT_TRUE(fs::is_regular_file(site / target)) << name << " links to " << target;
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
    std::FILE *stream = open_memstream(&buffer, &length);
    int status = write(stream);
    std::fclose(stream);
    text->assign(buffer, length);
    std::free(buffer);
    return status;
}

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
    int write_site(const bytes &file, std::string *message = nullptr, const fs::path &into = {})
    {
        std::string text;
        const fs::path &dir_given = into.empty() ? site : into;
        auto write = [&](std::FILE *err) { return dump_html(file.data(), file.size(), dir_given.c_str(), err); };
        int status = capture(write, &text);
        if (message)
            *message = text;
        return status;
    }
};

} // namespace

TEST(HtmlFileName, HostileNamesGetSafeDistinctNames)
{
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
    const std::regex safe("[a-z0-9_-]+(\\.([0-9a-f]{2})+)?\\.html");
    std::set<std::string> files;
    for (const auto &c : cases) {
        std::string file = html_file_name(c.name);
        EXPECT_EQ(file, c.file) << c.name;
        EXPECT_TRUE(std::regex_match(file, safe)) << file;
        EXPECT_TRUE(files.insert(file).second) << file;
    }
}

// Names drawn from a small alphabet meet often; no two may share a file, and
// none may take the stylesheet's or the "No Help Available" page's.
TEST(HtmlFileName, NoTwoNamesShareAFile)
{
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
        auto [it, fresh] = owner.emplace(file, name);
        EXPECT_TRUE(fresh || it->second == name) << "'" << name << "' and '" << it->second << "' both get " << file;
    }
}

// For the guide, every topic's page holds what print shows (a block per
// page of the viewer), and every link resolves.
TEST_F(DumpHtml, GuidePagesShowWhatPrintShowsAndEveryLinkResolves)
{
    std::string guide = read_file(fs::path(QS_BINARY_DIR) / "quillscope.hlp");
    ASSERT_FALSE(guide.empty());
    bytes file(guide.begin(), guide.end());
    ASSERT_EQ(write_site(file), 0);
    std::set<std::string> pages = expect_links_resolve(site);
    EXPECT_FALSE(pages.count(html_no_help_name)) << "the guide has _DEFAULT";
    run_result list = run(std::string(QS_BINARY_DIR) + "/qsdump list " + QS_BINARY_DIR + "/quillscope.hlp");
    std::istringstream lines(list.output);
    std::string name;
    std::getline(lines, name); // the header row
    std::size_t topics = 0, size;
    int text_lines, page_count;
    std::string offset;
    while (lines >> name >> offset >> size >> size >> text_lines >> page_count) {
        ++topics;
        std::string html = read_file(site / html_file_name(name.c_str()));
        std::vector<std::string> blocks = page_blocks(html);
        EXPECT_EQ(blocks.size(), static_cast<std::size_t>(page_count)) << name;
        std::string joined;
        for (const std::string &block : blocks)
            joined += block;
        EXPECT_EQ(joined, print_utf8(file, name)) << name;
        EXPECT_NE(html.find("<title>" + name + "</title>"), std::string::npos) << name;
    }
    EXPECT_GT(topics, 10u);
    EXPECT_EQ(pages.size(), topics);
}

TEST_F(DumpHtml, TextIsEscapedAndShownAsCodePage437Glyphs)
{
    bytes file = help_bytes(
        dir, {{"INDEX", "a<b>&\"'\x10\xC4 ~KEYS\"<x> & 'y'\"~ \x01\x7F\n"}, {"A<B>&", "named\n"}, {"KEYS", "keys\n"}});
    ASSERT_EQ(write_site(file), 0);
    std::string index = read_file(site / "index.html");
    EXPECT_NE(index.find("<pre>\na&lt;b&gt;&amp;&quot;&#39;\u25BA\u2500 <a href=\"keys.html\">"
                         "&lt;x&gt; &amp; &#39;y&#39;</a> \u263A\u2302\n</pre>"),
              std::string::npos)
        << index;
    std::string odd = read_file(site / html_file_name("A<B>&"));
    EXPECT_NE(odd.find("<title>A&lt;B&gt;&amp;</title>"), std::string::npos) << odd;
}

// Where a link leads: its topic in any case, the later of two records of one
// name; without a topic, _DEFAULT or else the "No Help Available" page.
TEST_F(DumpHtml, LinksLeadWhereTheViewerGoes)
{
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
        fs::remove_all(site);
        std::vector<topic_text> these = topics;
        if (c.with_default)
            these.push_back({"_DEFAULT", "no such topic\n"});
        ASSERT_EQ(write_site(help_bytes(dir, these)), 0);
        std::set<std::string> pages = expect_links_resolve(site);
        std::string missing = c.missing;
        // The viewer keeps 19 bytes of a keyword.
        std::vector<std::string> want = {"keys.html", missing, "longer_than_ninetee.html"};
        std::vector<std::string> links = hrefs(read_file(site / "index.html"));
        links.erase(links.begin()); // the stylesheet
        EXPECT_EQ(links, want);
        EXPECT_EQ(page_blocks(read_file(site / "keys.html")), std::vector<std::string>{"the keys\n"});
        EXPECT_EQ(pages.count(html_no_help_name), c.with_default ? 0u : 1u);
        if (!c.with_default) {
            EXPECT_EQ(page_blocks(read_file(site / missing)), std::vector<std::string>{"No Help Available\n"});
        }
    }
}

// Pages of 16 lines, as the viewer turns them; a file without INDEX gets a
// list of every topic, names in any case and odd bytes included.
TEST_F(DumpHtml, PagesOfSixteenLinesAndAListWithoutIndex)
{
    std::vector<topic_text> topics;
    for (int count : {1, 16, 17, 32, 33}) {
        std::string text;
        for (int line = 1; line <= count; ++line)
            text += "line " + std::to_string(line) + "\n";
        topics.push_back({"L" + std::to_string(count), text});
    }
    topics.push_back({"KEYS", "upper\n"});
    topics.push_back({"X", "odd\n"});
    bytes file = help_bytes(dir, topics);
    set_record_name(&file, 5, "Keys");
    set_record_name(&file, 6, "../X");
    ASSERT_EQ(write_site(file), 0);
    struct {
        const char *name;
        std::size_t blocks;
    } cases[] = {{"L1", 1}, {"L16", 1}, {"L17", 2}, {"L32", 2}, {"L33", 3}};
    for (const auto &c : cases) {
        std::vector<std::string> blocks = page_blocks(read_file(site / html_file_name(c.name)));
        ASSERT_EQ(blocks.size(), c.blocks) << c.name;
        EXPECT_EQ(blocks[0].substr(0, 7), "line 1\n") << c.name;
        if (c.blocks > 1) {
            EXPECT_EQ(blocks[1].substr(0, 8), "line 17\n") << c.name;
        }
    }
    std::set<std::string> pages = expect_links_resolve(site);
    std::vector<std::string> want = {html_stylesheet_name};
    for (const char *name : {"L1", "L16", "L17", "L32", "L33", "Keys", "../X"})
        want.push_back(html_file_name(name));
    EXPECT_EQ(hrefs(read_file(site / "index.html")), want);
    EXPECT_EQ(pages.size(), want.size());
}

TEST_F(DumpHtml, FailuresGiveAMessageAndStatusOne)
{
    bytes good = help_bytes(dir, {{"INDEX", "text\n"}});
    bytes unterminated(good.begin(), good.begin() + topic_record_size);
    bytes broken = good;
    std::fill_n(broken.begin() + topic_name_size, 4, 0xFF); // INDEX's offset, far past the end
    struct {
        const char *what;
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
        EXPECT_FALSE(fs::exists(site)) << c.what << ": nothing is written";
    }
}

TEST_F(DumpHtml, ExistingFilesAreReplacedAndOthersKept)
{
    fs::create_directory(site);
    write_file(site / "index.html", "old");
    write_file(site / "mine.txt", "kept");
    ASSERT_EQ(write_site(help_bytes(dir, {{"INDEX", "new\n"}})), 0);
    EXPECT_EQ(page_blocks(read_file(site / "index.html")), std::vector<std::string>{"new\n"});
    EXPECT_EQ(read_file(site / "mine.txt"), "kept");
    expect_links_resolve(site);
}

// A file that cannot be written whole (here past the file size limit, as on
// a full disk): a message, status 1, and no half-written file left.
TEST_F(DumpHtml, AWriteFailureLeavesNoHalfFile)
{
    std::string qsdump = std::string(QS_BINARY_DIR) + "/qsdump";
    std::string guide = std::string(QS_BINARY_DIR) + "/quillscope.hlp";
    run_result result = run("ulimit -f 1; trap '' XFSZ; " + qsdump + " html " + guide + " " + site.string() + " 2>&1");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("qsdump: cannot write " + site.string() + "/"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("File too large"), std::string::npos) << result.output;
    for (const auto &entry : fs::directory_iterator(site))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}
