// The help source, read as a DOS text file through a large buffer: every
// carriage return is dropped and a Ctrl-Z byte ends the source, so CR LF
// sources read exactly like LF sources. A source in UTF-8 is read as code
// page 437 bytes, one byte a character (see source_open; the decoding is
// format/utf8.h's, the bytes and stand-ins format/cp437.h's). Reads are either
// bytes or lines of at most 79 characters (the line feed included).
#pragma once
#include "format/markup.h"
#include "format/scan.h"
#include "format/unicode_text.h"

#include <cstddef>
#include <cstdint>

namespace qs {

constexpr std::size_t source_buffer_size = 256 * 1024;

enum source_encoding : uint8_t {
    source_bytes, // every byte is a code page 437 character, as DOS wrote it
    source_utf8,  // UTF-8, each character stored as its code page 437 byte or a stand-in
    // UTF-8 stored as it stands, for a Unicode help file (a byte-order mark
    // at the start is dropped); lines are read in pieces of 79 columns
    // (format/unicode_text.h), and a buffer never ends inside a character
    // that the bytes after it complete.
    source_unicode,
};

// Told of each character of a UTF-8 source that code page 437 lacks and has
// no close stand-in for: stored as '?'. line counts the source's lines from 1.
using source_unmapped_fn = void (*)(uint32_t line, uint32_t code_point);

struct source_file {
    const char *path;     // as given to source_open, for messages
    int descriptor;       // -1 when closed
    std::size_t position; // next byte in buffer
    std::size_t filled;   // bytes in buffer
    bool ended;           // end of file or Ctrl-Z met: nothing more is read into buffer
    int error;            // errno of a failed read or rewind, 0 when none
    source_encoding encoding;
    bool encoding_chosen;        // false: not yet (source_open_lazy), and every byte read so far was ASCII
    source_unmapped_fn unmapped; // nullptr: not told
    // The header lines as the check pass counts them (format/topic_cut.h,
    // header_count), counted by source_open (or source_scan) on the file's
    // bytes up to its first Ctrl-Z: the check pass's own count for a source
    // read byte for byte, and for a UTF-8 one unless its decoding moves a
    // '.' to or from the start of a piece. -1 when not counted, or when the
    // file could not be read to its end.
    long headers;
    // The UTF-8 decoder's place, started over by a rewind.
    uint32_t line;          // source line of the next decoded byte
    bool at_start;          // nothing decoded yet: a byte-order mark is skipped here
    bool tilde_seen;        // a tilde stands earlier on the current line
    uint32_t column;        // decoded bytes on the current line so far
    uint8_t pending_length; // bytes of a character cut by the end of a read
    unsigned char pending[3];
    unsigned char buffer[source_buffer_size];
};

// Opens path for reading and chooses its encoding: UTF-8 when the bytes
// before its first Ctrl-Z are valid UTF-8 and hold at least one character of
// more than one byte (a byte-order mark counts), code page 437 bytes
// otherwise (a pure ASCII source reads the same either way). A path that
// cannot be opened or names a directory gives false and leaves source closed.
bool source_open(source_file *source, const char *path);
// source_open that reads nothing yet: the first read that meets a byte that
// is not ASCII has the whole file choose the encoding then, as source_open
// would (a source that is all ASCII reads the same either way), and the
// header lines stay uncounted (headers -1) until source_scan.
bool source_open_lazy(source_file *source, const char *path);
// Reads the whole open file at offsets (the reading position stays where it
// is): counts its header lines and, unless it is chosen, chooses the
// encoding. False when the file cannot be read to its end (headers -1; the
// encoding then is code page 437 bytes).
bool source_scan(source_file *source);
// The encoding source_open chooses for a source of these n bytes.
source_encoding source_encoding_of(const unsigned char *bytes, std::size_t n);
// Whether a UTF-8 source stores the code page 437 glyph of byte c as c: not
// for the bytes that the source reading or the viewer takes for anything but
// their glyph (white space, line feed, carriage return, Ctrl-Z, zero).
bool source_glyph_kept(uint8_t c);
// Forces the encoding of an open source, before its first read. With
// source_utf8, bytes that are not UTF-8 are read as they stand.
void source_set_encoding(source_file *source, source_encoding encoding);
void source_close(source_file *source);
// Opens a second, independent reading of the regular file that original
// has open (the same file, its own position), at its first byte, in
// original's encoding, without looking at its bytes again. False (copy
// closed) when original is not a regular file or its path no longer names it.
bool source_reopen(source_file *copy, const source_file *original);
// The length of the line at the reading position, its line feed included,
// when the buffer holds it whole, it has at most most characters before its
// line feed, does not begin with '.' and holds no tilde and no zero byte:
// a line that needs no closer look. 0 for any other line (or none), and
// for every line of a Unicode source (each character is checked).
inline std::size_t source_plain_line(const source_file *source, std::size_t most)
{
    const unsigned char *line = source->buffer + source->position;
    std::size_t available = source->filled - source->position;
    if (available == 0 || line[0] == markup_header || source->encoding == source_unicode)
        return 0;
    return scan_plain_line(line, available, most);
}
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

// Room for one line read in any encoding, the line feed trim_header_line may
// add, and the zero.
constexpr int source_line_buffer = unicode_line_buffer > markup_line_buffer ? unicode_line_buffer : markup_line_buffer;

// Reads at most 79 characters into line, stopping after a line feed, which is
// kept, and ends them with a zero byte; line must hold 80 bytes. A Unicode
// source reads one piece of at most 79 columns (format/unicode_text.h) and
// needs source_line_buffer bytes. Returns the number of bytes read: 0 at the
// end of the source.
int source_read_line(source_file *source, char *line);

} // namespace qs
