// qsdump's commands. A help file is read into memory once; its streams are
// expanded by the viewer's decoder through a memory stream, and its lines
// are read with the viewer's own link rules.
#include "tools/dump.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/source.h"
#include "compiler/unicode_check.h"
#include "engine/page_internal.h"
#include "engine/reader_internal.h"
#include "format/cp437.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "format/topic_cut.h"
#include "format/topic_index.h"
#include "format/unicode_text.h"
#include "format/utf8.h"
#include "tools/dump_topics.h"

namespace qs {

namespace {

// One topic record as stored, in file order.
struct record {
    char name[topic_name_size + 1]; // zero-ended
    uint32_t offset;
    bool padded; // every byte after the name's end is zero
};

// A help file held in memory and its topic records.
struct help_image {
    const uint8_t *data;
    std::size_t size;
    std::vector<record> records;
    bool terminated;           // a terminator record ends the records
    text_kind kind;            // from the terminator record's offset
    std::size_t header_end;    // just after the terminator (or the last whole record)
    std::vector<uint8_t> copy; // the file and its padding, behind stream
    std::FILE *stream;
};

// One stream expanded as the viewer expands it.
struct expansion {
    help_result result;
    std::vector<uint8_t> view; // the viewer's text buffer
    std::size_t length;        // the whole text's length, cut bytes included
    std::size_t stored;        // the stream's bytes
};

// Bytes past the end of the file read as all one bits, as the decoder takes
// them; the copy carries some, so that how far a stream reaches can be told.
constexpr std::size_t padding = 16;
constexpr std::size_t viewer_text_max = markup_text_buffer - 1;
constexpr int viewer_lines_max = markup_page_lines * markup_pages_max;

const char *const unicode_kind_line = "Unicode help file (UTF-8 text)\n";

} // namespace

// The most bytes of a topic's text the viewer holds for a file of this kind.
static std::size_t text_max(text_kind kind)
{
    return kind == text_kind::unicode ? static_cast<std::size_t>(unicode_text_buffer - 1) : viewer_text_max;
}

static uint32_t read_offset(const uint8_t *field)
{
    return static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
           static_cast<uint32_t>(field[2]) << 16 | static_cast<uint32_t>(field[3]) << 24;
}

// False when no memory stream can be made (nothing to close then).
static bool image_open(help_image *image, const uint8_t *data, std::size_t size)
{
    image->data = data;
    image->size = size;
    image->terminated = false;
    image->kind = text_kind::cp437;
    std::size_t at = 0;
    for (; at + topic_record_size <= size; at += topic_record_size) {
        if (data[at] == 0) {
            image->terminated = true;
            image->kind = text_kind_of(data + at + topic_name_size);
            at += topic_record_size;
            break;
        }
        record entry = {};
        std::memcpy(entry.name, data + at, topic_name_size);
        std::size_t length = strnlen(entry.name, topic_name_size);
        entry.padded = true;
        for (std::size_t i = length; i < static_cast<std::size_t>(topic_name_size); ++i)
            entry.padded = entry.padded && data[at + i] == 0;
        entry.offset = read_offset(data + at + topic_name_size);
        image->records.push_back(entry);
    }
    image->header_end = at;
    image->copy.assign(data, data + size);
    image->copy.insert(image->copy.end(), padding, 0xFF);
    image->stream = fmemopen(image->copy.data(), image->copy.size(), "rb");
    return image->stream != nullptr;
}

static void image_close(help_image *image)
{
    if (image->stream)
        std::fclose(image->stream);
    image->stream = nullptr;
}

// Expands the stream at offset into the viewer's buffer; with whole, also
// the whole text. False when the stream cannot be reached or expanded.
static bool expand_at(help_image *image, std::size_t offset, expansion *e, std::vector<uint8_t> *whole)
{
    std::size_t room = text_max(image->kind);
    e->view.assign(room + 1, 0);
    e->length = 0;
    e->stored = 0;
    e->result = help_result::broken;
    if (offset >= image->size || std::fseek(image->stream, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    e->result = lzw_expand_stream(image->stream, e->view.data(), room, &e->length);
    // Past the padding a stream is cut short; the check below names it.
    if (e->result == help_result::damaged)
        e->result = help_result::ok;
    // The bit reader stops one byte past the stream's last byte.
    long end = std::ftell(image->stream);
    if (end > static_cast<long>(offset))
        e->stored = static_cast<std::size_t>(end) - offset - 1;
    if (e->result != help_result::ok)
        return false;
    if (!whole)
        return true;
    if (e->length <= room) {
        whole->assign(e->view.begin(), e->view.begin() + static_cast<std::ptrdiff_t>(e->length));
        return true;
    }
    whole->assign(e->length, 0);
    std::size_t again = 0;
    if (std::fseek(image->stream, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    help_result result = lzw_expand_stream(image->stream, whole->data(), whole->size(), &again);
    return (result == help_result::ok || result == help_result::damaged) && again == e->length;
}

static std::size_t count_lines(const uint8_t *text, std::size_t length)
{
    if (length == 0)
        return 0;
    std::size_t lines = text[length - 1] == markup_line_feed ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i)
        lines += text[i] == markup_line_feed;
    return lines;
}

static bool has_lower_case(const char *name)
{
    for (; *name; ++name)
        if (markup_upper(*name) != *name)
            return true;
    return false;
}

// The index of the last of count names (name_of(i) gives each) that the
// viewer finds for wanted (length bytes), or -1.
template <typename name_at> static int find_name(int count, name_at name_of, const char *wanted, std::size_t length)
{
    if (length == 0 || length >= static_cast<std::size_t>(topic_name_size))
        return -1;
    for (int i = count - 1; i >= 0; --i) {
        const char *name = name_of(static_cast<std::size_t>(i));
        bool same = std::strlen(name) == length;
        for (std::size_t k = 0; same && k < length; ++k)
            same = name[k] == markup_upper(wanted[k]);
        if (same)
            return i;
    }
    return -1;
}

// The index of the record the viewer finds for wanted, or -1.
static int find_record(const help_image *image, const char *wanted)
{
    return find_name(
        static_cast<int>(image->records.size()), [&](std::size_t i) { return image->records[i].name; }, wanted,
        std::strlen(wanted));
}

int dump_find_topic(const std::vector<dump_topic> &topics, const char *name, std::size_t length)
{
    return find_name(
        static_cast<int>(topics.size()), [&](std::size_t i) { return topics[i].name.c_str(); }, name, length);
}

static const char *no_terminator = "header: no terminator record before the end of the file";

// ---- list ----

// A topic's name in list's first column, 18 wide: bytes, or in a Unicode
// file columns.
static void put_name_column(const char *name, text_kind kind, std::FILE *out)
{
    std::size_t length = std::strlen(name);
    std::size_t width =
        kind == text_kind::unicode ? static_cast<std::size_t>(unicode_text_columns(name, name + length)) : length;
    std::fputs(name, out);
    for (; width < static_cast<std::size_t>(markup_name_max); ++width)
        std::fputc(' ', out);
}

int dump_list(const uint8_t *data, std::size_t size, std::FILE *out, std::FILE *err)
{
    help_image image;
    if (!image_open(&image, data, size)) {
        std::fputs("qsdump: out of memory\n", err);
        return 1;
    }
    int status = 0;
    if (!image.terminated) {
        std::fprintf(err, "qsdump: %s\n", no_terminator);
        status = 1;
    }
    if (image.kind == text_kind::unicode)
        std::fputs(unicode_kind_line, out);
    expansion e;
    std::vector<uint8_t> text;
    for (const record &entry : image.records) {
        if (!expand_at(&image, entry.offset, &e, &text)) {
            put_name_column(entry.name, image.kind, out);
            std::fprintf(out, " %10u %8s %8s %6s %5s\n", entry.offset, "-", "-", "-", "-");
            std::fprintf(err, "qsdump: %s: the code stream cannot be decoded\n", entry.name);
            status = 1;
            continue;
        }
        std::size_t lines = count_lines(text.data(), text.size());
        std::size_t pages = lines == 0 ? 1 : (lines + markup_page_lines - 1) / markup_page_lines;
        put_name_column(entry.name, image.kind, out);
        std::fprintf(out, " %10u %8zu %8zu %6zu %5zu\n", entry.offset, e.stored, text.size(), lines, pages);
    }
    image_close(&image);
    return status;
}

// ---- the topics, for other commands ----

bool dump_read_topics(const uint8_t *data, std::size_t size, std::vector<dump_topic> *topics, std::FILE *err)
{
    topics->clear();
    help_image image;
    if (!image_open(&image, data, size)) {
        std::fputs("qsdump: out of memory\n", err);
        return false;
    }
    bool sound = image.terminated;
    if (!image.terminated)
        std::fprintf(err, "qsdump: %s\n", no_terminator);
    expansion e;
    for (std::size_t i = 0; i < image.records.size(); ++i) {
        const record &entry = image.records[i];
        if (!expand_at(&image, entry.offset, &e, nullptr)) {
            std::fprintf(err, "qsdump: %s: the code stream cannot be decoded\n", entry.name);
            sound = false;
            continue;
        }
        dump_topic topic;
        topic.name = entry.name;
        auto end = std::find(e.view.begin(), e.view.end(), 0);
        topic.text.assign(e.view.begin(), end);
        topic.text.push_back(0);
        topic.hidden = false;
        topic.kind = image.kind;
        for (std::size_t later = i + 1; later < image.records.size(); ++later)
            topic.hidden = topic.hidden || std::strcmp(image.records[later].name, entry.name) == 0;
        topics->push_back(std::move(topic));
    }
    image_close(&image);
    return sound;
}

// help_work_line for a Unicode text: the line cut at markup_drawn_line_max
// columns between characters; work holds unicode_work_line_size bytes.
static std::size_t unicode_work_line(const uint8_t *text, char *work)
{
    const char *line = reinterpret_cast<const char *>(text);
    std::size_t length = std::strcspn(line, "\n");
    bool has_line_feed = line[length] == markup_line_feed;
    std::size_t kept =
        unicode_drawn_length(line, length, markup_drawn_line_max, static_cast<std::size_t>(unicode_drawn_line_max));
    std::memcpy(work, line, kept);
    if (has_line_feed)
        work[kept++] = markup_line_feed;
    work[kept] = 0;
    return length + (has_line_feed ? 1 : 0);
}

void dump_shown_lines(const uint8_t *text, const dump_line_pieces &pieces, text_kind kind)
{
    std::size_t position = 0;
    while (text[position] != 0) {
        char work[unicode_work_line_size > help_work_line_size ? unicode_work_line_size : help_work_line_size];
        if (kind == text_kind::unicode)
            position += unicode_work_line(text + position, work);
        else
            position += static_cast<std::size_t>(help_work_line(text + position, work));
        std::size_t length = std::strlen(work);
        if (length > 0 && work[length - 1] == markup_line_feed)
            work[length - 1] = 0;
        const char *rest = work;
        help_link_span link;
        while (help_next_link(rest, &link)) {
            pieces.text(rest, link.tilde);
            pieces.link(link);
            rest = link.rest;
        }
        pieces.text(rest, rest + std::strlen(rest));
        pieces.line_end();
    }
}

// ---- print ----

static void put_glyphs(const char *begin, const char *end, bool utf8, std::FILE *out, text_kind kind)
{
    if (kind == text_kind::unicode) {
        std::fwrite(begin, 1, static_cast<std::size_t>(end - begin), out);
        return;
    }
    for (; begin < end; ++begin) {
        uint8_t c = static_cast<uint8_t>(*begin);
        if (c == markup_line_feed || !utf8) {
            std::fputc(c, out);
            continue;
        }
        char bytes[utf8_max_length];
        std::fwrite(bytes, 1, static_cast<std::size_t>(utf8_encode(cp437_unicode(c), bytes)), out);
    }
}

// The viewer's lines of a zero-ended text, links as their shown text.
static void print_shown(const uint8_t *text, bool utf8, std::FILE *out, text_kind kind)
{
    dump_line_pieces pieces;
    pieces.text = [&](const char *begin, const char *end) { put_glyphs(begin, end, utf8, out, kind); };
    pieces.link = [&](const help_link_span &link) {
        put_glyphs(link.shown, link.shown + link.shown_length, utf8, out, kind);
    };
    pieces.line_end = [&] { std::fputc(markup_line_feed, out); };
    dump_shown_lines(text, pieces, kind);
}

int dump_print(const uint8_t *data, std::size_t size, const char *const *names, int count, bool raw, bool utf8,
               std::FILE *out, std::FILE *err)
{
    help_image image;
    if (!image_open(&image, data, size)) {
        std::fputs("qsdump: out of memory\n", err);
        return 1;
    }
    int status = 0;
    expansion e;
    std::vector<uint8_t> text;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        int found = find_record(&image, names[i]);
        if (found < 0) {
            std::fprintf(err, "qsdump: no topic %s\n", names[i]);
            status = 1;
            continue;
        }
        const record &entry = image.records[static_cast<std::size_t>(found)];
        if (!expand_at(&image, entry.offset, &e, raw ? &text : nullptr)) {
            std::fprintf(err, "qsdump: %s: the code stream cannot be decoded\n", entry.name);
            status = 1;
            continue;
        }
        if (raw) {
            std::fwrite(text.data(), 1, text.size(), out);
            continue;
        }
        if (!first)
            std::fputc(markup_line_feed, out);
        first = false;
        print_shown(e.view.data(), utf8, out, image.kind);
    }
    image_close(&image);
    return status;
}

// ---- source ----

// Whether the stream of text at offset is exactly what qsmake writes for it
// and ends at end.
static bool stream_is_qsmake(const help_image *image, std::size_t offset, std::size_t end,
                             const std::vector<uint8_t> &text)
{
    if (text.empty() || end > image->size || offset >= end)
        return false;
    lzw_encoder *encoder = lzw_encoder_create();
    if (!encoder)
        return false;
    std::vector<uint8_t> stream(lzw_stream_room(text.size()));
    std::size_t length = lzw_encode_topic(encoder, text.data(), text.size(), stream.data(), stream.size());
    lzw_encoder_destroy(encoder);
    return length == end - offset && std::memcmp(stream.data(), image->data + offset, length) == 0;
}

// Header lines the check pass counts in source (format/topic_cut.h): a
// Unicode source is read in pieces of columns (format/unicode_text.h).
static std::size_t counted_headers(const std::string &source, text_kind kind)
{
    if (kind == text_kind::unicode) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(source.data());
        std::size_t count = 0;
        for (std::size_t at = 0; at < source.size();) {
            count += bytes[at] == markup_header;
            at += unicode_piece_length(bytes + at, source.size() - at);
        }
        return count;
    }
    header_count headers;
    headers.add(reinterpret_cast<const unsigned char *>(source.data()), source.size());
    return static_cast<std::size_t>(headers.count);
}

// Whether a source read byte for byte gives text back unchanged after a
// header line; reports what does not on err.
static bool text_travels(const char *topic, const std::vector<uint8_t> &text, bool last, std::FILE *err)
{
    bool travels = true;
    // Where a header line would begin inside the text (format/topic_cut.h).
    std::size_t header = cut_header_in_text(text.data(), text.size(), 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == markup_carriage_return || text[i] == markup_end_of_file) {
            std::fprintf(err, "qsdump: %s: byte 0x%02X at %zu cannot be written in a source read byte for byte\n",
                         topic, text[i], i);
            return false;
        }
        if (i == header) {
            std::fprintf(err, "qsdump: %s: a line at %zu begins with a full stop inside the text\n", topic, i);
            travels = false;
            header = cut_header_in_text(text.data(), text.size(), i + 1);
        }
    }
    if (!last && (text.empty() || text.back() != markup_line_feed)) {
        std::fprintf(err, "qsdump: %s: the text does not end with a line feed\n", topic);
        travels = false;
    }
    return travels;
}

static bool name_travels(const record &entry)
{
    std::size_t length = std::strlen(entry.name);
    if (!entry.padded || length > static_cast<std::size_t>(markup_name_max) || has_lower_case(entry.name))
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(entry.name[i]);
        if (markup_is_space(c) || c == markup_end_of_file)
            return false;
    }
    return true;
}

