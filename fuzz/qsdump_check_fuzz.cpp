// Any bytes as a help file for qsdump check: no crash, no read or write out
// of bounds, no hang, whatever the index and the streams hold; and the same
// bytes with the mark of a Unicode file in their first terminator record,
// for check, list and source.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/library_reset.h"
#include "format/topic_index.h"
#include "tools/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::FILE *sink = std::fopen("/dev/null", "w");
    qs::library_reset();
    qs::dump_check(data, size, sink);
    std::vector<uint8_t> marked(data, data + size);
    for (std::size_t at = 0; at + qs::topic_record_size <= size; at += qs::topic_record_size)
        if (marked[at] == 0) {
            std::memcpy(marked.data() + at + qs::topic_name_size, qs::unicode_mark, sizeof qs::unicode_mark);
            qs::library_reset();
            qs::dump_check(marked.data(), marked.size(), sink);
            qs::dump_list(marked.data(), marked.size(), sink, sink);
            qs::dump_source(marked.data(), marked.size(), false, sink, sink);
            break;
        }
    return 0;
}
