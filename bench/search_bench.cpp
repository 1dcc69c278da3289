// Search in the help display, timed: a search that finds nothing, the first
// time (the whole file is read and its topics expanded into the search cache)
// and again (the cache only), with the peak of memory the cache took. Wall
// times count what other load on the machine takes; the CPU time does not.
//   search_bench HELPFILE [TEXT] [RUNS]   (TEXT: what to search for, default
//   one that no topic holds; RUNS: repeated searches, the best counts)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/help.h"
#include "engine/search.h"
#include "screen/console.h"

using namespace qs;

static double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// User and system time of the process, in milliseconds.
static double cpu_milliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

static long peak_kilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4) {
        std::fputs("usage: search_bench HELPFILE [TEXT] [RUNS]\n", stderr);
        return 2;
    }
    const char *text = argc > 2 ? argv[2] : "qqzzqqzz";
    int runs = argc > 3 ? std::atoi(argv[3]) : 20;
    con_start_headless();
    if (help_open(argv[1], 0, nullptr) != help_result::ok) {
        std::fprintf(stderr, "search_bench: cannot open %s\n", argv[1]);
        return 1;
    }
    int topics = 0;
    for (const topic_entry *e = topic_index_head(); e; e = e->next)
        ++topics;
    uint32_t first = topic_index_head()->offset;
    long before = peak_kilobytes();
    search_set_text(text);
    search_place found;
    double cpu = cpu_milliseconds();
    auto start = std::chrono::steady_clock::now();
    search_outcome outcome = search_find(first, 0, 0, true, &found);
    double first_time = milliseconds_since(start);
    double first_cpu = cpu_milliseconds() - cpu;
    long cache = peak_kilobytes() - before;
    double best = 1e9, worst = 0;
    for (int i = 0; i < runs; ++i) {
        start = std::chrono::steady_clock::now();
        search_find(first, 0, 0, true, &found);
        double t = milliseconds_since(start);
        best = t < best ? t : best;
        worst = t > worst ? t : worst;
    }
    start = std::chrono::steady_clock::now();
    search_find(first, 0, 0, false, &found);
    double backward = milliseconds_since(start);
    const char *said = outcome == search_outcome::found       ? "found"
                       : outcome == search_outcome::not_found ? "not found"
                                                              : "no memory";
    std::printf("%d topics, search for \"%s\": %s\n", topics, text, said);
    std::printf("  first search  %8.1f ms   (reads and expands every topic; %.1f ms of CPU time)\n", first_time,
                first_cpu);
    std::printf("  again         %8.1f ms   best of %d, worst %.1f ms\n", best, runs, worst);
    std::printf("  backward      %8.1f ms\n", backward);
    std::printf("  peak memory grew by %ld KB while the cache was built\n", cache);
    help_close();
    return 0;
}
