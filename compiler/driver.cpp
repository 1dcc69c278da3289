#include "compiler/driver.h"

#include "compiler/checker.h"
#include "compiler/output.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "format/topic_index.h"

#include <cstdint>
#include <cstring>
#include <sys/types.h>

void trim_header_line(char *line)
{
    if (*line == '\0')
        return;
    char *end = line;
    while (*end != '\0' && !markup_is_space(static_cast<unsigned char>(*end)))
        ++end;
    end[0] = '\n';
    end[1] = '\0';
}

static build_status read_failed(const source_file *source)
{
    std::printf("Error Reading File: %s\n", source->path);
    return build_failed;
}

static build_status write_failed(const char *help_name)
{
    std::printf("Error Writing File: %s\n", help_name);
    return build_failed;
}

build_status check_pass(source_file *source, const char *help_name)
{
    char line[markup_line_buffer];
    uint32_t topics = 0;
    bool faulty = false;
    while (source_read_line(source, line) > 0) {
        if (line[0] == markup_header) {
            trim_header_line(line);
            ++topics;
        }
        if (check_line(line) < 0)
            faulty = true; // read on: one run reports every faulty line
    }
    if (source->error)
        return read_failed(source);
    if (faulty)
        return build_faulty;

    std::FILE *help = output_open(help_name);
    if (!help) {
        std::printf("Unable to Open File: %s\n", help_name);
        return build_failed;
    }
    if (!source_rewind(source)) {
        output_discard();
        return read_failed(source);
    }
    // Room for a record per counted header line and the terminator. Bytes no
    // record fills stay zero: the file is new and nothing is written there.
    off_t header = (static_cast<off_t>(topics) + 1) * topic_record_size;
    if (fseeko(help, header, SEEK_SET) != 0) {
        output_discard();
        return write_failed(help_name);
    }
    build_status status = compile_pass(source, help, help_name);
    if (status != build_done) {
        output_discard();
        return status;
    }
    if (!output_commit())
        return write_failed(help_name);
    return build_done;
}

// Reads the rest of a header line whose '.' was just read and records the
// topic at the help file's write position.
static build_status start_topic(source_file *source, std::FILE *help, const char *help_name)
{
    char line[markup_line_buffer];
    source_read_line(source, line);
    trim_header_line(line);
    off_t position = ftello(help);
    if (position < 0 || std::ferror(help) || position > static_cast<off_t>(UINT32_MAX))
        return write_failed(help_name); // no offset to give: the file is too big or broken
    return topic_index_add(line, static_cast<uint32_t>(position)) ? build_done : build_failed;
}

// A topic's first text byte. A header line that ends the source leaves its
// topic without text: it is stored as one empty line so that every viewer
// shows it as an empty page.
static int first_text_byte(source_file *source)
{
    int c = source_getc(source);
    return c < 0 ? '\n' : c;
}

static build_status encode_topics(source_file *source, std::FILE *help, const char *help_name)
{
    uint32_t progress = 1;
    int c = source_getc(source);
    if (c < 0)
        return build_done; // an empty source: the terminator record alone
    if (c == markup_header) {
        if (start_topic(source, help, help_name) != build_done)
            return build_failed;
        c = first_text_byte(source);
    }
    lzw_begin_topic(c);
    bool line_start = false; // the last byte given to lzw_add_byte was a line feed
    for (;;) {
        std::size_t available = source_available(source);
        if (available == 0) {
            lzw_end_topic();
            return build_done;
        }
        const unsigned char *run = source->buffer + source->position;
        if (line_start && run[0] == markup_header) {
            // The line feed before the '.' was the last byte of the finished topic.
            ++source->position;
            lzw_end_topic();
            if (std::ferror(help))
                return write_failed(help_name);
            if (start_topic(source, help, help_name) != build_done)
                return build_failed;
            std::printf("Processing... %u\r", static_cast<unsigned>(++progress));
            lzw_begin_topic(first_text_byte(source));
            line_start = false; // the first text byte never counts as the previous byte
            continue;
        }
        // Every byte up to and including the next line feed is text.
        const void *line_feed = std::memchr(run, '\n', available);
        std::size_t length = line_feed ? static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - run) + 1
                                       : available;
        lzw_add_bytes(run, length);
        source->position += length;
        line_start = line_feed != nullptr;
    }
}

build_status compile_pass(source_file *source, std::FILE *help, const char *help_name)
{
    if (!lzw_encoder_open(help))
        return build_failed;
    build_status status = encode_topics(source, help, help_name);
    lzw_encoder_close();
    if (status == build_done && source->error)
        status = read_failed(source);
    if (status == build_done && (std::fflush(help) != 0 || std::ferror(help)))
        status = write_failed(help_name);
    if (status != build_done) {
        topic_index_clear();
        return status;
    }
    if (!topic_index_write(help))
        return build_failed;
    std::fputs("\n", stdout);
    return build_done;
}
