// For fuzz targets that run the compiler on files: a private temporary
// directory, removed with everything in it when the process ends, and
// standard output (the compiler's messages) sent to /dev/null.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

// The directory, made on the first call from a name such as
// "/tmp/qs_source_fuzz_XXXXXX"; "" when it cannot be made.
inline const std::string &fuzz_scratch_directory(const char *pattern)
{
    // Constructed before the exit handler is registered, so destroyed after it runs.
    static std::string directory;
    static bool tried = false;
    if (tried)
        return directory;
    tried = true;
    std::string path = pattern;
    if (!mkdtemp(path.data()))
        return directory;
    directory = path;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        std::fflush(stdout);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    return directory;
}
