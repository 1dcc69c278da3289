// qsimport: Markdown files to one help source for qsmake.
//   qsimport [-o SOURCE] [--unicode] FILE.md...
// Exit status 0 when the source is written, 1 when a file cannot be read or
// the source cannot be written, 2 for a wrong command line.
#include "quillscope.h"
#include "tools/import_layout.h"
#include "tools/markdown_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace qs;

// Reads the options and input names, loads every input, converts them together in the order given,
// and writes the result in one go. The output is opened only after the conversion has succeeded,
// so an unreadable input leaves an existing output file as it was. The choice of --unicode is not
// passed along but set in the layout code, before import_markdown runs.
static const char usage_text[] =
    "Usage: qsimport [-o SOURCE] [--unicode] FILE.md...\n"
    "Converts Markdown files into one help source for qsmake: a topic for\n"
    "each heading of levels 1 to 3, and an INDEX with a contents list.\n"
    "\n"
    "  -o, --output SOURCE  write the help source to SOURCE (default: standard output)\n"
    "      --unicode        lay out for qsmake --unicode: lengths in columns, no\n"
    "                       character replaced\n"
    "      --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 written, 1 a file cannot be read or written, 2 a wrong option.\n";

// what and arg are printed with nothing between them, so one of them has to bring the space:
// "unknown option " before the argument, or " needs a file name" after it.
static int usage_error(const char *what, const char *arg)
{
    std::fprintf(stderr, "qsimport: %s%s\n", what, arg);
    std::fputs(usage_text, stderr);
    return 2;
}

// The whole file at path into text. False (reported) when it cannot be read.
static bool read_markdown(const char *path, std::string *text)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "qsimport: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        text->append(block, got);
    // errno is saved here because fclose may change it before the message is written.
    int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error)
        std::fprintf(stderr, "qsimport: %s: %s\n", path, std::strerror(error));
    return error == 0;
}

int main(int argc, char **argv)
{
    const char *output = nullptr;
    std::vector<const char *> inputs;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // A lone "-" is taken as a file name, and so is everything after "--", even if it begins
        // with a hyphen.
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            inputs.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output") == 0) {
            if (i + 1 == argc)
                return usage_error(arg, " needs a file name");
            // The next argument is taken whatever it looks like, and a later -o replaces an
            // earlier one.
            output = argv[++i];
        } else if (std::strcmp(arg, "--unicode") == 0) {
            // May stand after the file names too, as nothing is converted until the loop is done.
            layout_set_unicode(true);
        } else if (std::strncmp(arg, "--output=", 9) == 0) {
            // 9 is the length of "--output=", so "--output=a.txt" gives "a.txt".
            output = arg + 9;
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(usage_text, stdout);
            // The text may still sit in the buffer; only the flush shows whether it could be
            // written.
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

    std::vector<import_file> files;
    for (const char *path : inputs) {
        import_file file{path, ""};
        // The first unreadable file ends the run, with nothing written.
        if (!read_markdown(path, &file.text))
            return 1;
        files.push_back(std::move(file));
    }
    std::string source;
    if (!import_markdown(files, &source)) {
        std::fputs("qsimport: out of memory\n", stderr);
        return 1;
    }
    // "wb" empties an existing file at once, hence the late opening. out can be null only when
    // output is set, so the message below has a name to print.
    std::FILE *out = output ? std::fopen(output, "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "qsimport: %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    bool written = std::fwrite(source.data(), 1, source.size(), out) == source.size();
    // The close or flush stands left of && so that it is done even after a short write. It counts
    // towards success because buffered bytes may fail only then, as on a full disk.
    written = (output ? std::fclose(out) : std::fflush(out)) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "qsimport: %s: %s\n", output ? output : "standard output", std::strerror(errno));
        return 1;
    }
    return 0;
}
