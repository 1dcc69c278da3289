// A code page 437 help file against a Unicode one, timed: opening (the
// topic index), a page turn (the topic expanded, cut into pages, its second
// page drawn into screen memory and turned into a terminal's escape
// sequences) and a first search that finds nothing (the whole file read into
// the search cache). Each is run RUNS times and the median printed.
//   unicode_bench HELPFILE [RUNS]   (RUNS: default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "engine/search.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/term_caps.h"
#include "screen/term_writer.h"

using namespace qs;

static double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

static double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: unicode_bench HELPFILE [RUNS]\n", stderr);
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    con_start_headless();
    std::vector<double> open_times, page_times, search_times;
    term_caps caps;
    caps.utf8 = true;
    caps.colors = 16;
    std::string out;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        if (help_open(argv[1], 0, nullptr) != help_result::ok) {
            std::fprintf(stderr, "unicode_bench: cannot open %s\n", argv[1]);
            return 1;
        }
        open_times.push_back(milliseconds_since(start));

        // The topic before INDEX (the last one in the file) is a long one.
        auto *text = static_cast<uint8_t *>(alloc_get(help_text_size()));
        uint32_t offset = topic_index_head()->next ? topic_index_head()->next->offset : topic_index_head()->offset;
        term_writer_start(caps);
        start = std::chrono::steady_clock::now();
        help_load_topic(text, offset);
        help_load_text(text);
        help_draw_page(text, help_page_count() > 1 ? 1 : 0);
        out.clear();
        term_writer_draw(con_screen_memory(), con_glyph_plane(), 1, 1, 0x2000, 80, 25, out);
        page_times.push_back(milliseconds_since(start));
        alloc_free(text);

        search_set_text("qqzzqqzz");
        search_place found;
        start = std::chrono::steady_clock::now();
        search_find(topic_index_head()->offset, 0, 0, true, &found);
        search_times.push_back(milliseconds_since(start));
        help_close();
    }
    std::printf("%s (%s), median of %d runs:\n", argv[1],
                topic_index_kind() == text_kind::unicode ? "Unicode" : "code page 437", runs);
    std::printf("  open        %8.3f ms\n", median(open_times));
    std::printf("  page turn   %8.3f ms\n", median(page_times));
    std::printf("  search      %8.1f ms   (first search, nothing found)\n", median(search_times));
    return 0;
}
