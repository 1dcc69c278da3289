// qsdump's main: the command line and reading the help file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/plain_text.h"
#include "quillscope.h"
#include "tools/dump.h"
#include "tools/dump_html.h"

using namespace qs;

namespace {

// Turns the command line into one call of a dump function. main settles the command word first,
// then the one option that command may take, then the file and what follows it; the help file is
// read only once the whole line has passed. The dump functions get the bytes in memory, and what
// they return becomes the exit status. A fault in the command line leaves through usage_error with
// 2, an unreadable file with 1.
const char *usage_text =
    "Usage: qsdump list FILE          the topics: name, offset, stored size, text size, lines, pages\n"
    "       qsdump print [--raw] FILE TOPIC...\n"
    "                                 topics as the viewer shows them (--raw: the stored text)\n"
    "       qsdump source [--utf8] FILE\n"
    "                                 a help source that qsmake compiles back to FILE\n"
    "                                 (--utf8: written in UTF-8)\n"
    "       qsdump check FILE         decode every topic and check the index\n"
    "       qsdump html [--style STYLE] FILE DIR\n"
    "                                 web pages in DIR, DIR/index.html first; STYLE\n"
    "                                 readable (a site to read; the default) or\n"
    "                                 terminal (topics as the viewer shows them)\n"
    "       qsdump --help | --version\n"
    "Status: 0 done, 1 a fault or a failure, 2 a usage error.\n";

// Returns the status as well as reporting, so that main can leave with a single return. The text
// goes to standard error, which keeps it out of output sent to a pipe or a file.
int usage_error(const char *what)
{
    std::fprintf(stderr, "qsdump: %s\n%s", what, usage_text);
    return 2;
}

// The whole file at path into bytes. False (reported) when it cannot be read.
bool read_file(const char *path, std::vector<uint8_t> *bytes)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qsdump: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    uint8_t block[65536];
    std::size_t got;
    // fread gives 0 at the end of the file and on an error alike; ferror below tells the two
    // apart.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    // Asked before fclose, after which the stream may no longer be used.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        std::fprintf(stderr, "qsdump: cannot read %s\n", path);
    // On false, bytes may already hold the part read before the error.
    return !failed;
}

// What the readable site is called when its help file has no INDEX: the
// file's name without its folder and extension.
std::string site_name(const char *path)
{
    // "docs/guide.v2.qh" loses its folder, then its last extension, and gives "guide.v2". The
    // folder goes first, or the dot in "v1.2/guide" would be taken for an extension.
    std::string name = path;
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::size_t dot = name.rfind('.');
    // A dot at the very start is part of the name: ".guide" stays whole.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // A path that ends in a slash leaves nothing, and the site is then called "Help".
    return name.empty() ? "Help" : name;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage_error("no command given");
    const char *command = argv[1];
    if (std::strcmp(command, "--help") == 0) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("qsdump %s\n", qs_version());
        return 0;
    }
    int next = 2;
    bool raw = false, utf8 = false;
    bool print = std::strcmp(command, "print") == 0;
    // An option counts only straight after its command: in "print FILE --raw" the last word is a
    // topic name.
    if (print && next < argc && std::strcmp(argv[next], "--raw") == 0) {
        raw = true;
        ++next;
    }
    if (std::strcmp(command, "source") == 0 && next < argc && std::strcmp(argv[next], "--utf8") == 0) {
        utf8 = true;
        ++next;
    }
    bool html = std::strcmp(command, "html") == 0;
    html_style style = html_style::readable;
    if (html && next < argc && std::strcmp(argv[next], "--style") == 0) {
        if (next + 1 >= argc)
            return usage_error("--style needs readable or terminal");
        if (std::strcmp(argv[next + 1], "terminal") == 0)
            style = html_style::terminal;
        else if (std::strcmp(argv[next + 1], "readable") != 0)
            return usage_error("unknown style (readable or terminal)");
        next += 2;
    }
    // Tested before the file is looked for, so that a mistyped command alone is reported as such
    // and not as a missing file.
    if (!print && !html && std::strcmp(command, "list") != 0 && std::strcmp(command, "source") != 0 &&
        std::strcmp(command, "check") != 0)
        return usage_error("unknown command");
    if (next >= argc)
        return usage_error("no help file given");
    const char *path = argv[next++];
    if (html && next >= argc)
        return usage_error("no directory given");
    const char *dir = html ? argv[next++] : nullptr;
    // print needs at least one argument more, the other commands none. For "print FILE", argc and
    // next are both 3: no topic given. For "list FILE X", next is 3 and argc 4: too many.
    if (print ? next >= argc : next < argc)
        return usage_error(print ? "no topic given" : "too many arguments");

    std::vector<uint8_t> bytes;
    if (!read_file(path, &bytes))
        return 1;
    if (print)
        return dump_print(bytes.data(), bytes.size(), argv + next, argc - next, raw,
                          plain_locale_glyphs() == plain_glyphs::utf8, stdout, stderr);
    // The string site_name returns lives until the end of this full expression, so its c_str()
    // holds for the whole call.
    if (html)
        return dump_html(bytes.data(), bytes.size(), dir, stderr, style, site_name(path).c_str());
    if (std::strcmp(command, "list") == 0)
        return dump_list(bytes.data(), bytes.size(), stdout, stderr);
    if (std::strcmp(command, "source") == 0)
        return dump_source(bytes.data(), bytes.size(), utf8, stdout, stderr);
    // Only check is left: any other word was turned away above.
    return dump_check(bytes.data(), bytes.size(), stdout);
}
