#include "compiler/source.h"

#include "format/markup.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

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

// Takes the carriage returns out of the buffer and cuts it at a Ctrl-Z:
// from then on the source reads as if it ended there.
static void translate(source_file *source)
{
    unsigned char *begin = source->buffer;
    unsigned char *end = begin + source->filled;
    if (auto *stop = static_cast<unsigned char *>(std::memchr(begin, markup_end_of_file, source->filled))) {
        end = stop;
        source->ended = true;
    }
    auto *from = static_cast<unsigned char *>(std::memchr(begin, markup_carriage_return, static_cast<std::size_t>(end - begin)));
    if (from) {
        unsigned char *to = from;
        for (; from < end; ++from)
            if (*from != markup_carriage_return)
                *to++ = *from;
        end = to;
    }
    source->filled = static_cast<std::size_t>(end - begin);
}

bool source_fill(source_file *source)
{
    source->position = source->filled = 0;
    while (!source->ended && source->descriptor >= 0) {
        ssize_t got = read(source->descriptor, source->buffer, sizeof source->buffer);
        if (got > 0) {
            source->filled = static_cast<std::size_t>(got);
            translate(source);
            if (source->filled > 0)
                return true;
            continue; // nothing but carriage returns, or a Ctrl-Z at once
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            source->error = errno;
        source->ended = true;
    }
    return false;
}

int source_read_line(source_file *source, char *line)
{
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(markup_line_read)) {
        std::size_t available = source_available(source);
        if (available == 0)
            break;
        std::size_t room = static_cast<std::size_t>(markup_line_read) - length;
        if (available > room)
            available = room;
        const unsigned char *from = source->buffer + source->position;
        const void *line_feed = std::memchr(from, '\n', available);
        std::size_t take = line_feed ? static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - from) + 1
                                     : available;
        std::memcpy(line + length, from, take);
        source->position += take;
        length += take;
        if (line_feed)
            break;
    }
    line[length] = '\0';
    return static_cast<int>(length);
}

} // namespace qs