// Finds the stream of text before the first header: it starts at a record
// boundary after zeros and ends where the first topic's stream begins.
// Returns its offset (the end of the reserved header), or first_stream when
// there is none.
static std::size_t find_unnamed(help_image *image, std::size_t first_stream, std::vector<uint8_t> *text)
{
    expansion e;
    for (std::size_t at = image->header_end; at < first_stream; at += topic_record_size) {
        if (expand_at(image, at, &e, text) && at + e.stored == first_stream &&
            stream_is_qsmake(image, at, first_stream, *text))
            return at;
        bool zeros = true;
        for (std::size_t k = at; k < at + topic_record_size && k < first_stream; ++k)
            zeros = zeros && image->data[k] == 0;
        if (!zeros)
            break;
    }
    text->clear();
    return first_stream;
}

// Writes source in UTF-8: bytes from 127 up and the control bytes whose
// glyphs a UTF-8 source keeps as their code page 437 glyphs, the rest as it
// stands, so that qsmake reads every byte back (a source with none of them
// is ASCII and read byte for byte as well).
static void put_utf8_source(const std::string &source, std::FILE *out)
{
    std::string text;
    for (char c : source) {
        uint8_t b = static_cast<uint8_t>(c);
        if ((b >= ' ' && b < 0x7F) || (b < ' ' && !source_glyph_kept(b))) {
            text += c;
            continue;
        }
        char bytes[utf8_max_length];
        text.append(bytes, static_cast<std::size_t>(utf8_encode(cp437_unicode(b), bytes)));
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

int dump_source(const uint8_t *data, std::size_t size, bool utf8, std::FILE *out, std::FILE *err)
{
    help_image image;
    if (!image_open(&image, data, size)) {
        std::fputs("qsdump: out of memory\n", err);
        return 1;
    }
    bool exact = true;
    if (!image.terminated) {
        std::fprintf(err, "qsdump: %s\n", no_terminator);
        exact = false;
    }
    std::size_t first_stream = image.records.empty() ? size : image.records[0].offset;
    if (first_stream > size)
        first_stream = size;
    std::vector<uint8_t> text;
    std::size_t header = find_unnamed(&image, first_stream, &text);
    std::string source(text.begin(), text.end());
    if (!text.empty() && !text_travels("text before the first topic", text, image.records.empty(), err))
        exact = false;
    for (std::size_t at = image.header_end; exact && text.empty() && at < first_stream; ++at)
        if (data[at] != 0) {
            std::fprintf(err, "qsdump: header: bytes at %zu that qsmake does not write\n", at);
            exact = false;
        }
    std::size_t expected = first_stream;
    expansion e;
    for (std::size_t i = 0; i < image.records.size(); ++i) {
        const record &entry = image.records[i];
        bool last = i + 1 == image.records.size();
        if (!name_travels(entry)) {
            std::fprintf(err, "qsdump: %s: qsmake cannot write this name\n", entry.name);
            exact = false;
        }
        source += markup_header;
        source += entry.name;
        source += markup_line_feed;
        if (!expand_at(&image, entry.offset, &e, &text)) {
            std::fprintf(err, "qsdump: %s: the code stream cannot be decoded\n", entry.name);
            exact = false;
            continue;
        }
        if (!text_travels(entry.name, text, last, err))
            exact = false;
        if (entry.offset != expected || !stream_is_qsmake(&image, entry.offset, entry.offset + e.stored, text)) {
            std::fprintf(err, "qsdump: %s: qsmake does not write this stream there\n", entry.name);
            exact = false;
        }
        expected = entry.offset + e.stored;
        source.append(text.begin(), text.end());
    }
    if (exact && expected != size) {
        std::fprintf(err, "qsdump: %zu bytes follow the last stream\n", size - expected);
        exact = false;
    }
    if (exact &&
        (header % topic_record_size != 0 || counted_headers(source, image.kind) + 1 != header / topic_record_size)) {
        std::fprintf(err, "qsdump: header: room for %zu records that this source does not reserve\n",
                     header / topic_record_size);
        exact = false;
    }
    // A Unicode file's reading drops a byte-order mark at the source's start.
    if (image.kind == text_kind::unicode && source.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        std::fprintf(err, "qsdump: the text begins with a byte-order mark, which qsmake drops\n");
        exact = false;
    }
    // A byte-for-byte source that reads as UTF-8 would come back as other bytes.
    if (image.kind == text_kind::unicode)
        std::fwrite(source.data(), 1, source.size(), out);
    else if (utf8 ||
             source_encoding_of(reinterpret_cast<const unsigned char *>(source.data()), source.size()) == source_utf8)
        put_utf8_source(source, out);
    else
        std::fwrite(source.data(), 1, source.size(), out);
    image_close(&image);
    return exact ? 0 : 1;
}

// ---- check ----

// Lines of one topic whose Unicode faults check names; it stops there.
constexpr std::size_t unicode_faulty_lines_shown = 5;

// Reports through fault (as topic, "WHERE: TEXT") what a Unicode source may
// not hold among the length bytes at text (where itself when none is
// given). Returns 1 when there was any, else 0.
template <typename fault_fn> static std::size_t check_unicode_line(const char *topic, const char *where,
                                                                   std::size_t length, fault_fn &fault,
                                                                   const char *text = nullptr)
{
    struct found {
        std::vector<std::string> texts;
    } f;
    unicode_check_characters(
        text ? text : where, length,
        [](void *context, const char *what) { static_cast<found *>(context)->texts.push_back(what); }, &f);
    for (const std::string &what : f.texts)
        fault(topic, std::string(text ? where : "name") + ": " + what);
    return f.texts.empty() ? 0 : 1;
}

int dump_check(const uint8_t *data, std::size_t size, std::FILE *out)
{
    help_image image;
    if (!image_open(&image, data, size)) {
        std::fputs("header: out of memory\n", out);
        return 1;
    }
    int faults = 0;
    auto fault = [&](const char *topic, const std::string &what) {
        std::fprintf(out, "%s: %s\n", topic, what.c_str());
        ++faults;
    };
    if (!image.terminated)
        fault("header", "no terminator record before the end of the file");
    bool unicode = image.kind == text_kind::unicode;
    std::size_t room = text_max(image.kind);
    if (unicode)
        std::fputs(unicode_kind_line, out);
    expansion e;
    for (std::size_t i = 0; i < image.records.size(); ++i) {
        const record &entry = image.records[i];
        const char *name = entry.name;
        if (!entry.padded)
            fault(name, "bytes after the name's end in its record");
        if (has_lower_case(name))
            fault(name, "lower-case letters in the name: no lookup finds it");
        if (unicode)
            check_unicode_line(name, name, std::strlen(name), fault);
        for (std::size_t later = i + 1; later < image.records.size(); ++later)
            if (std::strcmp(image.records[later].name, name) == 0) {
                fault(name, "hidden by record " + std::to_string(later + 1) + " of the same name");
                break;
            }
        if (entry.offset >= size) {
            fault(name, "offset " + std::to_string(entry.offset) + " is outside the file (" + std::to_string(size) +
                            " bytes)");
            continue;
        }
        if (entry.offset < image.header_end)
            fault(name, "offset " + std::to_string(entry.offset) + " points into the header");
        bool expanded = expand_at(&image, entry.offset, &e, nullptr);
        if (!expanded)
            fault(name,
                  e.result == help_result::no_memory ? "out of memory for the decoder's tables" : "broken code stream");
        if (entry.offset + e.stored > size)
            fault(name, "code stream cut short by the end of the file");
        if (!expanded)
            continue;
        std::size_t shown = strnlen(reinterpret_cast<const char *>(e.view.data()), room);
        if (e.length > room)
            fault(name, "text of " + std::to_string(e.length) + " bytes: the viewer shows only the first " +
                            std::to_string(room));
        if (shown < e.length && shown < room)
            fault(name, "a zero byte at " + std::to_string(shown) + " ends the text the viewer shows");
        std::size_t lines = count_lines(e.view.data(), shown);
        if (lines > static_cast<std::size_t>(viewer_lines_max))
            fault(name,
                  std::to_string(lines) + " lines: the viewer refuses more than " + std::to_string(viewer_lines_max));
        std::size_t long_lines = 0, first_long = 0, line = 1, start = 0;
        std::size_t faulty_lines = 0;
        for (std::size_t k = 0; k <= shown; ++k) {
            if (k < shown && e.view[k] != markup_line_feed)
                continue;
            const char *begin = reinterpret_cast<const char *>(e.view.data()) + start;
            std::size_t drawn =
                unicode ? static_cast<std::size_t>(unicode_text_columns(begin, begin + (k - start))) : k - start;
            if (drawn > static_cast<std::size_t>(markup_drawn_line_max) && long_lines++ == 0)
                first_long = line;
            if (unicode && faulty_lines < unicode_faulty_lines_shown) {
                std::string where = "line " + std::to_string(line);
                faulty_lines += check_unicode_line(name, where.c_str(), k - start, fault, begin);
            }
            ++line;
            start = k + 1;
        }
        if (long_lines > 0)
            fault(name, std::to_string(long_lines) + " line(s) over " + std::to_string(markup_drawn_line_max) +
                            (unicode ? " columns" : " bytes") + ", the first line " + std::to_string(first_long) +
                            ": the viewer cuts them");
    }
    image_close(&image);
    return faults == 0 ? 0 : 1;
}

} // namespace qs
