#include "compiler/source.h"

#include "format/cp437.h"
#include "format/markup.h"
#include "format/scan.h"
#include "format/topic_cut.h"
#include "format/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

// The UTF-8 decoder back at the source's first byte.
static void start_decoding(source_file *source)
{
    source->line = 1;
    source->at_start = true;
    source->tilde_seen = false;
    source->column = 0;
    source->pending_length = 0;
}

// Reads the n bytes at bytes as UTF-8, noting in *multi_byte a character of
// more than one byte; last: nothing follows them. Returns how many bytes were
// read (a character cut by the end waits for the next ones), or -1 when they
// are not UTF-8.
static long scan_utf8(const unsigned char *bytes, std::size_t n, bool last, bool *multi_byte)
{
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of a source, eight bytes at a time.
        uint64_t word;
        while (i + sizeof word <= n && (std::memcpy(&word, bytes + i, sizeof word), (word & 0x8080808080808080u) == 0))
            i += sizeof word;
        if (i == n)
            break;
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        utf8_step step = utf8_decode(bytes + i, n - i);
        if (step.status == utf8_status::incomplete && !last)
            break;
        if (step.status != utf8_status::complete)
            return -1;
        *multi_byte = true;
        i += step.length;
    }
    return static_cast<long>(i);
}

source_encoding source_encoding_of(const unsigned char *bytes, std::size_t n)
{
    if (const void *stop = std::memchr(bytes, markup_end_of_file, n))
        n = static_cast<std::size_t>(static_cast<const unsigned char *>(stop) - bytes);
    bool multi_byte = false;
    return scan_utf8(bytes, n, true, &multi_byte) >= 0 && multi_byte ? source_utf8 : source_bytes;
}

