// qsimport: Markdown files to one help source for qsmake.
//   qsimport [-o SOURCE] [--unicode] FILE.md...
// Exit status 0 when the source is written, 1 when a file cannot be read or
// the source cannot be written (or would replace one of the files read), 2
// for a wrong command line.
#include "compiler/output.h"
#include "quillscope.h"
#include "tools/import_layout.h"
#include "tools/markdown_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace qs;

static const char usage_text[] =
    "Usage: qsimport [-o SOURCE] [--unicode] FILE.md...\n"
    "Converts Markdown files into one help source for qsmake: a topic for\n"
    "each heading of levels 1 to 3, and an INDEX with a contents list.\n"
    "A FILE of - is standard input.\n"
    "\n"
    "  -o, --output SOURCE  write the help source to SOURCE (default: standard output)\n"
    "      --unicode        lay out for qsmake --unicode: lengths in columns, no\n"
    "                       character replaced\n"
    "      --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 written, 1 a file cannot be read or written, 2 a wrong option.\n";

static int usage_error(const char *what, const char *arg)
{
    std::fprintf(stderr, "qsimport: %s%s\n", what, arg);
    std::fputs(usage_text, stderr);
    return 2;
}

// The whole file at path (standard input for "-") into text. False
// (reported) when it cannot be read.
static bool read_markdown(const char *path, std::string *text)
{
    bool standard_input = std::strcmp(path, "-") == 0;
    std::FILE *file = standard_input ? stdin : std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qsimport: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    char block[65536];
    std::size_t got;
    // A short read is the end (or an error): a terminal's end of input is
    // not asked for twice.
    do {
        got = std::fread(block, 1, sizeof block, file);
        text->append(block, got);
    } while (got == sizeof block);
    int error = std::ferror(file) ? errno : 0;
    if (!standard_input)
        std::fclose(file);
    if (error)
        std::fprintf(stderr, "qsimport: %s: %s\n", standard_input ? "standard input" : path, std::strerror(error));
    return error == 0;
}

// True when output names one of the inputs: the same path, or the same file
// under another name (a link).
static bool output_is_an_input(const char *output, const std::vector<const char *> &inputs)
{
    struct stat out;
    bool exists = stat(output, &out) == 0;
    for (const char *input : inputs) {
        if (std::strcmp(input, "-") == 0)
            continue;
        struct stat in;
        if (std::strcmp(input, output) == 0 ||
            (exists && stat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino))
            return true;
    }
    return false;
}

int main(int argc, char **argv)
{
    const char *output = nullptr;
    std::vector<const char *> inputs;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            inputs.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output") == 0) {
            if (i + 1 == argc)
                return usage_error(arg, " needs a file name");
            output = argv[++i];
        } else if (std::strcmp(arg, "--unicode") == 0) {
            layout_set_unicode(true);
        } else if (std::strncmp(arg, "--output=", 9) == 0) {
            output = arg + 9;
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(usage_text, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("qsimport (QuillScope) %s\n", qs_version());
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else {
            return usage_error("unknown option ", arg);
        }
    }
    if (inputs.empty())
        return usage_error("no Markdown file named", "");

    if (output && output_is_an_input(output, inputs)) {
        std::fprintf(stderr, "qsimport: %s: is one of the files to convert; not written\n", output);
        return 1;
    }

    std::vector<import_file> files;
    for (const char *path : inputs) {
        // Standard input is named for what it is: the title and the contents
        // list show the name of a file without headings.
        import_file file{std::strcmp(path, "-") == 0 ? "standard input" : path, ""};
        if (!read_markdown(path, &file.text))
            return 1;
        if (std::size_t line = import_first_line_not_utf8(file.text))
            std::fprintf(stderr, "qsimport: %s:%zu: warning: not UTF-8; the file is read as Windows-1252\n",
                         std::strcmp(path, "-") == 0 ? "standard input" : path, line);
        files.push_back(std::move(file));
    }
    std::string source;
    if (!import_markdown(files, &source)) {
        std::fputs("qsimport: out of memory\n", stderr);
        return 1;
    }
    if (!output) {
        bool written = std::fwrite(source.data(), 1, source.size(), stdout) == source.size();
        if (std::fflush(stdout) != 0 || !written) {
            std::fprintf(stderr, "qsimport: standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // Written beside its place and renamed over it when complete, so that a
    // failed run leaves the file of that name as it was.
    output_guard_signals();
    std::FILE *out = output_open(output);
    bool written = out && std::fwrite(source.data(), 1, source.size(), out) == source.size();
    int error = errno;
    if (out && (!written || !output_commit())) {
        error = errno;
        written = false;
        output_discard();
    }
    if (!written) {
        std::fprintf(stderr, "qsimport: %s: %s\n", output, std::strerror(error ? error : EIO));
        return 1;
    }
    return 0;
}
