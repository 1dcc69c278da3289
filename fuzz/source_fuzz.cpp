// Arbitrary bytes as a help source: the checker and both passes, as qsmake
// runs them, into a help file in a private temporary directory. Standard
// output (the compiler's messages) goes to /dev/null. A clean source is
// built three times, by the streaming compile pass, by two threads with small
// batches (cut at other places for every input), and by two threads from a
// source opened lazily, as qsmake opens it; the help files must be the same
// to the byte, and the lazy build must end as the first did. Then the same
// bytes as a Unicode source (qsmake --unicode), streamed and shared alike;
// when that builds and qsdump source promises the source it gives builds
// the same file, it must.
#include "compiler/checker.h"
#include "compiler/driver.h"
#include "compiler/driver_internal.h"
#include "compiler/output.h"
#include "compiler/source.h"
#include "format/lzw.h"
#include "format/topic_index.h"
#include "fuzz/scratch_directory.h"
#include "tools/dump.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace qs;

static source_file source;

static std::string read_all(const std::string &path)
{
    std::string bytes;
    if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// Both passes over the source into the help file; the help file's bytes
// when the build succeeded.
static build_status build(const std::string &source_name, const std::string &help_name, std::string *help,
                          bool lazy = false, bool unicode = false)
{
    check_reset();
    if (!(lazy ? source_open_lazy(&source, source_name.c_str()) : source_open(&source, source_name.c_str())))
        std::abort();
    if (unicode)
        source_set_encoding(&source, source_unicode);
    build_status status = build_help_file(&source, help_name.c_str());
    source_close(&source);

    // Every piece of module state is back at its start for the next build.
    lzw_encoder_close();
    output_discard();
    if (topic_index_newest())
        std::abort(); // a pass left records behind
    if (status == build_done && access(help_name.c_str(), F_OK) != 0)
        std::abort(); // a successful build without its help file
    *help = read_all(help_name);
    unlink(help_name.c_str());
    return status;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &directory = fuzz_scratch_directory("/tmp/qs_source_fuzz_XXXXXX");
    if (directory.empty())
        std::abort();
    const std::string source_name = directory + "/help.src";
    const std::string help_name = directory + "/help.hlp";

    std::FILE *file = std::fopen(source_name.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();

    std::string streamed, shared, lazily;
    compile_set_threads(compile_streaming, 0);
    build_status status = build(source_name, help_name, &streamed);
    if (status == build_done) {
        compile_set_threads(2, 1 + size % 61);
        if (build(source_name, help_name, &shared) != build_done || shared != streamed)
            std::abort(); // the threads gave another help file
    }
    compile_set_threads(2, 0);
    if (build(source_name, help_name, &lazily, true) != status || lazily != streamed)
        std::abort(); // a source opened lazily gave another build

    std::string unicode, unicode_shared, again;
    compile_set_threads(compile_streaming, 0);
    if (build(source_name, help_name, &unicode, true, true) == build_done) {
        compile_set_threads(2, 1 + size % 61);
        if (build(source_name, help_name, &unicode_shared, true, true) != build_done || unicode_shared != unicode)
            std::abort(); // the threads gave another Unicode help file
        std::FILE *dumped = std::fopen(source_name.c_str(), "wb");
        std::FILE *sink = std::fopen("/dev/null", "w");
        if (!dumped || !sink)
            std::abort();
        int exact = dump_source(reinterpret_cast<const uint8_t *>(unicode.data()), unicode.size(), false, dumped, sink);
        std::fclose(dumped);
        std::fclose(sink);
        if (exact == 0 && (build(source_name, help_name, &again, false, true) != build_done || again != unicode))
            std::abort(); // qsdump source promised a source that builds this file
    }
    compile_set_threads(0, 0);
    return 0;
}
