#include "compiler/source.h"

#include "format/markup.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool source_open(source_file *source, const char *path)
{
    source->path = path;
    source->descriptor = -1;
    source->position = source->filled = 0;
    source->ended = false;
    source->error = 0;
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return false;
    }
    source->descriptor = descriptor;
    return true;
}

void source_close(source_file *source)
{
    if (source->descriptor >= 0)
        close(source->descriptor);
    source->descriptor = -1;
    source->position = source->filled = 0;
    source->ended = true;
}

bool source_rewind(source_file *source)
{
    source->position = source->filled = 0;
    source->ended = false;
    if (source->descriptor < 0 || lseek(source->descriptor, 0, SEEK_SET) != 0) {
        source->error = source->descriptor < 0 ? EBADF : errno;
        source->ended = true;
        return false;
    }
    return true;
}

bool source_fill(source_file *source)
{
    source->position = source->filled = 0;
    if (source->ended || source->descriptor < 0)
        return false;
    for (;;) {
        ssize_t got = read(source->descriptor, source->buffer, sizeof source->buffer);
        if (got > 0) {
            source->filled = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            source->error = errno;
        source->ended = true;
        return false;
    }
}

int source_read_line(source_file *source, char *line)
{
    int length = 0;
    while (length < markup_line_read) {
        int c = source_getc(source);
        if (c < 0)
            break;
        line[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return length;
}
