#include "viewer/source_view.h"

#include "compiler/checker.h"
#include "compiler/driver.h"
#include "compiler/source.h"
#include "compiler/source_options.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

// How sources are read: set by the options, the same for every build.
static struct {
    int encoding = -1; // source_encoding forced; -1: the source's own
} reading;

bool source_view_option(const char *arg) { return source_option(arg, &reading.encoding); }

// Reads up to size bytes, fewer only at the end of the file or on an error.
static std::size_t read_up_to(int descriptor, unsigned char *bytes, std::size_t size)
{
    std::size_t have = 0;
    for (ssize_t got; have < size && (got = read(descriptor, bytes + have, size - have)) > 0;)
        have += static_cast<std::size_t>(got);
    return have;
}

// The open file's verdict: its first byte (after a byte-order mark) a full
// stop, then a line feed before any zero byte.
static bool reads_as_source(int descriptor)
{
    static const unsigned char mark[] = {0xEF, 0xBB, 0xBF};
    unsigned char bytes[4096];
    std::size_t have = read_up_to(descriptor, bytes, 4);
    std::size_t start = have >= 3 && std::memcmp(bytes, mark, 3) == 0 ? 3 : 0;
    if (have <= start || bytes[start] != '.')
        return false;
    std::size_t from = start + 1;
    for (;;) {
        for (std::size_t i = from; i < have; ++i) {
            if (bytes[i] == '\n')
                return true;
            if (bytes[i] == 0)
                return false;
        }
        have = read_up_to(descriptor, bytes, sizeof bytes);
        if (have == 0)
            return false;
        from = 0;
    }
}

bool source_view_is_source(const char *path)
{
    // Not blocking on a pipe that nobody writes: only a regular file counts.
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool source = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && reads_as_source(descriptor);
    close(descriptor);
    return source;
}

void source_help_close(source_help *help)
{
    if (help->descriptor >= 0)
        close(help->descriptor);
    help->descriptor = -1;
    help->path[0] = '\0';
}

// Standard output sent into a memory file for the length of a build, and
// standard error nowhere: both may be the terminal the display is drawn on.
struct output_capture {
    int saved = -1;       // standard output's own descriptor, kept
    int saved_error = -1; // standard error's
    int memory = -1;      // where standard output goes meanwhile
};

static bool capture_start(output_capture *capture)
{
    std::fflush(stdout);
    std::fflush(stderr);
    capture->memory = memfd_create("qsview-faults", MFD_CLOEXEC);
    if (capture->memory < 0)
        return false;
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    capture->saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    capture->saved_error = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    bool moved =
        nowhere >= 0 && capture->saved >= 0 && capture->saved_error >= 0 && dup2(capture->memory, STDOUT_FILENO) >= 0;
    if (moved && dup2(nowhere, STDERR_FILENO) < 0) {
        dup2(capture->saved, STDOUT_FILENO);
        moved = false;
    }
    if (nowhere >= 0)
        close(nowhere);
    if (!moved) {
        for (int descriptor : {capture->saved, capture->saved_error, capture->memory})
            if (descriptor >= 0)
                close(descriptor);
        capture->saved = capture->saved_error = capture->memory = -1;
        return false;
    }
    return true;
}

// Puts standard output and error back and gives what was written meanwhile.
static void capture_end(output_capture *capture, std::string *text)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::clearerr(stdout);
    std::clearerr(stderr);
    dup2(capture->saved, STDOUT_FILENO);
    dup2(capture->saved_error, STDERR_FILENO);
    close(capture->saved);
    close(capture->saved_error);
    char bytes[4096];
    off_t at = 0;
    for (ssize_t got; (got = pread(capture->memory, bytes, sizeof bytes, at)) > 0; at += got)
        text->append(bytes, static_cast<std::size_t>(got));
    close(capture->memory);
}

source_build source_view_copy(const char *path, source_help *help, std::string *faults)
{
    source_help_close(help);
    int from = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    bool copied = false;
    if (from >= 0 && fstat(from, &status) == 0 && S_ISREG(status.st_mode) &&
        (help->descriptor = memfd_create("qsview-help", MFD_CLOEXEC)) >= 0) {
        copied = true;
        char bytes[65536];
        for (ssize_t got; copied && (got = read(from, bytes, sizeof bytes)) != 0;)
            copied = got > 0 && write(help->descriptor, bytes, static_cast<std::size_t>(got)) == got;
    }
    if (from >= 0)
        close(from);
    if (!copied) {
        source_help_close(help);
        std::string message = "Unable to Open File: " + std::string(path) + "\n";
        if (faults)
            *faults = message;
        else
            std::fputs(message.c_str(), stdout);
        return source_build::failed;
    }
    std::snprintf(help->path, sizeof help->path, "/proc/self/fd/%d", help->descriptor);
    return source_build::built;
}

// The source's reading: its buffer is large, so one is kept for the
// program's life.
static source_file *source_reading()
{
    static source_file source;
    return &source;
}

source_build source_view_build(const char *path, source_help *help, std::FILE *warnings, std::string *faults)
{
    source_help_close(help);
    help->descriptor = memfd_create("qsview-help", MFD_CLOEXEC);
    if (help->descriptor < 0) {
        const char *message = "Unable to Allocate Table Space\n";
        if (faults)
            faults->assign(message);
        else
            std::fputs(message, stdout);
        return source_build::failed;
    }
    std::snprintf(help->path, sizeof help->path, "/proc/self/fd/%d", help->descriptor);

    output_capture capture;
    if (faults) {
        faults->clear();
        if (!capture_start(&capture)) {
            faults->assign("Unable to Allocate Table Space\n");
            source_help_close(help);
            return source_build::failed;
        }
    }
    source_file *source = source_reading();
    build_status status = build_failed;
    if (!source_open_lazy(source, path)) {
        std::printf("Unable to Open File: %s\n", path);
    } else {
        if (reading.encoding >= 0)
            source_set_encoding(source, static_cast<source_encoding>(reading.encoding));
        build_options options;
        options.warnings = warnings;
        options.quiet = true;
        check_reset();
        status = build_help_file(source, help->path, &options);
        source_close(source);
    }
    if (faults)
        capture_end(&capture, faults);
    else
        std::fflush(stdout);
    switch (status) {
    case build_done:
        return source_build::built;
    case build_faulty:
    case build_warned:
        source_help_close(help);
        return source_build::faulty;
    case build_failed:
        break;
    }
    source_help_close(help);
    return source_build::failed;
}

} // namespace qs