// source_encoding_of for the file open at descriptor, read in pieces into
// buffer (room bytes of scratch), and the file's header lines (source_file::headers) into
// *headers, -1 when it cannot be read to its end. A file that cannot be read
// at an offset (a pipe) is taken as code page 437 bytes.
static source_encoding detect_encoding(int descriptor, unsigned char *buffer, std::size_t room, long *headers)
{
    bool utf8 = true; // no byte so far says otherwise
    bool multi_byte = false;
    header_count counter;
    *headers = -1;
    std::size_t kept = 0; // the start of a character cut by the end of a read
    off_t offset = 0;
    for (;;) {
        ssize_t got = pread(descriptor, buffer + kept, room - kept, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return source_bytes;
        offset += got;
        std::size_t n = kept + static_cast<std::size_t>(got);
        bool last = got == 0;
        if (auto *stop = static_cast<unsigned char *>(std::memchr(buffer, markup_end_of_file, n))) {
            n = static_cast<std::size_t>(stop - buffer);
            last = true;
        }
        // The bytes kept from the last read (the start of a character) were counted with it.
        counter.add(buffer + kept, n > kept ? n - kept : 0);
        // Once a byte is not UTF-8, the rest is read for the count alone.
        long used = utf8 ? scan_utf8(buffer, n, last, &multi_byte) : -1;
        utf8 = used >= 0;
        if (last) {
            *headers = counter.count;
            return utf8 && multi_byte ? source_utf8 : source_bytes;
        }
        kept = utf8 ? n - static_cast<std::size_t>(used) : 0;
        std::memmove(buffer, buffer + (n - kept), kept);
    }
}

// Opens path into source, the encoding not chosen and the header lines not
// counted; false (source closed) when it cannot be opened or is a directory.
static bool open_file(source_file *source, const char *path)
{
    source->path = path;
    source->descriptor = -1;
    source->position = source->filled = 0;
    source->ended = false;
    source->error = 0;
    source->encoding = source_bytes;
    source->encoding_chosen = false;
    source->unmapped = nullptr;
    source->headers = -1;
    start_decoding(source);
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

bool source_open(source_file *source, const char *path)
{
    if (!open_file(source, path))
        return false;
    source_scan(source);
    return true;
}

bool source_open_lazy(source_file *source, const char *path) { return open_file(source, path); }

// The header lines of the Unicode source open at descriptor as its check
// pass counts them: the pieces of 79 columns (format/unicode_text.h) that
// begin with '.', the source read as read_piece reads it (carriage returns
// dropped, a byte-order mark at the start skipped, nothing from a Ctrl-Z
// on). buffer holds room bytes of scratch. -1 when the file cannot be read
// to its end.
static long count_unicode_headers(int descriptor, unsigned char *buffer, std::size_t room)
{
    long count = 0;
    unicode_piece piece;
    std::size_t kept = 0; // a character cut by the end of the last read
    off_t offset = 0;
    for (bool last = false; !last;) {
        ssize_t got = pread(descriptor, buffer + kept, room - kept, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        std::size_t n = kept + static_cast<std::size_t>(got);
        last = got == 0;
        if (auto *stop = static_cast<unsigned char *>(std::memchr(buffer + kept, markup_end_of_file, n - kept))) {
            n = static_cast<std::size_t>(stop - buffer);
            last = true;
        }
        std::size_t from = offset == 0 && n >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        offset += got;
        // Carriage returns out, as the reading takes them out.
        std::size_t length = from;
        for (std::size_t i = from; i < n; ++i)
            if (buffer[i] != markup_carriage_return)
                buffer[length++] = buffer[i];
        std::size_t at = from;
        while (at < length) {
            unicode_char c = unicode_char_at(buffer + at, length - at);
            if (c.cut && !last)
                break; // the next read completes it
            if (piece.bytes > 0 && !unicode_piece_takes(piece, c))
                piece = unicode_piece();
            if (piece.bytes == 0)
                count += buffer[at] == markup_header;
            unicode_piece_add(&piece, c);
            if (c.code_point == static_cast<char32_t>(markup_line_feed))
                piece = unicode_piece();
            at += static_cast<std::size_t>(c.length);
        }
        kept = length - at;
        std::memmove(buffer, buffer + at, kept);
    }
    return count;
}

bool source_scan(source_file *source)
{
    // The buffer is the scratch room while it holds nothing; else bytes
    // still to be read may be there.
    unsigned char scratch[64 * 1024];
    bool empty = source->filled == 0;
    source_encoding found = detect_encoding(source->descriptor, empty ? source->buffer : scratch,
                                            empty ? source_buffer_size : sizeof scratch, &source->headers);
    if (!source->encoding_chosen)
        source->encoding = found;
    source->encoding_chosen = true;
    if (source->encoding == source_unicode && source->headers >= 0)
        source->headers = count_unicode_headers(source->descriptor, empty ? source->buffer : scratch,
                                                empty ? source_buffer_size : sizeof scratch);
    return source->headers >= 0;
}

void source_set_encoding(source_file *source, source_encoding encoding)
{
    source->encoding = encoding;
    source->encoding_chosen = true;
}

bool source_reopen(source_file *copy, const source_file *original)
{
    copy->path = original->path;
    copy->descriptor = -1;
    copy->position = copy->filled = 0;
    copy->ended = false;
    copy->error = 0;
    copy->encoding = original->encoding;
    copy->encoding_chosen = original->encoding_chosen;
    copy->headers = original->headers;
    copy->unmapped = nullptr;
    start_decoding(copy);
    struct stat first, second;
    if (original->descriptor < 0 || fstat(original->descriptor, &first) != 0 || !S_ISREG(first.st_mode))
        return false;
    int descriptor = open(original->path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    if (fstat(descriptor, &second) != 0 || second.st_dev != first.st_dev || second.st_ino != first.st_ino) {
        close(descriptor);
        return false;
    }
    copy->descriptor = descriptor;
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
    start_decoding(source);
    if (source->descriptor < 0 || lseek(source->descriptor, 0, SEEK_SET) != 0) {
        source->error = source->descriptor < 0 ? EBADF : errno;
        source->ended = true;
        return false;
    }
    return true;
}

bool source_glyph_kept(uint8_t c) { return !(markup_is_space(c) || c == markup_end_of_file || c == 0); }

// Writes at to what code point u is stored as (at most as many bytes as its
// UTF-8 form) and returns their count; tells source->unmapped of a '?'.
static std::size_t store_character(source_file *source, uint32_t u, unsigned char *to)
{
    int glyph = cp437_byte(u);
    if (glyph > 0 && source_glyph_kept(static_cast<uint8_t>(glyph))) {
        *to = static_cast<uint8_t>(glyph);
        return 1;
    }
    if (const cp437_stand_in *s = cp437_find_stand_in(u)) {
        std::size_t length = std::strlen(s->text);
        std::memcpy(to, s->text, length);
        // A double quote after a tilde could open or close a link's shown
        // text; a full stop that begins a line, or a piece of a long line
        // as the checker reads it, would begin a topic.
        if (s->text[0] == markup_quote && source->tilde_seen)
            *to = '\'';
        for (std::size_t k = 0; k < length; ++k)
            if (to[k] == markup_header && (source->column + k) % markup_line_read == 0)
                to[k] = 0xFA; // the middle dot
        return length;
    }
    if (source->unmapped)
        source->unmapped(source->line, u);
    *to = '?';
    return 1;
}

// Decodes the n UTF-8 bytes at begin in place into code page 437 bytes and
// drops the carriage returns; returns the count left. Unless last, a
// character cut by the end is kept in source->pending for the next read.
// Bytes that are not UTF-8 stay as they are.
static std::size_t decode_utf8(source_file *source, unsigned char *begin, std::size_t n, bool last)
{
    unsigned char *to = begin;
    std::size_t i = 0;
    while (i < n) {
        uint32_t u = begin[i];
        std::size_t length = 1;
        if (u >= 0x80) {
            utf8_step step = utf8_decode(begin + i, n - i);
            if (step.status == utf8_status::incomplete && !last) {
                source->pending_length = static_cast<uint8_t>(n - i);
                std::memcpy(source->pending, begin + i, n - i);
                break;
            }
            if (step.status == utf8_status::complete)
                u = step.code_point, length = step.length;
            else
                u = 0xFFFFFFFF; // not UTF-8: the byte as it stands
        }
        i += length;
        bool first = source->at_start;
        source->at_start = false;
        std::size_t stored = 1;
        if (u == 0xFFFFFFFF)
            *to = begin[i - 1];
        else if (u == static_cast<unsigned char>(markup_carriage_return) || (u == 0xFEFF && first))
            continue;
        else if (u < 0x80)
            *to = static_cast<unsigned char>(u);
        else
            stored = store_character(source, u, to);
        if (*to == markup_line_feed)
            ++source->line, source->tilde_seen = false, source->column = 0;
        else if (*to == markup_link)
            source->tilde_seen = true, source->column += 1;
        else
            source->column += static_cast<uint32_t>(stored);
        to += stored;
    }
    return static_cast<std::size_t>(to - begin);
}

// The UTF-8 decoder's place after the file's first `upto` bytes, all ASCII
// and read before the encoding was chosen, as decode_utf8 would have left it
// (upto negative: the file's position was not known; the place stays).
static void catch_up(source_file *source, off_t upto)
{
    if (upto < 0)
        return;
    unsigned char scratch[64 * 1024];
    source->at_start = upto == 0;
    for (off_t offset = 0; offset < upto;) {
        ssize_t got = pread(source->descriptor, scratch,
                            static_cast<std::size_t>(std::min<off_t>(upto - offset, sizeof scratch)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return; // the file changed: the line numbers of warnings are the worse for it, nothing else
        std::size_t n = static_cast<std::size_t>(got);
        offset += got;
        source->line += static_cast<uint32_t>(scan_line_feeds(scratch, n));
        const unsigned char *from = scratch;
        if (const auto *line_feed = static_cast<const unsigned char *>(memrchr(scratch, markup_line_feed, n))) {
            from = line_feed + 1;
            source->column = 0;
            source->tilde_seen = false;
        }
        for (const unsigned char *p = from; p < scratch + n; ++p) {
            if (*p == markup_carriage_return)
                continue;
            ++source->column;
            if (*p == markup_link)
                source->tilde_seen = true;
        }
    }
}

// A Unicode source's bytes [begin, end) after its carriage returns are out:
// drops a byte-order mark at the source's start and, unless last, keeps a
// character cut by the end in source->pending for the next read, so that
// a buffer never parts a character's bytes. Returns the new end.
static unsigned char *keep_characters_whole(source_file *source, unsigned char *begin, unsigned char *end, bool last)
{
    static const unsigned char byte_order_mark[] = {0xEF, 0xBB, 0xBF};
    if (source->at_start && end - begin >= 3 && std::memcmp(begin, byte_order_mark, 3) == 0) {
        std::memmove(begin, begin + 3, static_cast<std::size_t>(end - begin - 3));
        end -= 3;
    }
    if (end > begin)
        source->at_start = false;
    if (last)
        return end;
    for (unsigned char *lead = end; lead > begin && end - lead < utf8_max_length;) {
        --lead;
        if ((*lead & 0xC0) == 0x80)
            continue; // a continuation byte: its lead stands before it
        if (utf8_decode(lead, static_cast<std::size_t>(end - lead)).status == utf8_status::incomplete) {
            source->pending_length = static_cast<uint8_t>(end - lead);
            std::memcpy(source->pending, lead, source->pending_length);
            return lead;
        }
        break;
    }
    return end;
}

// Takes the carriage returns out of the buffer (decoding it first when the
// source is UTF-8) and cuts it at a Ctrl-Z: from then on the source reads as
// if it ended there. last: the end of the file is in the buffer.
static void translate(source_file *source, bool last)
{
    unsigned char *begin = source->buffer;
    unsigned char *end = begin + source->filled;
    if (auto *stop = static_cast<unsigned char *>(std::memchr(begin, markup_end_of_file, source->filled))) {
        end = stop;
        source->ended = true;
        last = true;
    }
    // A source opened lazily reads the same either way while its bytes are
    // ASCII; the first that is not has the whole file choose.
    if (!source->encoding_chosen && !scan_all_ascii(begin, static_cast<std::size_t>(end - begin))) {
        source_scan(source);
        if (source->encoding == source_utf8) // the decoder takes over where this buffer begins in the file
            catch_up(source, lseek(source->descriptor, 0, SEEK_CUR) - static_cast<off_t>(source->filled));
    }
    if (source->encoding == source_utf8) {
        source->filled = decode_utf8(source, begin, static_cast<std::size_t>(end - begin), last);
        return;
    }
    auto *from =
        static_cast<unsigned char *>(std::memchr(begin, markup_carriage_return, static_cast<std::size_t>(end - begin)));
    if (from) {
        unsigned char *to = from;
        for (; from < end; ++from)
            if (*from != markup_carriage_return)
                *to++ = *from;
        end = to;
    }
    if (source->encoding == source_unicode)
        end = keep_characters_whole(source, begin, end, last);
    source->filled = static_cast<std::size_t>(end - begin);
}

bool source_fill(source_file *source)
{
    source->position = source->filled = 0;
    while (!source->ended && source->descriptor >= 0) {
        // A character cut by the last read goes first; it stays pending until a read succeeds.
        std::size_t kept = source->pending_length;
        std::memcpy(source->buffer, source->pending, kept);
        ssize_t got = read(source->descriptor, source->buffer + kept, sizeof source->buffer - kept);
        if (got < 0 && errno == EINTR)
            continue;
        source->pending_length = 0;
        if (got > 0 || (got == 0 && kept > 0)) {
            source->filled = kept + static_cast<std::size_t>(got);
            translate(source, got == 0);
            if (got == 0)
                source->ended = true;
            if (source->filled > 0)
                return true;
            continue; // nothing but carriage returns, or a Ctrl-Z at once
        }
        if (got < 0)
            source->error = errno;
        source->ended = true;
    }
    return false;
}

// source_read_line for a Unicode source: one piece (format/unicode_text.h).
static int read_piece(source_file *source, char *line)
{
    unicode_piece piece;
    for (;;) {
        std::size_t available = source_available(source);
        if (available == 0)
            break;
        const unsigned char *at = source->buffer + source->position;
        unicode_char c = unicode_char_at(at, available);
        if (piece.bytes > 0 && !unicode_piece_takes(piece, c))
            break;
        std::memcpy(line + piece.bytes, at, static_cast<std::size_t>(c.length));
        unicode_piece_add(&piece, c);
        source->position += static_cast<std::size_t>(c.length);
        if (c.code_point == static_cast<char32_t>(markup_line_feed))
            break;
    }
    line[piece.bytes] = '\0';
    return piece.bytes;
}

int source_read_line(source_file *source, char *line)
{
    if (source->encoding == source_unicode)
        return read_piece(source, line);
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
        std::size_t take =
            line_feed ? static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - from) + 1 : available;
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
