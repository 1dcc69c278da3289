// Loads arbitrary bytes as a help file and expands every topic its index
// names: no crash, no read or write out of bounds, no hang. A broken code
// stream is reported by result here instead of ending the program.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/library_reset.h"
#include "engine/reader.h"
#include "engine/reader_internal.h"
#include "format/markup.h"

using namespace qs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/help_file_fuzz_" + std::to_string(::getpid()) + ".hlp";
    library_reset();
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    if (topic_index_load(path.c_str()) == help_result::ok) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> text(markup_text_buffer);
        for (const topic_entry *entry = topic_index_head(); file && entry; entry = entry->next) {
            topic_find(entry->name);
            if (std::fseek(file, static_cast<long>(entry->offset), SEEK_SET) == 0)
                lzw_expand_topic(file, text.data());
        }
        if (file)
            std::fclose(file);
    }
    reader_reset();
    std::remove(path.c_str());
    return 0;
}
