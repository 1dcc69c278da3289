// The help source, read as a DOS text file through a large buffer: every
// carriage return is dropped and a Ctrl-Z byte ends the source, so CR LF
// sources read exactly like LF sources. Reads are either bytes or lines of at
// most 79 characters (the line feed included).
#pragma once
#include <cstddef>

namespace qs {

constexpr std::size_t source_buffer_size = 64 * 1024;

struct source_file {
    const char *path;         // as given to source_open, for messages
    int descriptor;           // -1 when closed
    std::size_t position;     // next byte in buffer
    std::size_t filled;       // bytes in buffer
    bool ended;               // end of file or Ctrl-Z met: nothing more is read into buffer
    int error;                // errno of a failed read or rewind, 0 when none
    unsigned char buffer[source_buffer_size];
};

// Opens path for reading. A path that cannot be opened or names a directory
// gives false and leaves source closed.
bool source_open(source_file *source, const char *path);
void source_close(source_file *source);
// Back to the first byte. False (with source->error set) when the source
// cannot be positioned, as a pipe cannot.
bool source_rewind(source_file *source);
// Refills the buffer with translated bytes (carriage returns taken out,
// nothing from a Ctrl-Z on); false at the end of the source or on a read
// error (source->error set). Used by source_getc and source_available.
bool source_fill(source_file *source);

// The next byte (0-255), or EOF (-1) at the end, at a Ctrl-Z or after a read error.
inline int source_getc(source_file *source)
{
    if (source->position == source->filled && !source_fill(source))
        return -1;
    return source->buffer[source->position++];
}

// The bytes ready to be taken at source->buffer + source->position (the
// buffer is refilled when it is empty): their count, 0 at the end. A caller
// takes n of them by adding n to source->position.
inline std::size_t source_available(source_file *source)
{
    if (source->position == source->filled && !source_fill(source))
        return 0;
    return source->filled - source->position;
}

// Reads at most 79 characters into line, stopping after a line feed, which is
// kept, and ends them with a zero byte; line must hold 80 bytes. Returns the
// number of characters read: 0 at the end of the source.
int source_read_line(source_file *source, char *line);

} // namespace qs
