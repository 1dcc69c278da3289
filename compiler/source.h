// The help source, read as a DOS text file through a large buffer: every
// carriage return is dropped and a Ctrl-Z byte ends the source, so CR LF
// sources read exactly like LF sources. Reads are either bytes or lines of at
// most 79 characters (the line feed included).
#pragma once
#include <cstddef>

constexpr std::size_t source_buffer_size = 64 * 1024;

struct source_file {
    const char *path;         // as given to source_open, for messages
    int descriptor;           // -1 when closed
    std::size_t position;     // next byte in buffer
    std::size_t filled;       // bytes in buffer
    bool ended;               // end of file or Ctrl-Z met: every later read gives EOF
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
// Refills the buffer; false at the end of the source or on a read error
// (source->error set). Used by source_getc.
bool source_fill(source_file *source);

// The next byte (0-255), or EOF (-1) at the end, at a Ctrl-Z or after a read error.
inline int source_getc(source_file *source)
{
    for (;;) {
        if (source->position == source->filled && !source_fill(source))
            return -1;
        int c = source->buffer[source->position++];
        if (c == '\r')
            continue;
        if (c == 0x1A) {
            source->ended = true;
            source->position = source->filled;
            return -1;
        }
        return c;
    }
}

// Reads at most 79 characters into line, stopping after a line feed, which is
// kept, and ends them with a zero byte; line must hold 80 bytes. Returns the
// number of characters read: 0 at the end of the source.
int source_read_line(source_file *source, char *line);
