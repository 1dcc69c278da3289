// A bench-only qsmake: builds a help file with a chosen number of compile
// threads, which qsmake itself never lets a user pick. Quiet: no title box,
// no progress, no warnings; the help file is the one qsmake writes.
//   qsmake_threads THREADS SOURCE HELPFILE   (THREADS 0: the default)
#include "compiler/checker.h"
#include "compiler/driver.h"
#include "compiler/driver_internal.h"
#include "compiler/source.h"
#include "format/alloc_table.h"

#include <cstdio>
#include <cstdlib>
#include <new>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: qsmake_threads THREADS SOURCE HELPFILE\n", stderr);
        return 2;
    }
    qs::compile_set_threads(std::atoi(argv[1]), 0);
    // As qsmake takes it: in large pages where it can.
    static qs::source_file fallback;
    void *room = qs::alloc_get_spare_table(sizeof(qs::source_file));
    qs::source_file &source = room ? *new (room) qs::source_file : fallback;
    if (!qs::source_open_lazy(&source, argv[2])) { // as qsmake opens it
        std::fprintf(stderr, "qsmake_threads: cannot open %s\n", argv[2]);
        return 1;
    }
    qs::check_reset();
    qs::build_options options;
    options.quiet = true;
    qs::build_status status = qs::build_help_file(&source, argv[3], &options);
    qs::source_close(&source);
    return status == qs::build_done ? 0 : 1;
}
