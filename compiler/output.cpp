#include "compiler/output.h"

#include "format/alloc_table.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

constexpr std::size_t output_buffer_size = 256 * 1024;

// The file's stdio buffer: given as a block of our own, since the C library
// ignores the size asked for when it is left to allocate one, and writes a
// page at a time. Taken once, in large pages (each small page the program
// touches first costs a fault), and kept for the program's life.
static char *output_buffer()
{
    static char *buffer = static_cast<char *>(alloc_get_spare_table(output_buffer_size));
    return buffer;
}

static struct {
    std::FILE *file;
    bool direct;                   // written under its own name
    char target[PATH_MAX];         // where the finished file goes
    char temporary[PATH_MAX + 32]; // what is being written
    volatile std::sig_atomic_t temporary_exists;
    bool cleanup_installed;
} output;

static void remove_temporary()
{
    if (output.temporary_exists) {
        output.temporary_exists = 0;
        unlink(output.temporary);
    }
}

// A signal that would end the program first takes the half-written file
// away, then ends the program as the signal would have.
static void on_fatal_signal(int number)
{
    if (output.temporary_exists)
        unlink(output.temporary);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

static void install_cleanup()
{
    if (output.cleanup_installed)
        return;
    output.cleanup_installed = true;
    std::atexit(remove_temporary);
}

void output_guard_signals()
{
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
        struct sigaction current;
        // A signal the caller ignores stays ignored.
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

static bool copy_path(char *into, std::size_t size, const char *path)
{
    std::size_t length = std::strlen(path);
    if (length + 1 > size)
        return false;
    std::memcpy(into, path, length + 1);
    return true;
}

static std::FILE *open_direct(const char *path)
{
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return nullptr;
    output.file = file;
    output.direct = true;
    return file;
}

std::FILE *output_open(const char *path)
{
    output_discard();
    install_cleanup();
    if (*path == '\0' || !copy_path(output.target, sizeof output.target, path))
        return nullptr; // an empty name names no file
    // Through a symbolic link the file it points at is the one replaced.
    struct stat status;
    if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved)) {
            if (!copy_path(output.target, sizeof output.target, resolved))
                return nullptr;
        } else if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
            // A file with no name in any directory (a memory file or a
            // deleted one, reached through /proc/self/fd): there is nowhere
            // to write beside it, so it is written in place.
            return open_direct(output.target);
        }
    }

    mode_t mode;
    if (stat(output.target, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return nullptr;
        if (!S_ISREG(status.st_mode))
            return open_direct(output.target);
        if (access(output.target, W_OK) != 0)
            return nullptr;
        mode = status.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const char *slash = std::strrchr(output.target, '/');
    int directory_length = slash ? static_cast<int>(slash - output.target + 1) : 0;
    std::snprintf(output.temporary, sizeof output.temporary, "%.*s.qsmake-XXXXXX", directory_length, output.target);
    int descriptor = mkostemp(output.temporary, O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    output.temporary_exists = 1;
    std::FILE *file = nullptr;
    if (fchmod(descriptor, mode) != 0 || !(file = fdopen(descriptor, "wb"))) {
        close(descriptor);
        remove_temporary();
        return nullptr;
    }
    if (char *buffer = output_buffer())
        setvbuf(file, buffer, _IOFBF, output_buffer_size);
    output.file = file;
    output.direct = false;
    return file;
}

bool output_commit()
{
    if (!output.file)
        return false;
    bool good = std::fflush(output.file) == 0 && !std::ferror(output.file);
    if (std::fclose(output.file) != 0)
        good = false;
    output.file = nullptr;
    if (output.direct)
        return good;
    if (good && rename(output.temporary, output.target) == 0) {
        output.temporary_exists = 0;
        return true;
    }
    remove_temporary();
    return false;
}

void output_discard()
{
    if (output.file)
        std::fclose(output.file);
    output.file = nullptr;
    remove_temporary();
}

} // namespace qs
