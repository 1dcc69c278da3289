// Any bytes as Markdown for qsimport: the converted source must pass the
// checker and both passes of qsmake with no fault, and give no warning but
// those for characters code page 437 lacks. The bytes before the first zero
// byte are one file, a.md; the bytes after it, when there is one, a second
// file b.md, so that links between files and one INDEX for two are fuzzed too.
#include "compiler/checker.h"
#include "compiler/driver.h"
#include "compiler/source.h"
#include "fuzz/scratch_directory.h"
#include "tools/markdown_import.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace qs;

static source_file source;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &directory = fuzz_scratch_directory("/tmp/qs_markdown_fuzz_XXXXXX");
    if (directory.empty())
        std::abort();
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::vector<import_file> files;
    std::size_t zero = bytes.find('\0');
    files.push_back({"a.md", bytes.substr(0, zero)});
    if (zero != std::string::npos)
        files.push_back({"b.md", bytes.substr(zero + 1)});
    std::string converted;
    if (!import_markdown(files, &converted))
        std::abort();

    const std::string source_name = directory + "/help.src";
    const std::string help_name = directory + "/help.hlp";
    std::FILE *file = std::fopen(source_name.c_str(), "wb");
    if (!file || std::fwrite(converted.data(), 1, converted.size(), file) != converted.size() || std::fclose(file) != 0)
        std::abort();
    char *report = nullptr;
    std::size_t report_size = 0;
    build_options options;
    options.warnings = open_memstream(&report, &report_size);
    options.quiet = true;
    if (!options.warnings)
        std::abort();
    check_reset();
    if (!source_open(&source, source_name.c_str()))
        std::abort();
    build_status status = build_help_file(&source, help_name.c_str(), &options);
    source_close(&source);
    std::fclose(options.warnings);
    unlink(help_name.c_str());
    if (status != build_done) {
        std::fprintf(stderr, "qsmake refused the converted source:\n%s\n", converted.c_str());
        std::abort();
    }
    for (const char *line = report; line && *line;) {
        const char *end = std::strchr(line, '\n');
        std::string text(line, end ? static_cast<std::size_t>(end - line) : std::strlen(line));
        if (text.find("has no code page 437 character") == std::string::npos) {
            std::fprintf(stderr, "%s\nin the converted source:\n%s\n", text.c_str(), converted.c_str());
            std::abort();
        }
        line = end ? end + 1 : nullptr;
    }
    std::free(report);
    return 0;
}
